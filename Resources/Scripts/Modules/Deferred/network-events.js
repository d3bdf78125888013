// The network events and abort signals, for internal.events() (network-events.js), which runs this
// script once, as a function of (global, internal), and keeps what it returns.
const { Event, EventTarget } = global;
const { trusted, hasListeners, describe } = EventTarget.defineHandlers;
const optionsOf = init => (init === undefined || init === null ? {} : Object(init));
const needsType = (name, count) => {
    if (count < 1)
        throw new TypeError(`${name}: 1 argument required, but only 0 present`);
};

class ProgressEvent extends Event {
    #lengthComputable;
    #loaded;
    #total;
    constructor(type, init) {
        needsType('ProgressEvent', arguments.length);
        super(type, init);
        const options = optionsOf(init);
        this.#lengthComputable = Boolean(options.lengthComputable);
        this.#loaded = Math.trunc(Number(options.loaded)) || 0;
        this.#total = Math.trunc(Number(options.total)) || 0;
    }
    get lengthComputable() {
        return this.#lengthComputable;
    }
    get loaded() {
        return this.#loaded;
    }
    get total() {
        return this.#total;
    }
}

class MessageEvent extends Event {
    #data;
    #origin;
    #lastEventId;
    #source;
    #ports;
    constructor(type, init) {
        needsType('MessageEvent', arguments.length);
        super(type, init);
        const options = optionsOf(init);
        this.#data = options.data === undefined ? null : options.data;
        this.#lastEventId = options.lastEventId === undefined ? '' : String(options.lastEventId);
        this.#origin = options.origin === undefined ? '' : String(options.origin);
        this.#ports = Object.freeze(options.ports === undefined ? [] : Array.from(options.ports));
        this.#source = options.source === undefined ? null : options.source;
    }
    get data() {
        return this.#data;
    }
    get origin() {
        return this.#origin;
    }
    get lastEventId() {
        return this.#lastEventId;
    }
    get source() {
        return this.#source;
    }
    get ports() {
        return this.#ports;
    }
}

class CloseEvent extends Event {
    #wasClean;
    #code;
    #reason;
    constructor(type, init) {
        needsType('CloseEvent', arguments.length);
        super(type, init);
        const options = optionsOf(init);
        this.#code = (Number(options.code) || 0) & 0xffff;
        this.#reason = options.reason === undefined ? '' : String(options.reason);
        this.#wasClean = Boolean(options.wasClean);
    }
    get wasClean() {
        return this.#wasClean;
    }
    get code() {
        return this.#code;
    }
    get reason() {
        return this.#reason;
    }
}

// Signal to {aborted, reason, sources, dependents, held}: a signal made by AbortSignal.any follows its
// sources, which reach it weakly (a request's signal must not outlive the request because the
// widget's own signal lives on), and strongly only while something listens for its abort.
const signals = internal.privateStates();
const stateOf = signals.of;
let making = false;
const makeSignal = () => {
    making = true;
    try {
        return new AbortSignal();
    } finally {
        making = false;
    }
};
const sourcesHold = (signal, hold) => {
    for (const source of stateOf(signal).sources) {
        const held = stateOf(source).held;
        if (hold)
            held.add(signal);
        else
            held.delete(signal);
    }
};
// Aborts the signal once, with the reason or the standard one, then the signals that follow it, and
// tells the listeners of each.
const abortSignal = (signal, reason) => {
    const state = stateOf(signal);
    if (state.aborted)
        return;
    state.aborted = true;
    state.reason = reason === undefined ? new DOMException('signal is aborted without reason', 'AbortError') : reason;
    const followers = [];
    for (const reference of state.dependents) {
        const dependent = reference.deref();
        if (dependent && !stateOf(dependent).aborted) {
            stateOf(dependent).aborted = true;
            stateOf(dependent).reason = state.reason;
            followers.push(dependent);
        }
    }
    state.dependents.clear();
    state.held.clear();
    signal.dispatchEvent(trusted(new Event('abort')));
    for (const dependent of followers) {
        sourcesHold(dependent, false);
        dependent.dispatchEvent(trusted(new Event('abort')));
    }
};
const follow = (dependent, source) => {
    const sourceState = stateOf(source);
    stateOf(dependent).sources.push(source);
    const dependents = sourceState.dependents;
    // Forget followers that are gone, now and then, so a long-lived source does not gather them.
    if (dependents.size >= 64 && (dependents.size & (dependents.size - 1)) === 0) {
        for (const reference of dependents) {
            if (!reference.deref())
                dependents.delete(reference);
        }
    }
    dependents.add(new WeakRef(dependent));
};
const holdWhileListened = signal => {
    const state = stateOf(signal);
    if (state.sources.length > 0 && !state.aborted)
        sourcesHold(signal, hasListeners(signal, 'abort'));
};

