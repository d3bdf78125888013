// createImageBitmap through its script face: bitmaps from ImageData, canvases, other bitmaps and
// encoded Blobs, cropped, resized and flipped, read back by drawing them into a canvas; then the
// refusals, each printed with its class, name and message.
const fs = require('fs');
const canvas = new Velto.Canvas();
canvas.width = 40;
canvas.height = 60;
const ctx = canvas.getContext('2d');

function describe(error) {
    const kind = error instanceof DOMException ? 'DOMException' : error.constructor.name;
    return `${kind} ${error.name} | ${error.message}`;
}
// The bitmap drawn at the origin of a cleared canvas, and the pixels at the points.
function pixels(label, bitmap, points) {
    ctx.clearRect(0, 0, 40, 60);
    ctx.drawImage(bitmap, 0, 0);
    const read =
        points.map(([x, y]) => `(${x},${y})=${Array.from(ctx.getImageData(x, y, 1, 1).data).join(',')}`);
    console.log(label, `${bitmap.width}x${bitmap.height}`, read.join(' '));
}
// Whether each quadrant's centre is within 16 of its colour.
function quadrants(label, bitmap, expected) {
    ctx.clearRect(0, 0, 40, 60);
    ctx.drawImage(bitmap, 0, 0);
    const w = bitmap.width, h = bitmap.height;
    const centres = [[w / 4, h / 4], [3 * w / 4, h / 4], [w / 4, 3 * h / 4], [3 * w / 4, 3 * h / 4]];
    const found = centres.map(([x, y], i) => {
        const data = ctx.getImageData(Math.floor(x), Math.floor(y), 1, 1).data;
        const near = expected[i].every((value, c) => Math.abs(value - data[c]) <= 16);
        return near ? 'ok' : Array.from(data).join(',');
    });
    console.log(label, `${w}x${h}`, found.join(' '));
}
// An ImageData whose pixel (x, y) is colour(x, y).
function imageData(width, height, colour) {
    const image = new ImageData(width, height);
    for (let y = 0; y < height; ++y)
        for (let x = 0; x < width; ++x)
            image.data.set(colour(x, y), (y * width + x) * 4);
    return image;
}
async function attempt(label, action) {
    try {
        const bitmap = await action();
        console.log(label, 'ok', `${bitmap.width}x${bitmap.height}`);
    } catch (error) {
        console.log(label, describe(error));
    }
}
function blobOf(bytes) {
    return new Blob([bytes]);
}

const red = [255, 0, 0, 255], green = [0, 255, 0, 255], blue = [0, 0, 255, 255],
      white = [255, 255, 255, 255];

