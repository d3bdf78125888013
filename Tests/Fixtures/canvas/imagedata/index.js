// ImageData through its script face, with no canvas: each attempt prints what it made, or the error it
// throws with its class, name and message.
function attempt(label, action) {
    try {
        const image = action();
        console.log(label, 'ok', image.width + 'x' + image.height, image.data.length);
    } catch (error) {
        const kind = error instanceof DOMException ? 'DOMException' : error.constructor.name;
        console.log(label, kind, error.name, '|', error.message);
    }
}

attempt('()', () => new ImageData());
attempt('(2)', () => new ImageData(2));
attempt('(2, 3)', () => new ImageData(2, 3));
attempt('(2, undefined)', () => new ImageData(2, undefined));
attempt('(0, 5)', () => new ImageData(0, 5));
attempt('(5, 0.5)', () => new ImageData(5, 0.5));
attempt('(-1, 5)', () => new ImageData(-1, 5));
attempt('(NaN, 5)', () => new ImageData(NaN, 5));
attempt('(Infinity, 5)', () => new ImageData(Infinity, 5));
attempt('(2 ** 32, 1)', () => new ImageData(2 ** 32, 1));
attempt('("2", 3)', () => new ImageData('2', 3));
attempt('(2.9, 3.1)', () => new ImageData(2.9, 3.1));
attempt('(30000, 30000)', () => new ImageData(30000, 30000));
attempt('(16384, 32768)', () => new ImageData(16384, 32768));
attempt('(4294967295, 4294967295)', () => new ImageData(4294967295, 4294967295));

const bytes24 = new Uint8ClampedArray(24);
attempt('(24 bytes, 2)', () => new ImageData(bytes24, 2));
attempt('(24 bytes, 2, 3)', () => new ImageData(bytes24, 2, 3));
attempt('(24 bytes, 2, undefined)', () => new ImageData(bytes24, 2, undefined));
attempt('(24 bytes, 2, 4)', () => new ImageData(bytes24, 2, 4));
attempt('(24 bytes, 5)', () => new ImageData(bytes24, 5));
attempt('(24 bytes, 0)', () => new ImageData(bytes24, 0));
attempt('(24 bytes, -2)', () => new ImageData(bytes24, -2));
attempt('(24 bytes)', () => new ImageData(bytes24));
attempt('(6 bytes, 1)', () => new ImageData(new Uint8ClampedArray(6), 1));
attempt('(0 bytes, 1)', () => new ImageData(new Uint8ClampedArray(0), 1));
attempt('(Uint8Array, 2)', () => new ImageData(new Uint8Array(24), 2));
attempt('(view at 4, 1)', () => new ImageData(new Uint8ClampedArray(new ArrayBuffer(12), 4), 1));

// The array given is the data; made ones are made on first read and are the same after.
const pixels = new Uint8ClampedArray([100, 150, 200, 128, 1, 2, 3, 0]);
const given = new ImageData(pixels, 2);
console.log('given data is the array', given.data === pixels, Array.from(given.data).join());
const made = new ImageData(2, 3);
console.log('made data', made.data === made.data, made.data instanceof Uint8ClampedArray,
            made.data.every(byte => byte === 0));
made.data[0] = 7;
console.log('made data keeps writes', made.data[0]);

made.width = 9;
console.log('read-only', made.width, made.height);
attempt('ImageData()', () => ImageData(2, 3));
console.log('instanceof', made instanceof ImageData, ({}) instanceof ImageData, made.constructor === ImageData,
            Object.getPrototypeOf(made) === ImageData.prototype, ImageData.length);
const descriptor = Object.getOwnPropertyDescriptor(globalThis, 'ImageData');
console.log('global', descriptor.writable, descriptor.configurable, descriptor.enumerable);