class AbortSignal extends EventTarget {
    constructor() {
        if (!making)
            throw new TypeError('Illegal constructor');
        super();
        signals.set(this, { aborted: false, reason: undefined, sources: [], dependents: new Set(), held: new Set() });
    }
    get aborted() {
        return stateOf(this).aborted;
    }
    get reason() {
        return stateOf(this).reason;
    }
    get onabort() {
        return stateOf(this).onabort || null;
    }
    set onabort(value) {
        stateOf(this).onabort = typeof value === 'function' ? value : null;
        holdWhileListened(this);
    }
    addEventListener(type, callback, options = undefined) {
        super.addEventListener(type, callback, options);
        holdWhileListened(this);
    }
    removeEventListener(type, callback, options = undefined) {
        super.removeEventListener(type, callback, options);
        holdWhileListened(this);
    }
    throwIfAborted() {
        const state = stateOf(this);
        if (state.aborted)
            throw state.reason;
    }
    static abort(reason = undefined) {
        const signal = makeSignal();
        abortSignal(signal, reason);
        return signal;
    }
    static timeout(milliseconds) {
        const delay = Number(milliseconds);
        if (!Number.isFinite(delay) || delay < 0 || delay > Number.MAX_SAFE_INTEGER)
            throw new TypeError('AbortSignal.timeout: the time must be a finite, non-negative number');
        const signal = makeSignal();
        setTimeout(() => abortSignal(signal, new DOMException('signal timed out', 'TimeoutError')), delay);
        return signal;
    }
    static any(signals) {
        if (arguments.length < 1)
            throw new TypeError('AbortSignal.any: 1 argument required, but only 0 present');
        if (signals === null || typeof signals !== 'object' || typeof signals[Symbol.iterator] !== 'function')
            throw new TypeError('AbortSignal.any: the argument must be a sequence of AbortSignals');
        const list = Array.from(signals);
        for (const signal of list) {
            if (!(signal instanceof AbortSignal))
                throw new TypeError('AbortSignal.any: the argument must be a sequence of AbortSignals');
        }
        const result = makeSignal();
        const aborted = list.find(signal => stateOf(signal).aborted);
        if (aborted) {
            const state = stateOf(result);
            state.aborted = true;
            state.reason = stateOf(aborted).reason;
            return result;
        }
        // A signal that follows others is followed through them, which abort it first.
        const sources = new Set();
        for (const signal of list) {
            const state = stateOf(signal);
            for (const source of state.sources.length > 0 ? state.sources : [signal])
                sources.add(source);
        }
        for (const source of sources)
            follow(result, source);
        return result;
    }
}
describe(AbortSignal, 'AbortSignal');

const controllers = internal.privateStates();
class AbortController {
    constructor() {
        controllers.set(this, makeSignal());
    }
    get signal() {
        return controllers.of(this);
    }
    abort(reason = undefined) {
        abortSignal(this.signal, reason);
    }
}
describe(AbortController, 'AbortController');
for (const [constructor, name] of [[ProgressEvent, 'ProgressEvent'], [MessageEvent, 'MessageEvent'], [CloseEvent, 'CloseEvent']])
    describe(constructor, name);

return { ProgressEvent, MessageEvent, CloseEvent, AbortController, AbortSignal, abortSignal, trusted };
