// Canvas images from the package: what a new one reads, a picture drawn and made a pattern, the same
// path again, two quick sources, "" cancelling, failures, an http address the widget may not reach,
// and synchronous local loads. Each step starts once the last one reported. wide.png is 48 by 32 in
// red, green, blue and white quadrants; square.png is 32 by 32; bomb.png announces 20000 by 10.
const CanvasImage = Velto.CanvasImage;
const canvas = new Velto.Canvas();
canvas.width = 48;
canvas.height = 32;
const ctx = canvas.getContext('2d');

function state(image) {
    return [JSON.stringify(image.src), image.width, image.height, image.complete].join(' ');
}
function pixels(label, points) {
    console.log(label, points.map(([x, y]) => `(${x},${y})=${ctx.getImageData(x, y, 1, 1).data.join(',')}`)
        .join(' '));
}
function listen(image, label, then) {
    image.onload = () => {
        console.log(label, 'load', state(image));
        then(image);
    };
    image.onerror = () => {
        console.log(label, 'error', state(image));
        then(image);
    };
}

const fresh = new CanvasImage();
console.log('new', state(fresh), fresh.nodeName, fresh.tagName, typeof fresh.offload, typeof fresh.offerror,
            fresh instanceof VeltoRuntime.CanvasImage);
fresh.nodeName = 'DIV';
console.log('nodeName stays', fresh.nodeName);

const steps = [
    (next) => {
        const image = new CanvasImage();
        listen(image, 'package picture', () => {
            ctx.drawImage(image, 0, 0);
            pixels('drawn', [[2, 2], [40, 2], [2, 30], [40, 30]]);
            ctx.clearRect(0, 0, 48, 32);
            ctx.fillStyle = ctx.createPattern(image, 'repeat');
            ctx.translate(24, 16);
            ctx.fillRect(-24, -16, 48, 32);
            ctx.resetTransform();
            pixels('pattern', [[2, 2], [40, 2], [2, 30], [40, 30]]);
            // The same path after it loaded reports again during the assignment.
            image.onload = () => console.log('same path', 'load', state(image));
            image.src = 'wide.png';
            console.log('same path assigned');
            next();
        });
        image.src = 'wide.png';
    },
    (next) => {
        const image = new CanvasImage();
        listen(image, 'two quick sources', next);
        image.src = 'wide.png';
        image.src = 'square.png';
    },
    (next) => {
        const cancelled = new CanvasImage();
        listen(cancelled, 'cancelled', next);
        cancelled.src = 'wide.png';
        cancelled.src = '';
        // The loader works in order: once this one reports, the cancelled load has come back too.
        const after = new CanvasImage();
        listen(after, 'after cancelling', () => {
            console.log('cancelled', state(cancelled));
            next();
        });
        after.src = 'square.png';
    },
    (next) => {
        const image = new CanvasImage();
        listen(image, 'not a string', next);
        image.src = 'square.png';
        image.src = 5;
        image.src = 'wide.png';
    },
    ...[['missing file', 'missing.png'], ['text named .png', 'text.png'], ['20000 by 10', 'bomb.png']].map(
        ([label, path]) => (next) => {
            const image = new CanvasImage();
            listen(image, label, next);
            image.src = path;
        }),
    (next) => {
        const image = new CanvasImage();
        listen(image, 'denied http', next);
        image.src = 'http://127.0.0.1:1/wide.png';
        console.log('denied http assigned');
    },
    (next) => {
        const image = new CanvasImage();
        listen(image, 'loadFromLocal', () => {});
        for (const args of [[], [''], [5]])
            image.loadFromLocal(...args);
        console.log('after bad paths', state(image));
        image.loadFromLocal('wide.png');
        console.log('loadFromLocal returned');
        image.loadFromLocal('text.png');
        image.loadFromLocal('bomb.png');
        next();
    },
];
function next() {
    const step = steps.shift();
    if (step)
        step(next);
}
next();
