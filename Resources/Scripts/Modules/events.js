// The event machinery of the modules' script layers: EventTarget and Event as the DOM has them for a
// target outside any tree (every dispatch is at the target: no capture, no bubbling), and
// EventTarget.defineHandlers(prototype, types), which gives a class its "on" handler properties. Every
// module prelude starts with this text; the first one in a context defines the two globals, the others
// find them. defineHandlers also carries what the preludes need beyond the web's interface:
// defineHandlers.trusted(event) marks an event that the system fires, hasListeners(target, type)
// tells whether anything listens, and describe(class, name) makes a class's members enumerable and
// gives it its string tag, as the web's interfaces have them.
//
// The two classes are made at the first touch of either global, which then both become plain values
// (an assignment before that replaces the one): a context that never touches events neither makes nor
// parses them. Their code is the deferred script "events", which the head makes through the object it
// runs with as `this` (its binding context's, which no widget code can reach).
// A prelude that needs them later takes the globals' getters while it runs, before any widget code, and
// calls them when it needs the classes: each answers its class whatever the global holds by then.
(function (global, launch) {
    'use strict';
    const found = Object.getOwnPropertyDescriptor(global, 'EventTarget');
    if (found !== undefined &&
        (found.get !== undefined || (typeof found.value === 'function' && found.value.defineHandlers)))
        return;
    // What making the classes calls, taken before any widget code.
    const { defineProperty, defineProperties, getOwnPropertyDescriptor, getOwnPropertyNames } = Object;
    const clock = global.performance;
    const now = clock && typeof clock.now === 'function' ? clock.now.bind(clock) : Date.now;
    const builtins = {
        defineProperty, defineProperties, getOwnPropertyNames, WeakMap, Map, now, toStringTag: Symbol.toStringTag,
    };
    const names = ['Event', 'EventTarget'];
    const define = (name, value) => defineProperty(global, name, { value, writable: true, configurable: true });
    let made;
    const accessors = {};
    const make = () => {
        if (made === undefined) {
            made = launch.deferredScript('events')(global, builtins);
            for (const name of names) {
                if (getOwnPropertyDescriptor(global, name)?.get === accessors[name].get)
                    define(name, made[name]);
            }
        }
        return made;
    };
    for (const name of names) {
        accessors[name] = {
            get() {
                return make()[name];
            },
            set(value) {
                define(name, value);
            },
            configurable: true,
        };
        defineProperty(global, name, accessors[name]);
    }
})(globalThis, this);
