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

    // The native object and the code that reads CSS are made at the first face or the first call on
    // the set that needs them: a launch neither makes the one nor parses the other.
    let nativeFonts = null;
    const native = () => nativeFonts || (nativeFonts = new VeltoRuntime.Fonts());
    let readers = null;
    const css = () => readers || (readers = native().deferredScript('fonts')(global, {}));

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

    const isBytes = value => value instanceof ArrayBuffer || ArrayBuffer.isView(value);

    class FontFace {
        constructor(family, source, descriptors = {}) {
            if (new.target === undefined)
                throw new TypeError("Constructor FontFace requires 'new'");
            descriptors = descriptors || {};
            const id = native().createFace();
            const state = {
                id,
                family: String(family),
                weight: descriptors.weight === undefined ? 'normal' : String(descriptors.weight),
                style: descriptors.style === undefined ? 'normal' : String(descriptors.style),
                status: 'unloaded',
                source: isBytes(source) ? source : String(source),
            };
            state.loaded = new Promise((resolve, reject) => {
                state.resolve = resolve;
                state.reject = reject;
            });
            // A face whose failure nobody asks about is no unhandled rejection.
            state.loaded.catch(() => {});
            states.set(this, state);
            if (released)
                released.register(this, id);

            const range = css().weightRange(state.weight);
            const style = css().styleNumber(state.style);
            if (!range || style === undefined) {
                state.status = 'error';
                state.reject(new DOMException('The font face descriptors are not valid', 'SyntaxError'));
                return;
            }
            native().setFace(id, state.family, range[0], range[1], style);
            if (isBytes(state.source))
                load(this, state);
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
                load(this, state);
            return state.loaded;
        }
    }

    function load(face, state) {
        state.status = 'loading';
        loadStarted();
        const finish = error => {
            if (error) {
                state.status = 'error';
                state.reject(new DOMException(error.message, error.name));
            } else {
                state.status = 'loaded';
                state.resolve(face);
            }
            loadEnded();
        };
        if (isBytes(state.source))
            native().loadFaceData(state.id, state.source, finish);
        else
            native().loadFace(state.id, css().parseSources(state.source), finish);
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
