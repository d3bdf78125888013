// A WebGL 2 scene through the script class: a vertex array, a uniform block, an immutable texture filled
// from a typed array, and two instances of a rectangle, the left half of the canvas and the right. The
// texture's two texels, magenta and yellow, are tinted by the block's (0, 1, 1, 1): blue on the left, green
// on the right.
const canvas = new Velto.Canvas({ style: { width: 16, height: 16 } });
canvas.width = 16;
canvas.height = 16;
const gl = canvas.getContext('webgl2');

const block = 'layout(std140) uniform Scene { vec4 tint; vec2 scale; };';
const program = gl.createProgram();
for (const [type, source] of [[gl.VERTEX_SHADER, `#version 300 es
        layout(location = 0) in vec2 position;
        ${block}
        out vec2 uv;
        void main() {
            float instance = float(gl_InstanceID);
            uv = vec2((instance + 0.5) / 2.0, 0.5);
            gl_Position = vec4((position * scale + vec2(instance * scale.x, 0.0)) * 2.0 - 1.0, 0, 1);
        }`], [gl.FRAGMENT_SHADER, `#version 300 es
        precision mediump float;
        ${block}
        uniform sampler2D picture;
        in vec2 uv;
        out vec4 colour;
        void main() { colour = texture(picture, uv) * tint; }`]]) {
    const shader = gl.createShader(type);
    gl.shaderSource(shader, source);
    gl.compileShader(shader);
    if (!gl.getShaderParameter(shader, gl.COMPILE_STATUS))
        console.log('shader', gl.getShaderInfoLog(shader));
    gl.attachShader(program, shader);
}
gl.linkProgram(program);
console.log('linked', gl.getProgramParameter(program, gl.LINK_STATUS));
gl.useProgram(program);

// The rectangle's two triangles, kept in a vertex array.
const vertexArray = gl.createVertexArray();
gl.bindVertexArray(vertexArray);
gl.bindBuffer(gl.ARRAY_BUFFER, gl.createBuffer());
gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([0, 0, 1, 0, 0, 1, 0, 1, 1, 0, 1, 1]), gl.STATIC_DRAW);
gl.vertexAttribPointer(0, 2, gl.FLOAT, false, 0, 0);
gl.enableVertexAttribArray(0);
gl.bindVertexArray(null);
const enabled = () => gl.getVertexAttrib(0, gl.VERTEX_ATTRIB_ARRAY_ENABLED);
console.log('vertex array', gl.isVertexArray(vertexArray), 'attribute 0 enabled outside it', enabled());

// The block from a buffer at binding 1.
const blockIndex = gl.getUniformBlockIndex(program, 'Scene');
gl.uniformBlockBinding(program, blockIndex, 1);
const uniforms = gl.createBuffer();
gl.bindBuffer(gl.UNIFORM_BUFFER, uniforms);
gl.bufferData(gl.UNIFORM_BUFFER, new Float32Array([0, 1, 1, 1, 0.5, 1, 0, 0]), gl.STATIC_DRAW);
gl.bindBufferBase(gl.UNIFORM_BUFFER, 1, uniforms);
console.log('block', blockIndex, gl.getActiveUniformBlockName(program, blockIndex),
            gl.getActiveUniformBlockParameter(program, blockIndex, gl.UNIFORM_BLOCK_DATA_SIZE),
            gl.getIndexedParameter(gl.UNIFORM_BUFFER_BINDING, 1) === uniforms);

// A 2 × 1 texture of immutable storage.
gl.bindTexture(gl.TEXTURE_2D, gl.createTexture());
gl.texStorage2D(gl.TEXTURE_2D, 1, gl.RGBA8, 2, 1);
gl.texSubImage2D(gl.TEXTURE_2D, 0, 0, 0, 2, 1, gl.RGBA, gl.UNSIGNED_BYTE,
                 new Uint8Array([255, 0, 255, 255, 255, 255, 0, 255]));
gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.NEAREST);
gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.NEAREST);
console.log('texture', gl.getTexParameter(gl.TEXTURE_2D, gl.TEXTURE_IMMUTABLE_FORMAT),
            gl.getTexParameter(gl.TEXTURE_2D, gl.TEXTURE_IMMUTABLE_LEVELS));

gl.clearColor(0, 0, 0, 1);
gl.clear(gl.COLOR_BUFFER_BIT);
gl.bindVertexArray(vertexArray);
console.log('inside it', enabled(), gl.getParameter(gl.VERTEX_ARRAY_BINDING) === vertexArray);
gl.drawArraysInstanced(gl.TRIANGLES, 0, 6, 2);

const pixels = new Uint8Array(16 * 16 * 4);
gl.readPixels(0, 0, 16, 16, gl.RGBA, gl.UNSIGNED_BYTE, pixels);
const at = (x, y) => Array.from(pixels.slice((y * 16 + x) * 4, (y * 16 + x) * 4 + 4)).join();
const counts = {};
for (let y = 0; y < 16; ++y) {
    for (let x = 0; x < 16; ++x) {
        const key = (x < 8 ? 'left ' : 'right ') + at(x, y);
        counts[key] = (counts[key] || 0) + 1;
    }
}
console.log('pixels', JSON.stringify(counts));
console.log('error', gl.getError());
