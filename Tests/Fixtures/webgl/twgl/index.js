// twgl.js, a WebGL helper library, on a WebGL 2 context: the scene of the scene2 package made with its
// helpers (program info, a vertex array info, a texture, a uniform block) and read back. twgl.js is copied
// beside this file by the test (see cmake/twgl.env).
// twgl tells textures, buffers and the like apart only where their classes are globals, as in a browser;
// Velto has no such globals, so the script stands them in, answering instanceof by the objects' tags.
for (const name of ['WebGLBuffer', 'WebGLRenderbuffer', 'WebGLSampler', 'WebGLShader', 'WebGLTexture']) {
    globalThis[name] = function () { throw new TypeError('Illegal constructor'); };
    Object.defineProperty(globalThis[name], Symbol.hasInstance,
                          { value: value => Object.prototype.toString.call(value) === `[object ${name}]` });
}
const twgl = require('./twgl.js');
const canvas = new Velto.Canvas({ style: { width: 16, height: 16 } });
canvas.width = 16;
canvas.height = 16;
const gl = canvas.getContext('webgl2');
console.log('WebGL 2', twgl.isWebGL2(gl));

const block = 'layout(std140) uniform Scene { vec4 tint; vec2 scale; };';
const programInfo = twgl.createProgramInfo(gl, [`#version 300 es
    layout(location = 0) in vec2 position;
    ${block}
    out vec2 uv;
    void main() {
        float instance = float(gl_InstanceID);
        uv = vec2((instance + 0.5) / 2.0, 0.5);
        gl_Position = vec4((position * scale + vec2(instance * scale.x, 0.0)) * 2.0 - 1.0, 0, 1);
    }`, `#version 300 es
    precision mediump float;
    ${block}
    uniform sampler2D picture;
    in vec2 uv;
    out vec4 colour;
    void main() { colour = texture(picture, uv) * tint; }`], { errorCallback: message => console.log(message) });
const bufferInfo = twgl.createBufferInfoFromArrays(gl, {
    position: { numComponents: 2, data: [0, 0, 1, 0, 0, 1, 0, 1, 1, 0, 1, 1] },
});
const vertexArrayInfo = twgl.createVertexArrayInfo(gl, programInfo, bufferInfo);
const texture = twgl.createTexture(gl, {
    width: 2, height: 1, min: gl.NEAREST, mag: gl.NEAREST,
    src: new Uint8Array([255, 0, 255, 255, 255, 255, 0, 255]),
});
const blockInfo = twgl.createUniformBlockInfo(gl, programInfo, 'Scene');
twgl.setBlockUniforms(blockInfo, { tint: [0, 1, 1, 1], scale: [0.5, 1] });
console.log('block', blockInfo.name, blockInfo.size);

gl.clearColor(0, 0, 0, 1);
gl.clear(gl.COLOR_BUFFER_BIT);
gl.useProgram(programInfo.program);
twgl.setBuffersAndAttributes(gl, programInfo, vertexArrayInfo);
twgl.setUniformBlock(gl, programInfo, blockInfo);
twgl.setUniforms(programInfo, { picture: texture });
twgl.drawBufferInfo(gl, vertexArrayInfo, gl.TRIANGLES, 6, 0, 2);

const pixels = new Uint8Array(16 * 16 * 4);
gl.readPixels(0, 0, 16, 16, gl.RGBA, gl.UNSIGNED_BYTE, pixels);
const counts = {};
for (let y = 0; y < 16; ++y) {
    for (let x = 0; x < 16; ++x) {
        const offset = (y * 16 + x) * 4;
        const key = (x < 8 ? 'left ' : 'right ') + Array.from(pixels.slice(offset, offset + 4)).join();
        counts[key] = (counts[key] || 0) + 1;
    }
}
console.log('pixels', JSON.stringify(counts));
console.log('error', gl.getError());
