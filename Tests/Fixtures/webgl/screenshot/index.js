// Four blue widget windows 120 × 40, one above the other from y 100 every 50 points, each with a 40 × 20
// WebGL canvas at 10,10: cleared red; a green triangle over its lower-left half on a transparent canvas;
// cleared to transparent black without alpha (opaque black); cleared red with antialias.
function canvasInWindow(top, options) {
    const window = new Velto.Window({
        type: 'widget',
        style: { left: 100, top, width: 120, height: 40, backgroundColor: '#0000ff' },
    });
    const canvas = new Velto.Canvas({ style: { position: 'absolute', left: 10, top: 10, width: 40, height: 20 } });
    window.appendChild(canvas);
    window.show();
    return canvas.getContext('webgl', options);
}

function clear(gl, red, alpha) {
    gl.clearColor(red, 0, 0, alpha);
    gl.clear(gl.COLOR_BUFFER_BIT);
}

clear(canvasInWindow(100), 1, 1);

const gl = canvasInWindow(150);
const program = gl.createProgram();
for (const [type, source] of [[gl.VERTEX_SHADER, 'attribute vec2 p; void main() { gl_Position = vec4(p, 0.0, 1.0); }'],
                              [gl.FRAGMENT_SHADER, 'void main() { gl_FragColor = vec4(0.0, 1.0, 0.0, 1.0); }']]) {
    const shader = gl.createShader(type);
    gl.shaderSource(shader, source);
    gl.compileShader(shader);
    gl.attachShader(program, shader);
}
gl.linkProgram(program);
gl.useProgram(program);
gl.bindBuffer(gl.ARRAY_BUFFER, gl.createBuffer());
gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([-1, -1, 1, -1, -1, 1]), gl.STATIC_DRAW);
gl.vertexAttribPointer(0, 2, gl.FLOAT, false, 0, 0);
gl.enableVertexAttribArray(0);
gl.drawArrays(gl.TRIANGLES, 0, 3);

clear(canvasInWindow(200, { alpha: false }), 0, 0);
clear(canvasInWindow(250, { antialias: true }), 1, 1);
