// TextEncoder, TextDecoder, their streams and the helpers of the other scripts, for internal.encoding()
// (encoding.js), which runs this script once, as a function of (global, internal), and keeps what it
// returns.
const native = internal.native;
const bytesOf = (value, name) => {
    if (value instanceof ArrayBuffer)
        return new Uint8Array(value);
    if (ArrayBuffer.isView(value))
        return new Uint8Array(value.buffer, value.byteOffset, value.byteLength);
    throw new TypeError(`${name}: the argument must be an ArrayBuffer or a view of one`);
};
// Pieces of bytes as one array of their total size; a single piece is itself.
const joinBytes = (pieces, size) => {
    if (pieces.length === 1 && pieces[0].length === size)
        return pieces[0];
    const joined = new Uint8Array(size);
    let offset = 0;
    for (const piece of pieces) {
        joined.set(piece, offset);
        offset += piece.length;
    }
    return joined;
};
// A byte stream of the bytes, read in chunks of 64 KiB, each a copy of its own.
const streamOfBytes = bytes => {
    let offset = 0;
    return new internal.streams.ReadableStream({
        type: 'bytes',
        pull(controller) {
            if (offset >= bytes.length) {
                controller.close();
                return;
            }
            const size = Math.min(bytes.length - offset, 65536);
            controller.enqueue(bytes.slice(offset, offset + size));
            offset += size;
        },
    });
};
const labelText = (label, name) => {
    if (typeof label === 'symbol')
        throw new TypeError(`${name}: the label must be a string`);
    return String(label);
};

