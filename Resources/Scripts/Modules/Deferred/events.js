// Event and EventTarget, made by the events script at the first touch of either global. `internal` holds
// what that script took before any widget code ran, which is all that making the classes calls.
const { defineProperty, defineProperties, getOwnPropertyNames, WeakMap, Map, now, toStringTag } = internal;
const NONE = 0;
const AT_TARGET = 2;
const phases = [['NONE', NONE], ['CAPTURING_PHASE', 1], ['AT_TARGET', AT_TARGET], ['BUBBLING_PHASE', 3]];
const report = error => {
    if (typeof console === 'object' && typeof console.error === 'function')
        console.error(error);
};
const optionsOf = init => (init === undefined || init === null ? {} : Object(init));

// What dispatch needs of an event's private state; set by Event's static block.
let beginDispatch, endDispatch, stoppedImmediately, setPassive, trusted;
let isTrustedDescriptor;

class Event {
    #type;
    #bubbles;
    #cancelable;
    #composed;
    #timeStamp;
    #target = null;
    #currentTarget = null;
    #phase = NONE;
    #canceled = false;
    #stopped = false;
    #stoppedImmediately = false;
    #dispatching = false;
    #passive = false;
    #trusted = false;

    constructor(type, init) {
        if (arguments.length < 1)
            throw new TypeError('Event: 1 argument required, but only 0 present');
        this.#type = String(type);
        const options = optionsOf(init);
        this.#bubbles = Boolean(options.bubbles);
        this.#cancelable = Boolean(options.cancelable);
        this.#composed = Boolean(options.composed);
        this.#timeStamp = now();
        // The DOM's one own property of an event: so Object.keys and JSON.stringify see only it.
        defineProperty(this, 'isTrusted', isTrustedDescriptor);
    }
    get type() {
        return this.#type;
    }
    get target() {
        return this.#target;
    }
    get srcElement() {
        return this.#target;
    }
    get currentTarget() {
        return this.#currentTarget;
    }
    get eventPhase() {
        return this.#phase;
    }
    get bubbles() {
        return this.#bubbles;
    }
    get cancelable() {
        return this.#cancelable;
    }
    get composed() {
        return this.#composed;
    }
    get defaultPrevented() {
        return this.#canceled;
    }
    get timeStamp() {
        return this.#timeStamp;
    }
    get returnValue() {
        return !this.#canceled;
    }
    set returnValue(value) {
        if (!value)
            this.preventDefault();
    }
    get cancelBubble() {
        return this.#stopped;
    }
    set cancelBubble(value) {
        if (value)
            this.#stopped = true;
    }
    composedPath() {
        return this.#currentTarget === null ? [] : [this.#currentTarget];
    }
    preventDefault() {
        if (this.#cancelable && !this.#passive)
            this.#canceled = true;
    }
    stopPropagation() {
        this.#stopped = true;
    }
    stopImmediatePropagation() {
        this.#stopped = true;
        this.#stoppedImmediately = true;
    }
    initEvent(type, bubbles = false, cancelable = false) {
        if (arguments.length < 1)
            throw new TypeError('Event.initEvent: 1 argument required, but only 0 present');
        if (this.#dispatching)
            return;
        this.#type = String(type);
        this.#bubbles = Boolean(bubbles);
        this.#cancelable = Boolean(cancelable);
        this.#canceled = this.#stopped = this.#stoppedImmediately = false;
        this.#target = null;
    }

    static {
        const isTrusted = function () {
            return this.#trusted;
        };
        isTrustedDescriptor = { get: isTrusted, enumerable: true, configurable: false };
        beginDispatch = (event, target) => {
            if (!(#type in event))
                throw new TypeError('dispatchEvent: the argument must be an Event');
            if (event.#dispatching)
                throw new DOMException('The event is already being dispatched', 'InvalidStateError');
            event.#dispatching = true;
            event.#target = event.#currentTarget = target;
            event.#phase = AT_TARGET;
        };
        endDispatch = event => {
            event.#dispatching = false;
            event.#phase = NONE;
            event.#currentTarget = null;
            event.#stopped = event.#stoppedImmediately = false;
            return !event.#canceled;
        };
        stoppedImmediately = event => event.#stoppedImmediately;
        setPassive = (event, passive) => {
            event.#passive = passive;
        };
        trusted = event => {
            event.#trusted = true;
            return event;
        };
    }
}

// Target to a Map of type to its listeners, each {callback, capture, once, passive, removed}.
const listenersOf = new WeakMap();
// "on" + type for the types dispatched so far: a name made anew would be made an identifier anew
// for each lookup.
const handlerNames = new Map();
const handlerName = type => {
    let name = handlerNames.get(type);
    if (name === undefined) {
        name = 'on' + type;
        if (handlerNames.size < 64)
            handlerNames.set(type, name);
    }
    return name;
};
const isCallback = value => typeof value === 'function' || (typeof value === 'object' && value !== null);
const captureOf = options => (isCallback(options) ? Boolean(options.capture) : Boolean(options));
const findListener = (list, callback, capture) =>
    list.findIndex(entry => entry.callback === callback && entry.capture === capture);
const removeListener = (target, type, entry) => {
    const list = listenersOf.get(target)?.get(type);
    const index = list ? list.indexOf(entry) : -1;
    entry.removed = true;
    if (index >= 0)
        list.splice(index, 1);
};
const call = (entry, target, event) => {
    const callback = entry.callback;
    if (typeof callback === 'function') {
        callback.call(target, event);
        return;
    }
    const handleEvent = callback.handleEvent;
    if (typeof handleEvent !== 'function')
        throw new TypeError('The listener has no handleEvent method');
    handleEvent.call(callback, event);
};

class EventTarget {
    addEventListener(type, callback, options = undefined) {
        if (!isCallback(callback))
            return;
        type = String(type);
        let once = false, passive = false, signal = undefined;
        if (isCallback(options)) {
            once = Boolean(options.once);
            passive = Boolean(options.passive);
            signal = options.signal;
            if (signal !== undefined && (!isCallback(signal) || typeof signal.addEventListener !== 'function'))
                throw new TypeError('addEventListener: the signal must be an AbortSignal');
        }
        const capture = captureOf(options);
        if (signal && signal.aborted)
            return;
        let all = listenersOf.get(this);
        if (!all)
            listenersOf.set(this, (all = new Map()));
        let list = all.get(type);
        if (!list)
            all.set(type, (list = []));
        if (findListener(list, callback, capture) >= 0)
            return;
        const entry = { callback, capture, once, passive, removed: false };
        list.push(entry);
        if (signal)
            signal.addEventListener('abort', () => removeListener(this, type, entry));
    }
    removeEventListener(type, callback, options = undefined) {
        const list = listenersOf.get(this)?.get(String(type));
        const index = list ? findListener(list, callback, captureOf(options)) : -1;
        if (index >= 0) {
            list[index].removed = true;
            list.splice(index, 1);
        }
    }
    dispatchEvent(event) {
        if (arguments.length < 1)
            throw new TypeError('dispatchEvent: 1 argument required, but only 0 present');
        beginDispatch(event, this);
        try {
            const type = event.type;
            // Events come per message: a target without listeners of the type costs no allocation.
            const list = listenersOf.get(this)?.get(type);
            if (list && list.length > 0) {
                for (const entry of list.slice()) {
                    if (entry.removed)
                        continue;
                    if (entry.once)
                        removeListener(this, type, entry);
                    setPassive(event, entry.passive);
                    try {
                        call(entry, this, event);
                    } catch (error) {
                        report(error);
                    }
                    setPassive(event, false);
                    if (stoppedImmediately(event))
                        return endDispatch(event);
                }
            }
            const handler = this[handlerName(type)];
            if (typeof handler === 'function') {
                try {
                    handler.call(this, event);
                } catch (error) {
                    report(error);
                }
            }
        } catch (error) {
            endDispatch(event);
            throw error;
        }
        return endDispatch(event);
    }
    static defineHandlers(prototype, types) {
        for (const type of types) {
            const slot = Symbol('on' + type);
            defineProperty(prototype, 'on' + type, {
                get() {
                    return this[slot] || null;
                },
                set(value) {
                    this[slot] = typeof value === 'function' ? value : null;
                },
                enumerable: true,
                configurable: true,
            });
        }
    }
}
// As the web's interfaces are: members enumerable, a string tag naming the class.
const describe = (constructor, name) => {
    const prototype = constructor.prototype;
    for (const key of getOwnPropertyNames(prototype)) {
        if (key !== 'constructor')
            defineProperty(prototype, key, { enumerable: true });
    }
    defineProperty(prototype, toStringTag, { value: name, configurable: true });
};
const hasListeners = (target, type) => {
    const list = listenersOf.get(target)?.get(type);
    return (list !== undefined && list.length > 0) || typeof target[handlerName(type)] === 'function';
};
defineProperties(EventTarget.defineHandlers, {
    trusted: { value: trusted },
    hasListeners: { value: hasListeners },
    describe: { value: describe },
});
describe(Event, 'Event');
describe(EventTarget, 'EventTarget');
for (const [name, value] of phases) {
    defineProperty(Event, name, { value, enumerable: true });
    defineProperty(Event.prototype, name, { value, enumerable: true });
}
return { Event, EventTarget };
