// Each animation frame starts from a cleared drawing buffer once the last one was presented: transparent
// by default, the script's clear colour once it set one, over the whole buffer even with a scissor box.
const window = new Velto.Window({ style: { width: 64, height: 32 } });
const canvas = new Velto.Canvas({ style: { width: 64, height: 32 } });
window.appendChild(canvas);
const gl = canvas.getContext('webgl');

function pixel(x, y) {
    const rgba = new Uint8Array(4);
    gl.readPixels(x, y, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, rgba);
    return rgba.join();
}

const steps = [
    () => {
        // Something drawn, green: presented after this frame.
        gl.clearColor(0, 1, 0, 1);
        gl.clear(gl.COLOR_BUFFER_BIT);
        gl.clearColor(0, 0, 0, 0);
        console.log('drawn', pixel(0, 0));
    },
    () => {
        console.log('next frame, default clear colour', pixel(0, 0), pixel(63, 31));
        gl.clearColor(1, 0, 0, 1);
        gl.clear(gl.COLOR_BUFFER_BIT);
        gl.clearColor(1, 0, 0, 1);
        // Only the lower-left corner is drawn green: the scissor box stays set.
        gl.enable(gl.SCISSOR_TEST);
        gl.scissor(0, 0, 4, 4);
        gl.clearColor(0, 1, 0, 1);
        gl.clear(gl.COLOR_BUFFER_BIT);
        gl.clearColor(1, 0, 0, 1);
        console.log('scissored', pixel(0, 0), pixel(63, 31));
    },
    () => {
        console.log('next frame, red clear colour', pixel(0, 0), pixel(63, 31),
                    'scissor still on', gl.isEnabled(gl.SCISSOR_TEST), JSON.stringify(Array.from(gl.getParameter(gl.SCISSOR_BOX))));
        console.log('error', gl.getError());
    },
];
function next() {
    steps.shift()();
    if (steps.length)
        requestAnimationFrame(next);
}
requestAnimationFrame(next);
