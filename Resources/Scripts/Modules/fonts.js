// FontFace and fonts: the web's font loading over the native Fonts class. A FontFace is described at
// construction (family, weight, style) and loads from a CSS src text (url() and local() items) when
// asked, or from bytes at once; its `loaded` promise settles with the face or a DOMException named as the
// load failed. `fonts` is the set of faces that CSS fonts use: adding a face lets 2D contexts draw with
// it once it has loaded. A face that no script holds and that is not in the set is released.
(function (global) {
    'use strict';
    if (typeof VeltoRuntime !== 'object' || !VeltoRuntime.Fonts)
        return;
    if (global.FontFace !== undefined && global.fonts !== undefined)
        return;

    // The native object is made at the first face or the first call on the set that needs it.
    let nativeFonts = null;
    const native = () => nativeFonts || (nativeFonts = new VeltoRuntime.Fonts());

    // What each FontFace is, kept out of the script's reach.
    const states = new WeakMap();
    const stateOf = face => {
        const state = states.get(face);
        if (!state)
            throw new TypeError('Illegal invocation');
        return state;
    };
    const released = typeof FinalizationRegistry === 'function'
        ? new FinalizationRegistry(id => native().releaseFace(id)) : null;

    // Loads in flight, for fonts.ready.
    let pending = 0;
    let ready = null;
    let settleReady = null;
    const loadStarted = () => {
        if (pending++ === 0)
            ready = new Promise(resolve => { settleReady = resolve; });
    };
    const loadEnded = () => {
        if (--pending === 0)
            settleReady(set);
    };

    // How a face is made and loaded, and how CSS is read: made at the first face, so that a launch
    // neither parses nor runs it.
    let faces = null;
    const code = () => faces ||
        (faces = native().deferredScript('fonts')(global, { native, states, released, loadStarted, loadEnded }));

    class FontFace {
        constructor(family, source, descriptors = {}) {
            if (new.target === undefined)
                throw new TypeError("Constructor FontFace requires 'new'");
            code().construct(this, family, source, descriptors);
        }
        get family() {
            return stateOf(this).family;
        }
        get weight() {
            return stateOf(this).weight;
        }
        get style() {
            return stateOf(this).style;
        }
        get status() {
            return stateOf(this).status;
        }
        get loaded() {
            return stateOf(this).loaded;
        }
        load() {
            const state = stateOf(this);
            if (state.status === 'unloaded')
                code().load(this, state);
            return state.loaded;
        }
    }

    // The faces in the set by identifier, and in the order they were added.
    const members = new Map();
    const facesOf = font => {
        const ids = native().matchFaces(String(font));
        if (ids === null)
            throw new DOMException('The font is not a CSS font', 'SyntaxError');
        return ids.map(id => members.get(id)).filter(face => face !== undefined);
    };

    class FontFaceSet {
        add(face) {
            const state = stateOf(face);
            native().addFace(state.id);
            members.set(state.id, face);
            return this;
        }
        delete(face) {
            const state = stateOf(face);
            if (!members.has(state.id))
                return false;
            native().deleteFace(state.id);
            members.delete(state.id);
            return true;
        }
        clear() {
            native().clearFaces();
            members.clear();
        }
        has(face) {
            const state = states.get(face);
            return state !== undefined && members.has(state.id);
        }
        get size() {
            return members.size;
        }
        forEach(callback, thisArg) {
            for (const face of Array.from(members.values()))
                callback.call(thisArg, face, face, this);
        }
        values() {
            return members.values();
        }
        [Symbol.iterator]() {
            return members.values();
        }
        check(font) {
            return facesOf(font).every(face => stateOf(face).status === 'loaded');
        }
        load(font) {
            try {
                return Promise.all(facesOf(font).map(face => face.load()));
            } catch (error) {
                return Promise.reject(error);
            }
        }
        get ready() {
            return pending === 0 ? Promise.resolve(this) : ready;
        }
    }

    const set = new FontFaceSet();
    if (global.FontFace === undefined)
        Object.defineProperty(global, 'FontFace', { value: FontFace, writable: true, configurable: true });
    if (global.fonts === undefined)
        Object.defineProperty(global, 'fonts', { value: set, writable: true, configurable: true });
})(this);
