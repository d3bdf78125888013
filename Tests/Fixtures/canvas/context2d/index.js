// The 2D context through its script face, on a canvas that is never shown: how it reads numbers, its
// argument counts, transforms, images, hit tests, properties and fill forms. Each line prints pixels
// read back, answers or the error thrown.
const canvas = new Velto.Canvas();
canvas.width = 24;
canvas.height = 24;
const ctx = canvas.getContext('2d');

function pixel(x, y) {
    return Array.from(ctx.getImageData(x, y, 1, 1).data).join(',');
}
function pixels(label, points) {
    console.log(label, points.map(([x, y]) => `(${x},${y})=${pixel(x, y)}`).join(' '));
}
function clear() {
    ctx.resetTransform();
    ctx.clearRect(0, 0, 24, 24);
    ctx.beginPath();
}
function transform() {
    const m = ctx.getTransform();
    return [m.a, m.b, m.c, m.d, m.e, m.f].join(',');
}
function attempt(label, action) {
    try {
        const result = action();
        console.log(label, 'ok', result === undefined ? 'undefined' : typeof result);
    } catch (error) {
        console.log(label, error.name, '|', error.message);
    }
}

// Numbers: a number as it is, true as 1, anything else 0; no valueOf runs.
ctx.fillStyle = '#f00';
for (const [label, x] of [['"10"', '10'], ['true', true], ['null', null], ['{}', {}],
                          ['valueOf', { valueOf() { console.log('valueOf ran'); return 10; } }]]) {
    clear();
    ctx.fillRect(x, 0, 5, 5);
    pixels('fillRect x ' + label, [[0, 2], [1, 2], [10, 2]]);
}

// One argument short of each member's minimum: nothing happens and the answer is undefined.
clear();
const image = ctx.createImageData(2, 2);
ctx.translate(1, 1);
for (const [name, args] of [['rotate', []], ['translate', [5]], ['scale', [2]], ['transform', [1, 0, 0, 1, 5]],
                            ['fillRect', [0, 0, 5]], ['strokeRect', [0, 0, 5]], ['clearRect', [0, 0, 5]],
                            ['getImageData', [0, 0, 1]], ['createImageData', [1]],
                            ['createImageData', [image]], ['putImageData', [image, 0]],
                            ['createLinearGradient', [0, 0, 1]], ['createRadialGradient', [0, 0, 1, 0, 0]],
                            ['createConicGradient', [0, 0]], ['createPattern', []], ['drawImage', [image, 0]],
                            ['setLineDash', []]])
    attempt(`${name}(${args.length})`, () => ctx[name](...args));
console.log('after short calls', transform(), pixel(3, 3), JSON.stringify(ctx.getLineDash()));

// Transforms: ignored unless every value is finite as a float.
ctx.translate(NaN, 0);
ctx.scale(Infinity, 1);
ctx.rotate(1e39);
ctx.transform(1, 0, 0, 1, NaN, 0);
console.log('non-finite', transform());
ctx.setTransform(2, 0, 0, 2, 1, 1);
ctx.setTransform(1, 2, 3);
console.log('setTransform(3 args)', transform());
ctx.setTransform();
console.log('setTransform()', transform());
ctx.setTransform(2, 0, 0, 2, 1, 1);
ctx.setTransform(null);
console.log('setTransform(null)', transform());
ctx.setTransform({ a: 2, d: 3, m41: 7 });
console.log('setTransform({a, d, m41})', transform());
attempt('setTransform(5)', () => ctx.setTransform(5));
attempt('setTransform({e: 1, m41: 2})', () => ctx.setTransform({ e: 1, m41: 2 }));
console.log('after throws', transform());
console.log('keys', Object.keys(ctx.getTransform()).join(','));
ctx.resetTransform();
const identity = ctx.getTransform();
console.log('reset', identity.m33, identity.m44, identity.is2D, identity.isIdentity, identity !== ctx.getTransform());

// drawImage of a 2 × 2 ImageData, unsmoothed: red, green / blue, white.
const quad = new ImageData(new Uint8ClampedArray([255, 0, 0, 255, 0, 255, 0, 255,
                                                  0, 0, 255, 255, 255, 255, 255, 255]), 2);
