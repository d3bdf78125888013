// The first script of the Network prelude: how its scripts define globals (as the web has them:
// writable, configurable, not enumerable; or made at first touch), and the events and abort signals
// of the network classes, on the shared EventTarget.
{
    // Taken while the built-ins are the engine's own, before any widget code: the scripts made later
    // (Modules/Deferred) call these, never what a widget may have put in their place, and so never hand
    // it the binding.
    const uncurryThis = Function.prototype.bind.bind(Function.prototype.call);
    internal.bind = uncurryThis(Function.prototype.bind);
    const weakMapGet = uncurryThis(WeakMap.prototype.get);
    const weakMapSet = uncurryThis(WeakMap.prototype.set);
    const weakMapHas = uncurryThis(WeakMap.prototype.has);

    internal.defineGlobals = values => {
        for (const name of Object.keys(values))
            Object.defineProperty(global, name, { value: values[name], writable: true, configurable: true });
    };

    // Globals whose values `load` makes at the first touch of any of them; it returns an object that
    // holds them all. They then become plain values; an assignment before that replaces the one. While
    // `load` runs they read as undefined, as code that looks for a built-in one expects.
    internal.defineLazyGlobals = (names, load) => {
        let values = null;
        let loading = false;
        const accessors = {};
        const settle = () => {
            if (loading)
                return {};
            if (!values) {
                loading = true;
                try {
                    values = load();
                } finally {
                    loading = false;
                }
                for (const name of names) {
                    const current = Object.getOwnPropertyDescriptor(global, name);
                    if (current && current.get === accessors[name].get)
                        internal.defineGlobals({ [name]: values[name] });
                }
            }
            return values;
        };
        for (const name of names) {
            accessors[name] = {
                get() {
                    return settle()[name];
                },
                set(value) {
                    internal.defineGlobals({ [name]: value });
                },
                configurable: true,
            };
            Object.defineProperty(global, name, accessors[name]);
        }
    };

    // The private state of the objects of one class; `of` throws the TypeError of a call on another.
    internal.privateStates = () => {
        const states = new WeakMap();
        return {
            set: (object, state) => void weakMapSet(states, object, state),
            has: object => weakMapHas(states, object),
            of: object => {
                const state = weakMapGet(states, object);
                if (!state)
                    throw new TypeError('Illegal invocation');
                return state;
            },
        };
    };

    // What a loader returns, made by its first call.
    internal.once = load => {
        let value = null;
        return () => value || (value = load());
    };

    // What the named script of Modules/Deferred returns, made and run by the first call: a launch
    // neither parses nor runs the code of classes that no widget touches.
    internal.deferred = name => internal.once(() => internal.native.deferredScript(name)(global, internal));

    // The events and abort signals, made at the first touch of one of their globals.
    internal.events = internal.deferred('network-events');
    internal.defineLazyGlobals(['ProgressEvent', 'MessageEvent', 'CloseEvent', 'AbortController', 'AbortSignal'], internal.events);
}
