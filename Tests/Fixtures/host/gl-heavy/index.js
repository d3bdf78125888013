// Shows a 1024 × 768 WebGL canvas and draws it once with a shader whose loop runs as long as the driver
// lets it on every pixel: minutes of rasterising. Says "queued" once the draw is on its way, "done" once
// a pixel of it could be read.
const window = new Velto.Window({ type: 'widget', style: { left: 0, top: 0, width: 1024, height: 768 } });
const canvas = new Velto.Canvas({ style: { width: 1024, height: 768 } });
window.appendChild(canvas);
window.show();
const gl = canvas.getContext('webgl');
const program = gl.createProgram();
for (const [type, source] of [
    [gl.VERTEX_SHADER, 'attribute vec2 p; void main() { gl_Position = vec4(p, 0.0, 1.0); }'],
    [gl.FRAGMENT_SHADER, `precision highp float;
        uniform float turns;
        void main() {
            float v = gl_FragCoord.x;
            for (float i = 0.0; i < 1e9; i += 1.0) {
                if (i >= turns) break;
                v = sin(v * 1.01 + gl_FragCoord.y);
            }
            gl_FragColor = vec4(v, 0.5, 0.5, 1.0);
        }`]]) {
    const shader = gl.createShader(type);
    gl.shaderSource(shader, source);
    gl.compileShader(shader);
    gl.attachShader(program, shader);
}
gl.linkProgram(program);
gl.useProgram(program);
gl.uniform1f(gl.getUniformLocation(program, 'turns'), 1e9);
gl.bindBuffer(gl.ARRAY_BUFFER, gl.createBuffer());
gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([-1, -1, 3, -1, -1, 3]), gl.STATIC_DRAW);
gl.vertexAttribPointer(0, 2, gl.FLOAT, false, 0, 0);
gl.enableVertexAttribArray(0);
gl.drawArrays(gl.TRIANGLES, 0, 3);
gl.flush();
console.log('queued');
requestAnimationFrame(() => {
    gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, new Uint8Array(4));
    console.log('done');
});
