// A WebGL canvas drawn into a 2D canvas shows upright: its upper half red, its lower half green, both
// while its frame is being drawn and once that frame was presented.
const window = new Velto.Window({ style: { width: 64, height: 32 } });
const canvas = new Velto.Canvas({ style: { width: 4, height: 4 } });
window.appendChild(canvas);
const gl = canvas.getContext('webgl');
gl.clearColor(0, 1, 0, 1);
gl.clear(gl.COLOR_BUFFER_BIT);
gl.enable(gl.SCISSOR_TEST);
gl.scissor(0, 2, 4, 2);
gl.clearColor(1, 0, 0, 1);
gl.clear(gl.COLOR_BUFFER_BIT);

function drawnInto2D(label) {
    const target = new Velto.Canvas({ style: { width: 4, height: 4 } });
    const context = target.getContext('2d');
    context.drawImage(canvas, 0, 0);
    const rows = [];
    for (let y = 0; y < 4; ++y)
        rows.push(Array.from(context.getImageData(0, y, 1, 1).data).join());
    console.log(label, rows.join(' | '));
}

drawnInto2D('being drawn');
// The first frame is presented after the first animation frame's callbacks.
requestAnimationFrame(() => requestAnimationFrame(() => {
    const bottom = new Uint8Array(4);
    gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, bottom);
    console.log('drawing buffer cleared red after the present', bottom.join());
    drawnInto2D('presented');
}));
