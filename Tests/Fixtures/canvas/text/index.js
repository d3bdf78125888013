// The 2D context's text members through its script face, on a canvas that is never shown: the font and
// spacing settings as they read back, the metrics of the empty string on each baseline, how alignment
// moves the ink box, and 1em of tracking at 20 px against 20px.
const canvas = new Velto.Canvas();
canvas.width = 40;
canvas.height = 40;
const ctx = canvas.getContext('2d');

console.log('font', ctx.font);
for (const font of ['bold 20px Arial', 'bold', 12, 'italic 16px "Times New Roman", serif', '12px NoSuchFamily']) {
    ctx.font = font;
    console.log('font =', JSON.stringify(font), '->', ctx.font);
}

for (const name of ['letterSpacing', 'wordSpacing']) {
    console.log(name, ctx[name]);
    for (const value of ['2PX', '2', '0', '1e1px', '1e999px', '1.5 em', ' 1.5em\n', '-.5q', 3]) {
        ctx[name] = value;
        console.log(name, '=', JSON.stringify(value), '->', ctx[name]);
    }
}
ctx.letterSpacing = '0px';
ctx.wordSpacing = '0px';

const keys = ['width', 'actualBoundingBoxAscent', 'actualBoundingBoxDescent', 'actualBoundingBoxLeft',
              'actualBoundingBoxRight', 'fontBoundingBoxAscent', 'fontBoundingBoxDescent', 'hangingBaseline',
              'alphabeticBaseline', 'ideographicBaseline'];
ctx.font = '20px Arial';
const empty = ctx.measureText('');
console.log('TextMetrics', Object.prototype.toString.call(empty), keys.every((key) => key in empty));
empty.width = 99;
console.log('read-only width', empty.width);
for (const baseline of ['alphabetic', 'middle', 'top', 'hanging', 'bottom', 'ideographic']) {
    ctx.textBaseline = baseline;
    const m = ctx.measureText('');
    console.log('empty', baseline, keys.map((key) => m[key]).join(' '));
}
ctx.textBaseline = 'alphabetic';

const start = ctx.measureText('Hi');
for (const align of ['start', 'left', 'center', 'end', 'right']) {
    ctx.textAlign = align;
    const m = ctx.measureText('Hi');
    console.log('align', align, 'left - ink left', m.actualBoundingBoxLeft - start.actualBoundingBoxLeft,
                'ink right - right', start.actualBoundingBoxRight - m.actualBoundingBoxRight,
                'width', m.width === start.width);
}
ctx.textAlign = 'start';

ctx.letterSpacing = '20px';
const pixels = ctx.measureText('Hi').width;
ctx.letterSpacing = '1em';
const em = ctx.measureText('Hi').width;
ctx.letterSpacing = '1rem';
const rem = ctx.measureText('Hi').width;
console.log('1em tracks like 20px', em === pixels, rem === pixels, pixels - start.width);

console.log('measureText of a number', ctx.measureText(5).width, 'fillText answers', ctx.fillText('x', 1, 1),
            ctx.strokeText('x', 1, 1, 10));
