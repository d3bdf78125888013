// localStorage and Velto.syncStorage: web-like storage objects over the native LocalStorage and
// SyncStorage classes, with length, key(), getItem(), setItem(), removeItem() and clear(). Items are
// also read, written, deleted, tested with "in" and listed (in key order) as properties, except under
// names that the object itself has, such as "length". A refused setItem throws a DOMException named
// "QuotaExceededError". Velto.syncStorage is also an EventTarget with onchange: its "change" events
// carry key, oldValue and newValue of the changes that reached the area from outside. Both are made on
// their first read, once per context, by the deferred script storage-classes.js.
(function (global) {
    'use strict';
    if (typeof VeltoRuntime !== 'object')
        return;

    // Taken now, before any widget code: what runs later calls these, never what a widget may have put
    // in their place, and so never hands it a native object.
    const uncurryThis = Function.prototype.bind.bind(Function.prototype.call);
    const { LocalStorage, SyncStorage: NativeSyncStorage } = VeltoRuntime;
    const { create, defineProperty, getOwnPropertyNames } = Object;
    const { get, set, has, deleteProperty, getOwnPropertyDescriptor, ownKeys } = Reflect;
    const eventsGetter = name => {
        const events = getOwnPropertyDescriptor(global, name);
        return events.get ?? (() => events.value);
    };
    const internal = {
        weakMapGet: uncurryThis(WeakMap.prototype.get),
        weakMapSet: uncurryThis(WeakMap.prototype.set),
        get,
        set,
        has,
        deleteProperty,
        getOwnPropertyDescriptor,
        ownKeys,
        create,
        defineProperty,
        getOwnPropertyNames,
        ProxyClass: Proxy,
        // The events' getters: they make their classes at their first call, whatever the globals hold.
        eventTarget: eventsGetter('EventTarget'),
        event: eventsGetter('Event'),
    };
    let classes;
    const classesFor = native => (classes ??= native.deferredScript('storage-classes')(global, internal));

    // Made on first read, once per context.
    const lazily = (object, name, makeOne) => {
        let made;
        defineProperty(object, name, {
            enumerable: true,
            configurable: true,
            get() {
                if (made === undefined)
                    made = makeOne();
                return made;
            },
        });
    };
    lazily(global, 'localStorage', () => {
        const native = new LocalStorage();
        return classesFor(native).makeLocal(native);
    });
    if (typeof Velto === 'object' && Velto !== null) {
        lazily(Velto, 'syncStorage', () => {
            const native = new NativeSyncStorage();
            return classesFor(native).makeSync(native);
        });
    }
})(this);