// Each encoding's name, the name the native side knows it by (null: decoded here: the single-byte
// encodings by their index tables, UTF-16, x-user-defined), and its labels.
const table = [
    ['utf-8', 'UTF-8', 'unicode-1-1-utf-8 unicode11utf8 unicode20utf8 utf8 x-unicode20utf8'],
    ['ibm866', null, '866 cp866 csibm866'],
    ['iso-8859-2', null, 'csisolatin2 iso-ir-101 iso8859-2 iso88592 iso_8859-2 iso_8859-2:1987 l2 latin2'],
    ['iso-8859-3', null, 'csisolatin3 iso-ir-109 iso8859-3 iso88593 iso_8859-3 iso_8859-3:1988 l3 latin3'],
    ['iso-8859-4', null, 'csisolatin4 iso-ir-110 iso8859-4 iso88594 iso_8859-4 iso_8859-4:1988 l4 latin4'],
    ['iso-8859-5', null, 'csisolatincyrillic cyrillic iso-ir-144 iso8859-5 iso88595 iso_8859-5 iso_8859-5:1988'],
    ['iso-8859-6', null, 'arabic asmo-708 csiso88596e csiso88596i csisolatinarabic ecma-114 iso-8859-6-e ' +
        'iso-8859-6-i iso-ir-127 iso8859-6 iso88596 iso_8859-6 iso_8859-6:1987'],
    ['iso-8859-7', null, 'csisolatingreek ecma-118 elot_928 greek greek8 iso-ir-126 iso8859-7 iso88597 ' +
        'iso_8859-7 iso_8859-7:1987 sun_eu_greek'],
    ['iso-8859-8', null, 'csiso88598e csisolatinhebrew hebrew iso-8859-8-e iso-ir-138 iso8859-8 iso88598 ' +
        'iso_8859-8 iso_8859-8:1988 visual'],
    ['iso-8859-8-i', null, 'csiso88598i logical'],
    ['iso-8859-10', null, 'csisolatin6 iso-ir-157 iso8859-10 iso885910 l6 latin6'],
    ['iso-8859-13', null, 'iso8859-13 iso885913'],
    ['iso-8859-14', null, 'iso8859-14 iso885914'],
    ['iso-8859-15', null, 'csisolatin9 iso8859-15 iso885915 iso_8859-15 l9'],
    ['iso-8859-16', null, ''],
    ['koi8-r', null, 'cskoi8r koi koi8 koi8_r'],
    ['koi8-u', null, 'koi8-ru'],
    ['macintosh', null, 'csmacintosh mac x-mac-roman'],
    ['windows-874', null, 'dos-874 iso-8859-11 iso8859-11 iso885911 tis-620'],
    ['windows-1250', null, 'cp1250 x-cp1250'],
    ['windows-1251', null, 'cp1251 x-cp1251'],
    ['windows-1252', null, 'ansi_x3.4-1968 ascii cp1252 cp819 csisolatin1 ibm819 iso-8859-1 iso-ir-100 ' +
        'iso8859-1 iso88591 iso_8859-1 iso_8859-1:1987 l1 latin1 us-ascii x-cp1252'],
    ['windows-1253', null, 'cp1253 x-cp1253'],
    ['windows-1254', null, 'cp1254 csisolatin5 iso-8859-9 iso-ir-148 iso8859-9 iso88599 iso_8859-9 ' +
        'iso_8859-9:1989 l5 latin5 x-cp1254'],
    ['windows-1255', null, 'cp1255 x-cp1255'],
    ['windows-1256', null, 'cp1256 x-cp1256'],
    ['windows-1257', null, 'cp1257 x-cp1257'],
    ['windows-1258', null, 'cp1258 x-cp1258'],
    ['x-mac-cyrillic', null, 'x-mac-ukrainian'],
    ['gbk', 'GBK', 'chinese csgb2312 csiso58gb231280 gb2312 gb_2312 gb_2312-80 iso-ir-58 x-gbk'],
    ['gb18030', 'GB18030', ''],
    ['big5', 'BIG5-HKSCS', 'big5-hkscs cn-big5 csbig5 x-x-big5'],
    ['euc-jp', 'EUC-JP', 'cseucpkdfmtjapanese x-euc-jp'],
    ['iso-2022-jp', 'ISO-2022-JP', 'csiso2022jp'],
    ['shift_jis', 'SHIFT_JIS', 'csshiftjis ms932 ms_kanji shift-jis sjis windows-31j x-sjis'],
    ['euc-kr', 'CP949', 'cseuckr csksc56011987 iso-ir-149 korean ks_c_5601-1987 ks_c_5601-1989 ksc5601 ksc_5601 ' +
        'windows-949'],
    ['replacement', null, 'csiso2022kr hz-gb-2312 iso-2022-cn iso-2022-cn-ext iso-2022-kr'],
    ['utf-16be', null, 'unicodefffe'],
    ['utf-16le', null, 'csunicode iso-10646-ucs-2 ucs-2 unicode unicodefeff utf-16'],
    ['x-user-defined', null, ''],
];
const encodings = new Map();
for (const [name, nativeName, labels] of table) {
    const encoding = { name, nativeName };
    for (const label of [name, ...labels.split(' ')])
        if (label)
            encodings.set(label, encoding);
}
// The encoding of a label (ASCII white space around it ignored, case too), or null.
const encodingForLabel = label =>
    encodings.get(label.replace(/^[\t\n\f\r ]+|[\t\n\f\r ]+$/g, '').toLowerCase()) || null;

// Each single-byte encoding's index: a string whose code unit N is what the byte 0x80 + N decodes to
// (U+FFFD where the index has none); made from the index tables at build time.
const singleByteIndexes = internal.deferred('single-byte-indexes');

// String.fromCharCode of the codes that `codeAt(index)` gives for 0 <= index < length, 8192 at a time;
// null when a code is null.
const textOfCodes = (length, codeAt) => {
    let text = '';
    const codes = [];
    for (let start = 0; start < length; start += 8192) {
        const end = Math.min(length, start + 8192);
        codes.length = 0;
        for (let index = start; index < end; ++index) {
            const code = codeAt(index);
            if (code === null)
                return null;
            codes.push(code);
        }
        text += String.fromCharCode.apply(null, codes);
    }
    return text;
};
const decodeSingleByte = (bytes, index, fatal) =>
    textOfCodes(bytes.length, position => {
        const byte = bytes[position];
        if (byte < 0x80)
            return byte;
        const code = index.charCodeAt(byte - 0x80);
        return code === 0xfffd && fatal ? null : code;
    });