ctx.imageSmoothingEnabled = false;
clear();
ctx.drawImage(quad, 4, 4);
pixels('drawImage 3', [[4, 4], [5, 4], [4, 5], [5, 5], [6, 6]]);
clear();
ctx.drawImage(quad, 10, 10, 4, 4);
pixels('drawImage 5', [[10, 10], [13, 10], [10, 13], [13, 13], [14, 14]]);
for (const extra of [[], [99]]) {
    clear();
    ctx.drawImage(quad, 1, 0, 1, 1, 0, 20, 2, 2, ...extra);
    pixels(`drawImage ${9 + extra.length}`, [[0, 20], [1, 21], [2, 20]]);
}
// Absurd source numbers are still numbers: corners held to 16 bits, sides their low 16 bits (-1 and 0),
// which leave no part of the image to draw.
clear();
ctx.drawImage(quad, -1e9, 1e300, 1e300, NaN, 0, 0, 2, 2);
pixels('drawImage absurd source', [[0, 0], [1, 1]]);
// What a script writes into an ImageData's data is what draws.
const written = ctx.createImageData(1, 1);
written.data.set([0, 128, 255, 255]);
clear();
ctx.drawImage(written, 20, 20);
pixels('drawImage written data', [[20, 20]]);
clear();
ctx.drawImage(quad, 0, 0, 4);
ctx.drawImage(quad, 0, 0, 4, 4, 0, 0);
pixels('drawImage 4 and 7', [[0, 0], [1, 1]]);
for (const [label, value] of [['{}', {}], ['5', 5], ['"image"', 'image'], ['null', null], ['undefined', undefined]]) {
    console.log('drawImage', label);
    ctx.drawImage(value, 0, 0);
}
for (const [label, value] of [['{}', {}], ['5', 5], ['"image"', 'image'], ['null', null], ['undefined', undefined]]) {
    console.log('createPattern', label, ctx.createPattern(value, 'repeat'));
}
console.log('createPattern of an ImageData', Object.prototype.toString.call(ctx.createPattern(quad)));

// Hit tests: two numbers without a path, three with one.
const square = new Path2D();
square.rect(0, 0, 10, 10);
attempt('isPointInPath(5)', () => ctx.isPointInPath(5));
attempt('isPointInStroke(5)', () => ctx.isPointInStroke(5));
attempt('isPointInPath(path, 5)', () => ctx.isPointInPath(square, 5));
attempt('isPointInStroke(path, 5)', () => ctx.isPointInStroke(square, 5));
console.log('isPointInPath(path, 5, 5)', ctx.isPointInPath(square, 5, 5), ctx.isPointInPath(square, 15, 5));
console.log('isPointInStroke(path, 0, 5)', ctx.isPointInStroke(square, 0, 5), ctx.isPointInStroke(square, 5, 5));
console.log('isPointInPath(5, 5) with no path', ctx.isPointInPath(5, 5));

// Properties.
ctx.lineWidth = -3;
ctx.globalAlpha = 0.3;
ctx.miterLimit = true;
ctx.shadowColor = '#00f8';
ctx.lineDashOffset = NaN;
console.log('lineWidth', ctx.lineWidth, 'globalAlpha', ctx.globalAlpha, 'miterLimit', ctx.miterLimit);
console.log('shadowColor', ctx.shadowColor, 'lineDashOffset', ctx.lineDashOffset);
ctx.shadowColor = 'blue';
console.log('shadowColor', ctx.shadowColor);
ctx.imageSmoothingEnabled = 0;
const smoothingOff = ctx.imageSmoothingEnabled;
ctx.imageSmoothingEnabled = 'yes';
console.log('imageSmoothingEnabled', smoothingOff, ctx.imageSmoothingEnabled);
ctx.lineCap = 'round';
ctx.lineJoin = 'nothing';
console.log('lineCap', ctx.lineCap, 'lineJoin', ctx.lineJoin, 'fillStyle', ctx.fillStyle);

// A hard shadow, offset by the setters.
clear();
ctx.globalAlpha = 1;
ctx.shadowColor = '#00f';
ctx.shadowOffsetX = 4;
ctx.shadowOffsetY = 0.5;
ctx.fillRect(0, 0, 4, 4);
console.log('shadow offsets', ctx.shadowOffsetX, ctx.shadowOffsetY, ctx.shadowBlur);
pixels('shadow', [[1, 1], [5, 1], [9, 1]]);
ctx.shadowOffsetX = 0;
ctx.shadowOffsetY = 0;

// Fill forms on a square with a hole wound the same way: even-odd leaves the hole, non-zero fills it.
ctx.globalAlpha = 1;
ctx.lineWidth = 2;
ctx.shadowColor = 'transparent';
const holed = new Path2D();
holed.rect(2, 2, 12, 12);
holed.rect(6, 6, 4, 4);
function currentHoled() {
    ctx.beginPath();
    ctx.rect(2, 2, 12, 12);
    ctx.rect(6, 6, 4, 4);
}
for (const [label, draw] of [['fill("evenodd")', () => { currentHoled(); ctx.fill('evenodd'); }],
                             ['fill(path, "evenodd")', () => ctx.fill(holed, 'evenodd')],
                             ['fill(42)', () => { currentHoled(); ctx.fill(42); }],
                             ['stroke(path)', () => ctx.stroke(holed)]]) {
    clear();
    draw();
    pixels(label, [[3, 3], [8, 8], [2, 8]]);
}

// The class.
console.log('canvas', ctx.canvas === canvas);
console.log('tag', Object.prototype.toString.call(ctx));
attempt('fillRect on another object', () => ctx.fillRect.call({}, 0, 0, 1, 1));
