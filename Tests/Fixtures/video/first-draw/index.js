// A clip of pixels twice as wide as high (80 × 60 coded, 160 × 60 shown; red on the left half, blue on the
// right) drawn into a 2D canvas once, with nothing drawn before: in a shown window as soon as it has data,
// out of one after half a second, and taken out of its window and left for 3.5 s. Each first draw shows
// the picture, at the presentation size, and so do a pattern and an image bitmap of it.
const canvas = new Velto.Canvas();
canvas.width = 200;
canvas.height = 60;
const ctx = canvas.getContext('2d');

function colourAt(x, y) {
    const [r, g, b, a] = ctx.getImageData(x, y, 1, 1).data;
    if (a < 128)
        return 'none';
    if (r > 100 && g < 60 && b < 60)
        return 'red';
    if (b > 100 && r < 60 && g < 60)
        return 'blue';
    return `other ${r},${g},${b}`;
}
// Left half, right half, and beyond the picture.
function row() {
    return [colourAt(20, 30), colourAt(120, 30), colourAt(180, 30)].join(' ');
}
function drawOnce(label, v) {
    ctx.clearRect(0, 0, 200, 60);
    ctx.drawImage(v, 0, 0);
    console.log(label, v.readyState, v.videoWidth, v.videoHeight, row());
}

function shownAtLoadedData(next) {
    const window = new Velto.Window({ style: { width: 200, height: 100 } });
    const v = new Velto.Video({ src: 'clip.mp4', style: { width: 160, height: 60 } });
    window.appendChild(v);
    v.onloadeddata = () => {
        drawOnce('shown, at loadeddata', v);
        createImageBitmap(v)
            .then((bitmap) => {
                ctx.clearRect(0, 0, 200, 60);
                ctx.drawImage(bitmap, 0, 0);
                console.log('bitmap', bitmap.width, bitmap.height, row());
            }, (error) => console.log('bitmap failed', String(error)))
            .then(() => {
                window.close();
                next();
            });
    };
}

function unshownAfterHalfASecond(next) {
    const v = new Velto.Video({ src: 'clip.mp4' });
    v.oncanplay = () => setTimeout(() => {
        drawOnce('unshown, 0.5 s after canplay', v);
        ctx.clearRect(0, 0, 200, 60);
        ctx.fillStyle = ctx.createPattern(v, 'no-repeat');
        ctx.fillRect(0, 0, 200, 60);
        console.log('pattern', row());
        next();
    }, 500);
}

function takenOutAndIdle() {
    const window = new Velto.Window({ style: { width: 200, height: 100 } });
    const v = new Velto.Video({ src: 'clip.mp4', style: { width: 160, height: 60 } });
    window.appendChild(v);
    v.oncanplay = () => setTimeout(() => {
        window.removeChild(v);
        window.close();
        setTimeout(() => drawOnce('taken out of its window, 3.5 s later', v), 3500);
    }, 100);
}

shownAtLoadedData(() => unshownAfterHalfASecond(takenOutAndIdle));
