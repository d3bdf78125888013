// A textured triangle drawn through the script: a 16 × 16 canvas, the triangle (-1, -1), (1, -1), (-1, 1)
// sampling a 2 × 2 texture (red, green / blue, white) with NEAREST and CLAMP_TO_EDGE set after the
// upload. Off the diagonal x + y = 15 it covers 64 red, 28 green and 28 blue pixels; 120 stay clear.
const canvas = new Velto.Canvas({ style: { width: 16, height: 16 } });
canvas.width = 16;
canvas.height = 16;
const gl = canvas.getContext('webgl');

function shader(type, source) {
    const shader = gl.createShader(type);
    gl.shaderSource(shader, source);
    gl.compileShader(shader);
    return shader;
}
const program = gl.createProgram();
gl.attachShader(program, shader(gl.VERTEX_SHADER, `
    attribute vec2 position;
    varying vec2 uv;
    void main() { uv = (position + 1.0) * 0.5; gl_Position = vec4(position, 0.0, 1.0); }`));
gl.attachShader(program, shader(gl.FRAGMENT_SHADER, `
    precision mediump float;
    varying vec2 uv;
    uniform sampler2D picture;
    void main() { gl_FragColor = texture2D(picture, uv); }`));
gl.linkProgram(program);
console.log('linked', gl.getProgramParameter(program, gl.LINK_STATUS));
gl.useProgram(program);
gl.bindBuffer(gl.ARRAY_BUFFER, gl.createBuffer());
gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([-1, -1, 1, -1, -1, 1]), gl.STATIC_DRAW);
const position = gl.getAttribLocation(program, 'position');
gl.vertexAttribPointer(position, 2, gl.FLOAT, false, 0, 0);
gl.enableVertexAttribArray(position);
gl.bindTexture(gl.TEXTURE_2D, gl.createTexture());
gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, 2, 2, 0, gl.RGBA, gl.UNSIGNED_BYTE,
              new Uint8Array([255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255]));
gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.NEAREST);
gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.NEAREST);
gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_S, gl.CLAMP_TO_EDGE);
gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_T, gl.CLAMP_TO_EDGE);
gl.uniform1i(gl.getUniformLocation(program, 'picture'), 0);
gl.clear(gl.COLOR_BUFFER_BIT);
gl.drawArrays(gl.TRIANGLES, 0, 3);

const pixels = new Uint8Array(16 * 16 * 4);
gl.readPixels(0, 0, 16, 16, gl.RGBA, gl.UNSIGNED_BYTE, pixels);
const counts = {};
for (let y = 0; y < 16; ++y) {
    for (let x = 0; x < 16; ++x) {
        if (x + y === 15)
            continue;
        const colour = pixels.slice((y * 16 + x) * 4, (y * 16 + x) * 4 + 4).join();
        counts[colour] = (counts[colour] || 0) + 1;
    }
}
for (const colour of Object.keys(counts).sort())
    console.log(colour, counts[colour]);
console.log('error', gl.getError());
