// How createImageBitmap reads its arguments and decodes a Blob, made by the image bitmap prelude at its
// first call. `internal` holds the prelude's maker of the native factory.
const { factory } = internal;

const choices = {
    imageOrientation: ['from-image', 'flipY', 'none'],
    premultiplyAlpha: ['default', 'premultiply', 'none'],
    colorSpaceConversion: ['default', 'none'],
    resizeQuality: ['low', 'pixelated', 'medium', 'high'],
};
const integer = value => {
    const number = Number(value);
    return Number.isFinite(number) ? Math.trunc(number) : 0;
};
const choice = (options, name) => {
    const value = options[name];
    if (value === undefined)
        return choices[name][0];
    const text = String(value);
    if (!choices[name].includes(text))
        throw new TypeError("createImageBitmap: '" + text + "' isn't a valid " + name);
    return text;
};
const size = (options, name) => {
    const value = options[name];
    if (value === undefined)
        return 0;
    const number = Number(value);
    const truncated = Number.isFinite(number) ? Math.trunc(number) : NaN;
    if (!(truncated >= 0 && truncated <= 4294967295))
        throw new TypeError('createImageBitmap: ' + name + ' is out of range');
    if (truncated === 0)
        throw new DOMException('createImageBitmap: ' + name + ' must not be 0', 'InvalidStateError');
    return truncated;
};
const request = args => {
    if (args.length === 0)
        throw new TypeError('createImageBitmap: 1 argument required, but only 0 present');
    if (args.length === 3 || args.length === 4)
        throw new TypeError('createImageBitmap takes an image, or an image and a rectangle (sx, sy, sw, sh)');
    const crop = args.length >= 5;
    const rectangle = crop ? [integer(args[1]), integer(args[2]), integer(args[3]), integer(args[4])] : [0, 0, 0, 0];
    if (crop && (rectangle[2] === 0 || rectangle[3] === 0))
        throw new RangeError('createImageBitmap: the width and height of the rectangle must not be 0');
    let options = crop ? args[5] : args[1];
    if (options === undefined || options === null)
        options = {};
    else if (typeof options !== 'object' && typeof options !== 'function')
        throw new TypeError('createImageBitmap: the options must be an object');
    const orientation = choice(options, 'imageOrientation');
    const premultiplyAlpha = choice(options, 'premultiplyAlpha');
    choice(options, 'colorSpaceConversion');
    const quality = choice(options, 'resizeQuality');
    const resizeWidth = size(options, 'resizeWidth');
    const resizeHeight = size(options, 'resizeHeight');
    return [crop, ...rectangle, orientation === 'flipY', premultiplyAlpha !== 'none', resizeWidth, resizeHeight,
            quality === 'pixelated'];
};
const decode = (blob, values) => blob.arrayBuffer().then(bytes => new Promise((resolve, reject) => {
    factory().decode(bytes, ...values, (bitmap, message) => {
        if (bitmap)
            resolve(bitmap);
        else
            reject(new DOMException('createImageBitmap: ' + message, 'InvalidStateError'));
    });
}));

return { request, decode };
