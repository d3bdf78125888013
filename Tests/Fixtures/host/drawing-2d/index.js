// Shows a 2D canvas, draws it and reads a pixel of it back every frame, 10 frames, saying "drawn N" after
// each.
const window = new Velto.Window({ type: 'widget', style: { left: 0, top: 0, width: 32, height: 32 } });
const canvas = new Velto.Canvas({ style: { width: 32, height: 32 } });
window.appendChild(canvas);
window.show();
const context = canvas.getContext('2d');
let frames = 0;
function frame() {
    context.fillStyle = frames % 2 ? 'red' : 'blue';
    context.fillRect(0, 0, 32, 32);
    context.getImageData(0, 0, 1, 1);
    console.log('drawn', ++frames);
    if (frames < 10)
        requestAnimationFrame(frame);
}
requestAnimationFrame(frame);