(async () => {
    // Crops: outside the source stays transparent; a negative width spans to the left of x.
    const square = imageData(5, 5, () => red);
    pixels('crop (-10, -10, 20, 20)', await createImageBitmap(square, -10, -10, 20, 20),
           [[9, 9], [10, 10], [14, 14], [15, 15]]);
    const columns = imageData(10, 2, x => [x * 20, 0, 0, 255]);
    pixels('crop (10, 0, -4, 2)', await createImageBitmap(columns, 10, 0, -4, 2),
           [[0, 0], [1, 1], [3, 0], [4, 0]]);

    // Resizing: a missing side follows in proportion, rounded up; pixelated copies pixels.
    await attempt('resizeWidth 100 of 200x50',
                  () => createImageBitmap(new ImageData(200, 50), {resizeWidth: 100}));
    await attempt('resizeWidth 2 of 3x1', () => createImageBitmap(new ImageData(3, 1), {resizeWidth: 2}));
    await attempt('resizeHeight 3 of 4x2', () => createImageBitmap(new ImageData(4, 2), {resizeHeight: 3}));
    const pair = imageData(2, 1, x => (x ? blue : red));
    pixels('pixelated x2', await createImageBitmap(pair, {resizeWidth: 4, resizeQuality: 'pixelated'}),
           [[0, 0], [1, 1], [2, 0], [3, 1]]);
    const flat = imageData(3, 3, () => [0, 128, 255, 255]);
    pixels('high x3 of a flat colour',
           await createImageBitmap(flat, {resizeWidth: 9, resizeQuality: 'high'}),
           [[0, 0], [4, 4], [8, 8]]);
    pixels('low /3 of a flat colour',
           await createImageBitmap(imageData(9, 9, () => [0, 128, 255, 255]), {resizeWidth: 3}),
           [[0, 0], [2, 2]]);

    // flipY reverses the rows.
    const column = imageData(1, 2, (x, y) => (y ? blue : red));
    pixels('flipY', await createImageBitmap(column, {imageOrientation: 'flipY'}), [[0, 0], [0, 1]]);

    // Every source lands upright: a PNG from a Blob, the bitmap made of it, a canvas image and a canvas.
    const quad = await createImageBitmap(blobOf(fs.readFileSync('quad.png')));
    const corners = [[0, 0], [1, 0], [0, 1], [1, 1]];
    pixels('png Blob', quad, corners);
    pixels('of a bitmap', await createImageBitmap(quad), corners);
    ctx.clearRect(0, 0, 40, 60);
    ctx.fillStyle = ctx.createPattern(quad, 'repeat');
    ctx.fillRect(0, 0, 4, 4);
    console.log('pattern', [[2, 2], [3, 2], [2, 3], [3, 3]]
                               .map(([x, y]) => Array.from(ctx.getImageData(x, y, 1, 1).data).join(','))
                               .join(' '));
    const image = new Velto.CanvasImage();
    await attempt('an image without a src', () => createImageBitmap(image));
    image.src = 'quad.png';
    await attempt('an image still loading', () => createImageBitmap(image));
    await new Promise(resolve => image.onload = resolve);
    pixels('png CanvasImage', await createImageBitmap(image), corners);
    const other = new Velto.Canvas();
    other.width = 2;
    other.height = 2;
    const otherContext = other.getContext('2d');
    otherContext.fillStyle = '#f00';
    otherContext.fillRect(0, 0, 2, 1);
    otherContext.fillStyle = '#00f';
    otherContext.fillRect(0, 1, 2, 1);
    pixels('two-colour canvas', await createImageBitmap(other), corners);
    console.log('instanceof', quad instanceof ImageBitmap, {} instanceof ImageBitmap,
                square instanceof ImageBitmap);

    // EXIF orientation 6: shown turned a quarter clockwise, then flipped when asked.
    const oriented = fs.readFileSync('oriented.jpg');
    quadrants('oriented jpeg', await createImageBitmap(blobOf(oriented)), [blue, red, white, green]);
    quadrants('oriented jpeg flipY', await createImageBitmap(blobOf(oriented), {imageOrientation: 'flipY'}),
              [white, green, blue, red]);

    // Limits.
    const dot = new ImageData(1, 1);
    await attempt('resize 16385x1', () => createImageBitmap(dot, {resizeWidth: 16385, resizeHeight: 1}));
    await attempt('resize 8193x8193',
                  () => createImageBitmap(dot, {resizeWidth: 8193, resizeHeight: 8193}));
    await attempt('crop 16385 wide', () => createImageBitmap(dot, 0, 0, 16385, 1));
    await attempt('crop far outside', () => createImageBitmap(dot, 2 ** 31, -(2 ** 31), -3, 2));

    // Closing.
    const closed = await createImageBitmap(dot);
    closed.close();
    console.log('closed', `${closed.width}x${closed.height}`);
    await attempt('closed source', () => createImageBitmap(closed));
    await attempt('a canvas with no context', () => createImageBitmap(new Velto.Canvas()));

    // Bytes that give no bitmap.
    const png = fs.readFileSync('quad.png');
    await attempt('image bomb', () => createImageBitmap(blobOf(fs.readFileSync('bomb.png'))));
    await attempt('half a PNG', () => createImageBitmap(blobOf(png.slice(0, png.length >> 1))));
    await attempt('half a JPEG', () => createImageBitmap(blobOf(oriented.slice(0, oriented.length >> 1))));
    await attempt('no picture', () => createImageBitmap(blobOf(fs.readFileSync('index.js'))));
    await attempt('empty Blob', () => createImageBitmap(new Blob([])));

    // The prelude's checks.
    const options = o => () => createImageBitmap(dot, o);
    for (const [label, action] of [
        ['()', () => createImageBitmap()],
        ['(dot, 0, 0)', () => createImageBitmap(dot, 0, 0)],
        ['(dot, 0, 0, 1)', () => createImageBitmap(dot, 0, 0, 1)],
        ['(dot, 0, 0, 0, 1)', () => createImageBitmap(dot, 0, 0, 0, 1)],
        ['(dot, 0, 0, 1, NaN)', () => createImageBitmap(dot, 0, 0, 1, NaN)],
        ['options 5', options(5)],
        ['options null', options(null)],
        ["imageOrientation 'up'", options({imageOrientation: 'up'})],
        ["premultiplyAlpha 'x'", options({premultiplyAlpha: 'x'})],
        ["colorSpaceConversion 'srgb'", options({colorSpaceConversion: 'srgb'})],
        ["resizeQuality 'best'", options({resizeQuality: 'best'})],
        ['resizeWidth -1', options({resizeWidth: -1})],
        ['resizeWidth Infinity', options({resizeWidth: Infinity})],
        ['resizeHeight 2^32', options({resizeHeight: 2 ** 32})],
        ['resizeWidth 0', options({resizeWidth: 0})],
        ['resizeHeight 0.5', options({resizeHeight: 0.5})],
        ['a plain object', () => createImageBitmap({})],
        ['null', () => createImageBitmap(null)],
    ])
        await attempt(label, action);
    try {
        new ImageBitmap();
    } catch (error) {
        console.log('new ImageBitmap()', describe(error));
    }
    const descriptor = Object.getOwnPropertyDescriptor(globalThis, 'createImageBitmap');
    console.log('global', descriptor.writable, descriptor.configurable, descriptor.enumerable,
                createImageBitmap.length);
})();
