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

    const native = new VeltoRuntime.Fonts();
    const styles = { normal: 0, italic: 1, oblique: 2 };

    // What each FontFace is, kept out of the script's reach.
    const states = new WeakMap();
    const stateOf = face => {
        const state = states.get(face);
        if (!state)
            throw new TypeError('Illegal invocation');
        return state;
    };
    const released = typeof FinalizationRegistry === 'function'
        ? new FinalizationRegistry(id => native.releaseFace(id)) : null;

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

    // "normal", "bold", a number or "min max" as [min, max]; nothing for anything else.
    const weightRange = text => {
        const words = String(text).trim().toLowerCase().split(/\s+/);
        const weight = word => word === 'normal' ? 400 : word === 'bold' ? 700 : /^\d+(\.\d+)?$/.test(word) ? Number(word) : NaN;
        const range = words.map(weight);
        if (range.length > 2 || range.some(value => !(value >= 1 && value <= 1000)))
            return null;
        return range.length === 1 ? [range[0], range[0]] : range;
    };
    // "normal", "italic" or "oblique" (an angle after it is ignored); nothing for anything else.
    const styleNumber = text => {
        const keyword = String(text).trim().toLowerCase().split(/\s+/)[0];
        return Object.prototype.hasOwnProperty.call(styles, keyword) ? styles[keyword] : undefined;
    };

    // The CSS string whose quote is at `index`: [its text, the index after it].
    const readString = (text, index) => {
        const quote = text[index];
        let value = '';
        for (let from = index + 1; ;) {
            const end = text.indexOf(quote, from);
            const escape = text.indexOf('\\', from);
            if (escape >= 0 && (end < 0 || escape < end)) {
                value += text.slice(from, escape) + text.charAt(escape + 1);
                from = escape + 2;
            } else if (end < 0) {
                return [value + text.slice(from), text.length];
            } else {
                return [value + text.slice(from, end), end + 1];
            }
        }
    };
    // The next top-level comma at or after `index`, or the end.
    const nextItem = (text, index) => {
        for (let depth = 0; index < text.length; ++index) {
            const character = text[index];
            if (character === ',' && depth === 0)
                return index;
            if (character === '"' || character === "'")
                index = readString(text, index)[1] - 1;
            else if (character === '(')
                ++depth;
            else if (character === ')' && depth > 0)
                --depth;
        }
        return text.length;
    };
    // The argument of url(…) or local(…) from `index` on, a quoted string or the text up to ")": [the
    // argument, the index after the ")"].
    const functionArgument = (text, index) => {
        while (/\s/.test(text.charAt(index)))
            ++index;
        let value;
        if (text[index] === '"' || text[index] === "'")
            [value, index] = readString(text, index);
        const close = text.indexOf(')', index);
        const end = close < 0 ? text.length : close;
        return [value === undefined ? text.slice(index, end).trim() : value, end + 1];
    };
    // The sources of a CSS src text: url() and local() items in order; format() and tech() are ignored.
    const parseSources = text => {
        const sources = [];
        for (let index = 0; index < text.length; ++index) {
            while (/\s/.test(text.charAt(index)))
                ++index;
            const match = /^(url|local)\(/i.exec(text.slice(index, index + 6));
            if (match) {
                const [argument, end] = functionArgument(text, index + match[0].length);
                if (match[1].toLowerCase() === 'url')
                    sources.push({ url: argument });
                else
                    sources.push({ local: argument.replace(/\s+/g, ' ') });
                index = end;
            }
            index = nextItem(text, index);
        }
        return sources;
    };

    const isBytes = value => value instanceof ArrayBuffer || ArrayBuffer.isView(value);

    class FontFace {
        constructor(family, source, descriptors = {}) {
            if (new.target === undefined)
                throw new TypeError("Constructor FontFace requires 'new'");
            descriptors = descriptors || {};
            const id = native.createFace();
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

            const range = weightRange(state.weight);
            const style = styleNumber(state.style);
            if (!range || style === undefined) {
                state.status = 'error';
                state.reject(new DOMException('The font face descriptors are not valid', 'SyntaxError'));
                return;
            }
            native.setFace(id, state.family, range[0], range[1], style);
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
            native.loadFaceData(state.id, state.source, finish);
        else
            native.loadFace(state.id, parseSources(state.source), finish);
    }

    // The faces in the set by identifier, and in the order they were added.
    const members = new Map();
    const facesOf = font => {
        const ids = native.matchFaces(String(font));
        if (ids === null)
            throw new DOMException('The font is not a CSS font', 'SyntaxError');
        return ids.map(id => members.get(id)).filter(face => face !== undefined);
    };

    class FontFaceSet {
        add(face) {
            const state = stateOf(face);
            native.addFace(state.id);
            members.set(state.id, face);
            return this;
        }
        delete(face) {
            const state = stateOf(face);
            if (!members.has(state.id))
                return false;
            native.deleteFace(state.id);
            members.delete(state.id);
            return true;
        }
        clear() {
            native.clearFaces();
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
