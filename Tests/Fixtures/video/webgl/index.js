// A paused clip (red, green, blue seconds) uploaded into a WebGL texture with texImage2D and read back
// through a framebuffer: nothing is uploaded before it has a frame, then each second's colour after a seek.
const canvas = new Velto.Canvas();
canvas.width = 4;
canvas.height = 4;
const gl = canvas.getContext('webgl');
const v = new Velto.Video({ src: 'clip.mp4' });
const texture = gl.createTexture();
gl.bindTexture(gl.TEXTURE_2D, texture);
gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.NEAREST);
const framebuffer = gl.createFramebuffer();
gl.bindFramebuffer(gl.FRAMEBUFFER, framebuffer);

function colour() {
    const pixel = new Uint8Array(4);
    gl.readPixels(80, 60, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, pixel);
    const [r, g, b] = pixel;
    // The clip's green is CSS green, 0,128,0.
    if (r > 100 && g < 60 && b < 60)
        return 'red';
    if (g > 100 && r < 60 && b < 60)
        return 'green';
    if (b > 100 && r < 60 && g < 60)
        return 'blue';
    return `other ${r},${g},${b}`;
}
function upload() {
    gl.bindTexture(gl.TEXTURE_2D, texture);
    gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, gl.RGBA, gl.UNSIGNED_BYTE, v);
    gl.framebufferTexture2D(gl.FRAMEBUFFER, gl.COLOR_ATTACHMENT0, gl.TEXTURE_2D, texture, 0);
}
// A new frame comes a moment after a seek.
function uploadUntil(wanted, done) {
    let tries = 0;
    const attempt = () => {
        upload();
        const seen = colour();
        if (seen === wanted || ++tries > 100)
            done(seen);
        else
            setTimeout(attempt, 20);
    };
    attempt();
}

upload();
console.log('before ready', v.readyState, gl.getError());
v.oncanplay = () => {
    v.oncanplay = null;
    uploadUntil('red', (seen) => {
        console.log('at 0', seen);
        v.seek(1.5);
        uploadUntil('green', (seen) => {
            console.log('at 1.5', seen);
            v.seek(2.5);
            uploadUntil('blue', (seen) => console.log('at 2.5', seen));
        });
    });
};