// UTF-16 code units; an unpaired surrogate, or an odd byte at the end, is one error (U+FFFD), after which
// decoding goes on at the next code unit. A lead surrogate pairs with a trail one right after it.
const decodeUTF16 = (bytes, bigEndian, fatal) => {
    const count = bytes.length >> 1;
    const unitAt = index => (bigEndian ? (bytes[2 * index] << 8) | bytes[2 * index + 1]
                                       : bytes[2 * index] | (bytes[2 * index + 1] << 8));
    const isLead = index => index >= 0 && index < count && (unitAt(index) & 0xfc00) === 0xd800;
    const isTrail = index => index >= 0 && index < count && (unitAt(index) & 0xfc00) === 0xdc00;
    return textOfCodes(count + (bytes.length & 1), index => {
        if (index === count)
            return fatal ? null : 0xfffd;
        const unit = unitAt(index);
        if ((unit & 0xf800) !== 0xd800 || (isLead(index) && isTrail(index + 1)) || (isTrail(index) && isLead(index - 1)))
            return unit;
        return fatal ? null : 0xfffd;
    });
};
// The text of complete bytes in the encoding; null when fatal and they do not decode.
const decodeBytes = (bytes, encoding, fatal) => {
    if (!bytes.length)
        return '';
    if (encoding.nativeName !== null)
        return native.decode(bytes, encoding.nativeName, Boolean(fatal));
    switch (encoding.name) {
    case 'x-user-defined':
        return textOfCodes(bytes.length, index => (bytes[index] < 0x80 ? bytes[index] : 0xf780 + bytes[index] - 0x80));
    case 'utf-16le':
    case 'utf-16be':
        return decodeUTF16(bytes, encoding.name === 'utf-16be', fatal);
    default:
        return decodeSingleByte(bytes, singleByteIndexes()[encoding.name], fatal);
    }
};

const byteOrderMarks = { 'utf-8': [0xef, 0xbb, 0xbf], 'utf-16le': [0xff, 0xfe], 'utf-16be': [0xfe, 0xff] };
const startsWith = (bytes, prefix) => prefix.every((byte, index) => bytes[index] === byte);
// How many bytes at the end start a sequence that the next chunk completes.
const incompleteTail = (bytes, name) => {
    const length = bytes.length;
    if (name === 'utf-16le' || name === 'utf-16be') {
        const odd = length % 2;
        const last = length - odd - 2;
        if (last < 0)
            return odd;
        const unit = name === 'utf-16le' ? bytes[last] | (bytes[last + 1] << 8) : (bytes[last] << 8) | bytes[last + 1];
        return odd + (unit >= 0xd800 && unit <= 0xdbff ? 2 : 0);
    }
    if (name !== 'utf-8')
        return 0;
    for (let index = length - 1; index >= Math.max(0, length - 3); --index) {
        const byte = bytes[index];
        if ((byte & 0xc0) === 0x80)
            continue;
        if (byte < 0xc2 || byte > 0xf4)
            return 0;
        const needed = byte >= 0xf0 ? 4 : byte >= 0xe0 ? 3 : 2;
        return length - index < needed ? length - index : 0;
    }
    return 0;
};
const concat = (first, second) => {
    const joined = new Uint8Array(first.length + second.length);
    joined.set(first);
    joined.set(second, first.length);
    return joined;
};

const decoders = internal.privateStates();
const decoderOf = decoders.of;

class TextDecoder {
    constructor(label = 'utf-8', options = undefined) {
        const text = labelText(label, 'TextDecoder');
        const encoding = encodingForLabel(text);
        if (!encoding || encoding.name === 'replacement')
            throw new RangeError(`TextDecoder: the encoding "${text}" is not supported`);
        const settings = options === undefined || options === null ? {} : Object(options);
        decoders.set(this, {
            encoding,
            fatal: Boolean(settings.fatal),
            ignoreBOM: Boolean(settings.ignoreBOM),
            pending: new Uint8Array(0),
            started: false,
        });
    }
    get encoding() {
        return decoderOf(this).encoding.name;
    }
    get fatal() {
        return decoderOf(this).fatal;
    }
    get ignoreBOM() {
        return decoderOf(this).ignoreBOM;
    }
    decode(input = undefined, options = undefined) {
        const state = decoderOf(this);
        const stream = Boolean(options !== undefined && options !== null && Object(options).stream);
        let bytes = input === undefined ? new Uint8Array(0) : bytesOf(input, 'TextDecoder.decode');
        if (state.pending.length)
            bytes = concat(state.pending, bytes);
        state.pending = new Uint8Array(0);
        const mark = byteOrderMarks[state.encoding.name];
        if (!state.started && mark) {
            if (stream && bytes.length < mark.length && startsWith(bytes, mark.slice(0, bytes.length))) {
                state.pending = bytes.slice();
                return '';
            }
            state.started = true;
            if (!state.ignoreBOM && startsWith(bytes, mark))
                bytes = bytes.subarray(mark.length);
        }
        const kept = stream ? incompleteTail(bytes, state.encoding.name) : 0;
        if (kept)
            state.pending = bytes.slice(bytes.length - kept);
        if (!stream)
            state.started = false;
        const text = decodeBytes(bytes.subarray(0, bytes.length - kept), state.encoding, state.fatal);
        if (text === null)
            throw new TypeError(`TextDecoder: the data is not valid ${state.encoding.name}`);
        return text;
    }
}

