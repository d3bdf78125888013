// regl, a WebGL library, on the context: a clear, a coloured triangle over the canvas's lower-left half,
// and regl.read() of the result. regl.js is copied beside this file by the test (see cmake/regl.env).
const createREGL = require('./regl.js');
const canvas = new Velto.Canvas({ style: { width: 16, height: 16 } });
canvas.width = 16;
canvas.height = 16;
const gl = canvas.getContext('webgl');
const regl = createREGL({ gl });

regl.clear({ color: [0, 0, 1, 1] });
const triangle = regl({
    frag: 'precision mediump float; uniform vec4 color; void main() { gl_FragColor = color; }',
    vert: 'attribute vec2 position; void main() { gl_Position = vec4(position, 0, 1); }',
    attributes: { position: [[-1, -1], [1, -1], [-1, 1]] },
    uniforms: { color: [1, 0, 0, 1] },
    count: 3,
});
triangle();
const pixels = regl.read();
const at = (x, y) => Array.from(pixels.slice((y * 16 + x) * 4, (y * 16 + x) * 4 + 4)).join();
console.log('read', pixels.length, 'lower left', at(1, 1), 'upper right', at(14, 14));
console.log('error', gl.getError());
regl.destroy();
