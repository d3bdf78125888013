// WebGL 2 canvases shown in a window, one of them multisampled, whose script leaves on the default
// framebuffer what the engine's own reads and clears must not follow: a read buffer and a draw buffer of
// NONE, the rasterizer discarding, a scissor box, a bound PIXEL_PACK_BUFFER and an odd pack state. Every
// frame is still presented and the next one starts cleared, the canvas drawn into a 2D canvas shows its
// frame, and the script finds its state as it left it. Attaching to the drawing buffer or giving it
// storage is refused (INVALID_OPERATION, 1282), as the context presents and reads it itself.
const window = new Velto.Window({ style: { width: 140, height: 64 } });
const contexts = [false, true].map(antialias => {
    const canvas = new Velto.Canvas({ style: { width: 64, height: 64 } });
    window.appendChild(canvas);
    return { canvas, antialias, gl: canvas.getContext('webgl2', { antialias }) };
});
window.show();

function leaveHostileState(gl) {
    gl.readBuffer(gl.NONE);
    gl.drawBuffers([gl.NONE]);
    gl.enable(gl.RASTERIZER_DISCARD);
    gl.enable(gl.SCISSOR_TEST);
    gl.scissor(0, 0, 1, 1);
    gl.bindBuffer(gl.PIXEL_PACK_BUFFER, gl.createBuffer());
    gl.bufferData(gl.PIXEL_PACK_BUFFER, 4, gl.STREAM_READ);
    gl.pixelStorei(gl.PACK_ROW_LENGTH, 1000);
    gl.pixelStorei(gl.PACK_SKIP_ROWS, 50);
    gl.pixelStorei(gl.PACK_ALIGNMENT, 8);
}

function stateOf(gl) {
    return [gl.getParameter(gl.READ_BUFFER), gl.getParameter(gl.DRAW_BUFFER0), gl.isEnabled(gl.RASTERIZER_DISCARD),
            gl.getParameter(gl.PIXEL_PACK_BUFFER_BINDING) !== null, gl.getParameter(gl.PACK_ROW_LENGTH),
            gl.getParameter(gl.PACK_SKIP_ROWS), gl.getParameter(gl.PACK_ALIGNMENT)].join();
}

// What the drawing buffer holds, read with the script's state set aside and put back.
function drawingBufferPixel(gl) {
    const buffer = gl.getParameter(gl.PIXEL_PACK_BUFFER_BINDING);
    gl.readBuffer(gl.BACK);
    gl.bindBuffer(gl.PIXEL_PACK_BUFFER, null);
    gl.pixelStorei(gl.PACK_ROW_LENGTH, 0);
    gl.pixelStorei(gl.PACK_SKIP_ROWS, 0);
    const rgba = new Uint8Array(4);
    gl.readPixels(32, 32, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, rgba);
    gl.readBuffer(gl.NONE);
    gl.bindBuffer(gl.PIXEL_PACK_BUFFER, buffer);
    gl.pixelStorei(gl.PACK_ROW_LENGTH, 1000);
    gl.pixelStorei(gl.PACK_SKIP_ROWS, 50);
    return rgba.join();
}

function drawnInto2D(canvas) {
    const target = new Velto.Canvas({ style: { width: 64, height: 64 } });
    const context = target.getContext('2d');
    context.drawImage(canvas, 0, 0);
    return Array.from(context.getImageData(32, 32, 1, 1).data).join();
}

// Green is drawn, then blue becomes the clear colour that the frames after the present start from.
for (const { gl } of contexts) {
    gl.clearColor(0, 1, 0, 1);
    gl.clear(gl.COLOR_BUFFER_BIT);
    gl.clearColor(0, 0, 1, 1);
    leaveHostileState(gl);
}

const steps = [
    ({ canvas, gl }) => {
        console.log('presented', drawnInto2D(canvas), 'state', stateOf(gl));
        // A frame being drawn, which the 2D canvas then reads from the drawing buffer itself.
        gl.clear(gl.COLOR_BUFFER_BIT);
        console.log('being drawn', drawnInto2D(canvas), 'drawing buffer', drawingBufferPixel(gl));
        // The drawing buffer's own attachments and storage are not the script's to change.
        const texture = gl.createTexture();
        gl.bindTexture(gl.TEXTURE_2D, texture);
        gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, 2, 2, 0, gl.RGBA, gl.UNSIGNED_BYTE, null);
        gl.framebufferTexture2D(gl.FRAMEBUFFER, gl.COLOR_ATTACHMENT0, gl.TEXTURE_2D, texture, 0);
        const attached = gl.getError();
        gl.bindRenderbuffer(gl.RENDERBUFFER, null);
        gl.renderbufferStorage(gl.RENDERBUFFER, gl.DEPTH_COMPONENT16, 4, 4);
        console.log('attaching to the drawing buffer', attached, 'storage for it', gl.getError());
    },
    ({ gl }) => {
        console.log('next frame', drawingBufferPixel(gl), 'state', stateOf(gl), 'error', gl.getError());
    },
];

function run(step) {
    if (step === steps.length) {
        window.destroy();
        return;
    }
    for (const context of contexts) {
        console.log(context.antialias ? 'antialiased:' : 'single-sampled:');
        steps[step](context);
    }
    requestAnimationFrame(() => run(step + 1));
}
// The first frame is presented after the first animation frame's callbacks.
requestAnimationFrame(() => requestAnimationFrame(() => run(0)));
