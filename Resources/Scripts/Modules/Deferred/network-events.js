// The network events and abort signals, for internal.events() (network-events.js), which runs this
// script once, as a function of (global, internal), and keeps what it returns.
const { Event, EventTarget } = global;
const optionsOf = init => (init === undefined || init === null ? {} : Object(init));
const needsType = (name, count) => {
    if (count < 1)
        throw new TypeError(`${name}: 1 argument required, but only 0 present`);
};
// One descriptor, refilled for each property, as the events script does for its own.
const readOnly = { value: undefined, enumerable: true };
const defineReadOnly = (target, name, value) => {
    readOnly.value = value;
    Object.defineProperty(target, name, readOnly);
    readOnly.value = undefined;
};

class ProgressEvent extends Event {
    constructor(type, init) {
        needsType('ProgressEvent', arguments.length);
        super(type, init);
        const options = optionsOf(init);
        const lengthComputable = Boolean(options.lengthComputable);
        const loaded = Number(options.loaded) || 0;
        const total = Number(options.total) || 0;
        defineReadOnly(this, 'lengthComputable', lengthComputable);
        defineReadOnly(this, 'loaded', loaded);
        defineReadOnly(this, 'total', total);
    }
}

class MessageEvent extends Event {
    constructor(type, init) {
        needsType('MessageEvent', arguments.length);
        super(type, init);
        const options = optionsOf(init);
        const data = options.data === undefined ? null : options.data;
        const origin = options.origin === undefined ? '' : String(options.origin);
        const lastEventId = options.lastEventId === undefined ? '' : String(options.lastEventId);
        const source = options.source === undefined ? null : options.source;
        const ports = Object.freeze(options.ports === undefined ? [] : Array.from(options.ports));
        defineReadOnly(this, 'data', data);
        defineReadOnly(this, 'origin', origin);
        defineReadOnly(this, 'lastEventId', lastEventId);
        defineReadOnly(this, 'source', source);
        defineReadOnly(this, 'ports', ports);
    }
}

class CloseEvent extends Event {
    constructor(type, init) {
        needsType('CloseEvent', arguments.length);
        super(type, init);
        const options = optionsOf(init);
        const wasClean = Boolean(options.wasClean);
        const code = (Number(options.code) || 0) & 0xffff;
        const reason = options.reason === undefined ? '' : String(options.reason);
        defineReadOnly(this, 'wasClean', wasClean);
        defineReadOnly(this, 'code', code);
        defineReadOnly(this, 'reason', reason);
    }
}

// Signal to {aborted, reason}; only the prelude makes signals.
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
// Aborts the signal once, with the reason or the standard one, and tells its listeners.
const abortSignal = (signal, reason) => {
    const state = stateOf(signal);
    if (state.aborted)
        return;
    state.aborted = true;
    state.reason = reason === undefined ? new DOMException('signal is aborted without reason', 'AbortError') : reason;
    signal.dispatchEvent(new Event('abort'));
};

class AbortSignal extends EventTarget {
    constructor() {
        if (!making)
            throw new TypeError('Illegal constructor');
        super();
        signals.set(this, { aborted: false, reason: undefined });
    }
    get aborted() {
        return stateOf(this).aborted;
    }
    get reason() {
        return stateOf(this).reason;
    }
    throwIfAborted() {
        const state = stateOf(this);
        if (state.aborted)
            throw state.reason;
    }
    static abort(reason) {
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
}
EventTarget.defineHandlers(AbortSignal.prototype, ['abort']);

const controllers = internal.privateStates();
class AbortController {
    constructor() {
        controllers.set(this, makeSignal());
    }
    get signal() {
        return controllers.of(this);
    }
    abort(reason) {
        abortSignal(this.signal, reason);
    }
}

for (const [constructor, tag] of [[AbortSignal, 'AbortSignal'], [AbortController, 'AbortController']])
    Object.defineProperty(constructor.prototype, Symbol.toStringTag, { value: tag, configurable: true });

return { ProgressEvent, MessageEvent, CloseEvent, AbortController, AbortSignal, abortSignal };
