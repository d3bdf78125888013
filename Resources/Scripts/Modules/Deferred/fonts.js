// How the fonts prelude makes and loads faces and reads CSS (weights, styles and src texts), made at the
// first FontFace. `internal` holds the prelude's native object maker, the faces' states and the count of
// loads in flight.
const { native, states, released, loadStarted, loadEnded } = internal;

const styles = { normal: 0, italic: 1, oblique: 2 };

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

function construct(face, family, source, descriptors) {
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
    states.set(face, state);
    if (released)
        released.register(face, id);

    const range = weightRange(state.weight);
    const style = styleNumber(state.style);
    if (!range || style === undefined) {
        state.status = 'error';
        state.reject(new DOMException('The font face descriptors are not valid', 'SyntaxError'));
        return;
    }
    native().setFace(id, state.family, range[0], range[1], style);
    if (isBytes(state.source))
        load(face, state);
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
        native().loadFace(state.id, parseSources(state.source), finish);
}

return { construct, load };