// The UTF-8 form of a string's code points (a lone surrogate becomes U+FFFD) written into the
// destination while whole characters fit.
const encodeInto = (source, destination) => {
    let read = 0;
    let written = 0;
    const length = source.length;
    while (read < length) {
        let code = source.charCodeAt(read);
        let units = 1;
        if (code >= 0xd800 && code <= 0xdfff) {
            const next = read + 1 < length ? source.charCodeAt(read + 1) : 0;
            if (code <= 0xdbff && next >= 0xdc00 && next <= 0xdfff) {
                code = 0x10000 + ((code - 0xd800) << 10) + (next - 0xdc00);
                units = 2;
            } else {
                code = 0xfffd;
            }
        }
        const size = code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
        if (written + size > destination.length)
            break;
        if (size === 1) {
            destination[written] = code;
        } else {
            let shift = (size - 1) * 6;
            destination[written] = ((0xf00 >> size) & 0xff) | (code >> shift);
            for (let index = 1; index < size; ++index) {
                shift -= 6;
                destination[written + index] = 0x80 | ((code >> shift) & 0x3f);
            }
        }
        written += size;
        read += units;
    }
    return { read, written };
};
const utf8Of = text => {
    const buffer = native.encode(text);
    return buffer ? new Uint8Array(buffer) : new Uint8Array(0);
};

class TextEncoder {
    get encoding() {
        return 'utf-8';
    }
    encode(input = '') {
        return utf8Of(String(input));
    }
    encodeInto(source, destination) {
        if (!(destination instanceof Uint8Array))
            throw new TypeError('TextEncoder.encodeInto: the destination must be a Uint8Array');
        return encodeInto(String(source), destination);
    }
}

// The stream forms: a transform stream made at construction, whose two sides the object shows.
const streamSides = (object, transformer) => {
    const stream = new internal.streams.TransformStream(transformer);
    Object.defineProperties(object, {
        readable: { value: stream.readable, enumerable: true },
        writable: { value: stream.writable, enumerable: true },
    });
};

class TextEncoderStream {
    constructor() {
        // A high surrogate that ends a chunk waits for the low one that may start the next.
        let pendingHigh = '';
        streamSides(this, {
            transform(chunk, controller) {
                let text = pendingHigh + String(chunk);
                pendingHigh = '';
                const last = text.charCodeAt(text.length - 1);
                if (last >= 0xd800 && last <= 0xdbff) {
                    pendingHigh = text.slice(-1);
                    text = text.slice(0, -1);
                }
                if (text)
                    controller.enqueue(utf8Of(text));
            },
            flush(controller) {
                if (pendingHigh)
                    controller.enqueue(utf8Of('\ufffd'));
            },
        });
    }
    get encoding() {
        return 'utf-8';
    }
}

class TextDecoderStream {
    constructor(label = 'utf-8', options = undefined) {
        const decoder = new TextDecoder(label, options);
        Object.defineProperties(this, {
            encoding: { value: decoder.encoding, enumerable: true },
            fatal: { value: decoder.fatal, enumerable: true },
            ignoreBOM: { value: decoder.ignoreBOM, enumerable: true },
        });
        streamSides(this, {
            transform(chunk, controller) {
                const text = decoder.decode(chunk, { stream: true });
                if (text)
                    controller.enqueue(text);
            },
            flush(controller) {
                const text = decoder.decode();
                if (text)
                    controller.enqueue(text);
            },
        });
    }
}

return { TextEncoder, TextDecoder, TextEncoderStream, TextDecoderStream, bytesOf, utf8Of, joinBytes, streamOfBytes, decodeBytes, encodingForLabel };
