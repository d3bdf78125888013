// BroadcastChannel, for internal.broadcastChannels() (messaging.js), which runs this script once, as a
// function of (global, internal), and keeps what it returns.
const native = internal.native;
// Bound once: a lookup on the native object costs more than the call it finds. Through the bind taken
// at start-up: this script runs after widget code, which may have replaced Function.prototype.bind.
const channelPost = internal.bind(native.channelPost, native);
const { MessageEvent, trusted } = internal.events();
const { serialize, deserialize } = internal.structuredClone();
const { EventTarget, DOMException } = global;

// BroadcastChannel to {id, scope, name, key, closed, channel}.
const channels = internal.privateStates();
const stateOf = channels.of;
// "scope\nname" to the states of the open channels of that name, oldest first.
const open = new Map();
let lastId = 0;

// A refusal of the native side, as the DOMException it names.
const check = result => {
    if (result !== null && typeof result === 'object')
        throw new DOMException(String(result.message), String(result.error));
};
const copiesOf = buffers => {
    const copies = [];
    for (let index = 0; index < buffers.length; ++index)
        copies.push(buffers[index] === null ? null : buffers[index].slice(0));
    return copies;
};

// The key of the last delivery's channel: a runtime hears on few channels.
let heardScope = '', heardName = '', heardKey = '\n';
const keyOf = (scope, name) => {
    if (scope !== heardScope || name !== heardName) {
        heardKey = scope + '\n' + name;
        heardScope = scope;
        heardName = name;
    }
    return heardKey;
};

// Called by the native side in a turn of its own, for every message of a name that is open here.
const deliver = (scope, name, tree, buffers, sourceId, newestId) => {
    const list = open.get(keyOf(scope, name));
    if (!list)
        return;
    // The channels open now that were made by the post's time, but for the poster.
    const targets = [];
    for (const state of list) {
        if (state.id !== sourceId && (newestId < 0 || state.id <= newestId))
            targets.push(state);
    }
    for (let index = 0; index < targets.length; ++index) {
        const { channel, closed } = targets[index];
        if (closed)
            continue;
        let data;
        try {
            // Each channel gets a clone of its own; the last one takes the delivered buffers.
            data = deserialize(tree, index === targets.length - 1 ? buffers : copiesOf(buffers));
        } catch {
            channel.dispatchEvent(trusted(new MessageEvent('messageerror')));
            continue;
        }
        channel.dispatchEvent(trusted(new MessageEvent('message', { data })));
    }
};

class BroadcastChannel extends EventTarget {
    constructor(name, options = undefined) {
        if (arguments.length < 1)
            throw new TypeError('BroadcastChannel: 1 argument required, but only 0 present');
        super();
        const settings = options === undefined || options === null ? {} : Object(options);
        const scope = settings.scope === undefined ? 'package' : String(settings.scope);
        const channelName = String(name);
        check(native.channelOpen(scope, channelName, deliver));
        const key = scope + '\n' + channelName;
        const state = { id: ++lastId, scope, name: channelName, key, closed: false, channel: this };
        channels.set(this, state);
        if (!open.has(key))
            open.set(key, []);
        open.get(key).push(state);
    }
    get name() {
        return stateOf(this).name;
    }
    postMessage(message) {
        const state = stateOf(this);
        if (arguments.length < 1)
            throw new TypeError('BroadcastChannel.postMessage: 1 argument required, but only 0 present');
        if (state.closed)
            throw new DOMException('BroadcastChannel.postMessage: the channel is closed', 'InvalidStateError');
        const { tree, buffers } = serialize(message);
        const othersHere = open.get(state.key).length > 1;
        // No list when there are no buffers: the native side then has no length to read.
        const list = buffers.length > 0 ? buffers : null;
        check(channelPost(state.scope, state.name, tree, list, state.id, lastId, othersHere));
    }
    close() {
        const state = stateOf(this);
        if (state.closed)
            return;
        state.closed = true;
        const list = open.get(state.key);
        list.splice(list.indexOf(state), 1);
        if (list.length === 0) {
            open.delete(state.key);
            native.channelClose(state.scope, state.name);
        }
    }
}
EventTarget.defineHandlers(BroadcastChannel.prototype, ['message', 'messageerror']);
Object.defineProperty(BroadcastChannel.prototype, Symbol.toStringTag, { value: 'BroadcastChannel', configurable: true });

return { BroadcastChannel };
