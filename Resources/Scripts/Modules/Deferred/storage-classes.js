// The code of localStorage and Velto.syncStorage, made by the storage script at the first read of either:
// makeLocal(native) and makeSync(native). `internal` holds what that script took before any widget code
// ran, which is all that this code calls on a native object or on a storage object.
const { weakMapGet, weakMapSet, get, set, has, deleteProperty, getOwnPropertyDescriptor, ownKeys } = internal;
const { create, defineProperty, getOwnPropertyNames, ProxyClass } = internal;
const EventTarget = internal.eventTarget();
const Event = internal.event();
const { defineHandlers } = EventTarget;

const refusals = {
    1: 'The storage quota is exceeded',
    2: 'Synchronised storage holds at most 1024 keys',
    3: 'An item of synchronised storage takes at most 61440 characters',
};

// The native object behind each storage object, under the proxy and under its target.
const nativesMap = new WeakMap();
const natives = {
    get: object => weakMapGet(nativesMap, object),
    set: (object, native) => weakMapSet(nativesMap, object, native),
};
const nativeOf = object => {
    const native = natives.get(object);
    if (!native)
        throw new TypeError('Illegal invocation');
    return native;
};
const store = (native, args) => {
    const code = native.setItem(...args);
    if (code !== 0)
        throw new DOMException(refusals[code] || refusals[1], 'QuotaExceededError');
};

class Storage {
    get length() {
        return nativeOf(this).length;
    }
    key(index) {
        return nativeOf(this).key(...arguments);
    }
    getItem(key) {
        return nativeOf(this).getItem(...arguments);
    }
    setItem(key, value) {
        store(nativeOf(this), arguments);
    }
    removeItem(key) {
        nativeOf(this).removeItem(...arguments);
    }
    clear() {
        nativeOf(this).clear();
    }
}

class SyncStorage extends EventTarget {}
const members = getOwnPropertyNames(Storage.prototype);
for (let index = 0; index < members.length; ++index) {
    if (members[index] !== 'constructor')
        defineProperty(SyncStorage.prototype, members[index],
                       getOwnPropertyDescriptor(Storage.prototype, members[index]));
}
defineHandlers(SyncStorage.prototype, ['change']);

class StorageChangeEvent extends Event {
    constructor(key, oldValue, newValue) {
        super('change');
        Object.defineProperties(this, {
            key: {value: key, enumerable: true},
            oldValue: {value: oldValue, enumerable: true},
            newValue: {value: newValue, enumerable: true},
        });
    }
}

// Names the object has itself (its members, what Object.prototype gives) are not items.
const isItemName = (target, name) => typeof name === 'string' && !(name in target);
const itemDescriptor = (target, name) => {
    const value = natives.get(target).getItem(name);
    return value === null ? undefined : {value, writable: true, enumerable: true, configurable: true};
};
const handler = {
    get(target, name, receiver) {
        if (!isItemName(target, name))
            return get(target, name, receiver);
        const value = natives.get(target).getItem(name);
        return value === null ? undefined : value;
    },
    set(target, name, value, receiver) {
        if (!isItemName(target, name))
            return set(target, name, value, receiver);
        store(natives.get(target), [name, value]);
        return true;
    },
    has(target, name) {
        return isItemName(target, name) ? natives.get(target).getItem(name) !== null : has(target, name);
    },
    deleteProperty(target, name) {
        if (!isItemName(target, name))
            return deleteProperty(target, name);
        natives.get(target).removeItem(name);
        return true;
    },
    getOwnPropertyDescriptor(target, name) {
        return isItemName(target, name) ? itemDescriptor(target, name) : getOwnPropertyDescriptor(target, name);
    },
    ownKeys(target) {
        const native = natives.get(target);
        const keys = [];
        for (let index = 0, length = native.length; index < length; ++index) {
            const key = native.key(index);
            if (key !== null && isItemName(target, key))
                keys.push(key);
        }
        return keys.concat(ownKeys(target));
    },
};

const make = (prototype, native) => {
    const target = create(prototype);
    const storage = new ProxyClass(target, handler);
    natives.set(target, native);
    natives.set(storage, native);
    return storage;
};

return {
    makeLocal: native => make(Storage.prototype, native),
    makeSync: native => {
        const storage = make(SyncStorage.prototype, native);
        native.onchange = change =>
            storage.dispatchEvent(new StorageChangeEvent(change.key, change.oldValue, change.newValue));
        return storage;
    },
};
