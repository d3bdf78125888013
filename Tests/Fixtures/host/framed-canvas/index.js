// Draws a 2D canvas in a window every animation frame for as long as it runs; says "framed" after the
// first frame.
const window = new Velto.Window({ type: 'widget', style: { left: 0, top: 0, width: 64, height: 64 } });
const canvas = new Velto.Canvas({ style: { width: 64, height: 64 } });
window.appendChild(canvas);
window.show();
const context = canvas.getContext('2d');
let frames = 0;
function frame() {
    context.fillStyle = frames % 2 ? 'red' : 'blue';
    context.fillRect(0, 0, 64, 64);
    if (++frames === 1)
        console.log('framed');
    requestAnimationFrame(frame);
}
requestAnimationFrame(frame);
