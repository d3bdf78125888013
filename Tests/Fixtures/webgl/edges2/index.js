// WebGL 2's own argument rules, a case a line: uploads by their argument count, compressed data, uniforms,
// syncs and buffer ranges. Warnings show above the case that wrote them.
const gl = new Velto.Canvas({ style: { width: 8, height: 8 } }).getContext('webgl2');
const gl1 = new Velto.Canvas({ style: { width: 8, height: 8 } }).getContext('webgl');
const hostile = { valueOf() { throw new Error('valueOf ran'); } };
const ETC2_RGB8 = 0x9274;

function makeProgram(context, vertex, fragment) {
    const program = context.createProgram();
    for (const [type, source] of [[context.VERTEX_SHADER, vertex], [context.FRAGMENT_SHADER, fragment]]) {
        const shader = context.createShader(type);
        context.shaderSource(shader, source);
        context.compileShader(shader);
        context.attachShader(program, shader);
    }
    context.linkProgram(program);
    context.useProgram(program);
    return program;
}
const program = makeProgram(gl, `#version 300 es
    uniform mat2 m;
    uniform uvec2 u;
    void main() { gl_Position = vec4(m[0] + m[1] + vec2(u), 0, 1); }`, `#version 300 es
    precision mediump float;
    out vec4 colour;
    void main() { colour = vec4(1); }`);
const program1 = makeProgram(gl1, 'uniform mat2 m; void main() { gl_Position = vec4(m[0] + m[1], 0, 1); }',
                             'void main() { gl_FragColor = vec4(1); }');

// A new texture bound to TEXTURE_2D.
function newTexture() {
    const texture = gl.createTexture();
    gl.bindTexture(gl.TEXTURE_2D, texture);
    return texture;
}
// The RGBA bytes of level 0 of a 2D texture, read through a framebuffer.
function textureBytes(texture, width, height) {
    const framebuffer = gl.createFramebuffer();
    gl.bindFramebuffer(gl.FRAMEBUFFER, framebuffer);
    gl.framebufferTexture2D(gl.FRAMEBUFFER, gl.COLOR_ATTACHMENT0, gl.TEXTURE_2D, texture, 0);
    const bytes = new Uint8Array(width * height * 4);
    gl.readPixels(0, 0, width, height, gl.RGBA, gl.UNSIGNED_BYTE, bytes);
    gl.bindFramebuffer(gl.FRAMEBUFFER, null);
    gl.deleteFramebuffer(framebuffer);
    return bytes.join();
}
const image = new Velto.Canvas().getContext('2d').createImageData(2, 1);
image.data.set([255, 0, 0, 255, 0, 0, 255, 255]);
const buffer = gl.createBuffer();
const floats = new Float32Array([1, 2, 3, 4]);

const cases = [
    ['texImage2D(6), a 2 × 1 ImageData', () => {
        const texture = newTexture();
        gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, gl.RGBA, gl.UNSIGNED_BYTE, image);
        return [gl.getError(), textureBytes(texture, 2, 1)];
    }],
    ['texImage2D(7), the seventh unread', () => {
        const texture = newTexture();
        gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, gl.RGBA, gl.UNSIGNED_BYTE, image, hostile);
        return [gl.getError(), textureBytes(texture, 2, 1)];
    }],
    ['texImage2D(8), 1 × 1 without a source', () => {
        const texture = newTexture();
        gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, 1, 1, 0, gl.RGBA, gl.UNSIGNED_BYTE);
        return [gl.getError(), textureBytes(texture, 1, 1)];
    }],
    ['texImage3D(9), no source', () => {
        gl.bindTexture(gl.TEXTURE_3D, gl.createTexture());
        gl.texImage3D(gl.TEXTURE_3D, 0, gl.RGBA8, 1, 1, 1, 0, gl.RGBA, gl.UNSIGNED_BYTE);
        return [gl.getError()];
    }],
    ['compressedTexImage2D, a size and no offset', () => {
        newTexture();
        gl.compressedTexImage2D(gl.TEXTURE_2D, 0, ETC2_RGB8, 4, 4, 0, 8);
        return [gl.getError()];
    }],
    ['compressedTexImage2D, an offset and no unpack buffer, twice', () => {
        newTexture();
        gl.compressedTexImage2D(gl.TEXTURE_2D, 0, ETC2_RGB8, 4, 4, 0, 8, 0);
        gl.compressedTexSubImage2D(gl.TEXTURE_2D, 0, 0, 0, 4, 4, ETC2_RGB8, 8, 0);
        return [gl.getError()];
    }],
    ['compressedTexImage2D, offsets 8, 9 and -8 into a 16-byte unpack buffer', () => {
        newTexture();
        const unpack = gl.createBuffer();
        gl.bindBuffer(gl.PIXEL_UNPACK_BUFFER, unpack);
        gl.bufferData(gl.PIXEL_UNPACK_BUFFER, 16, gl.STATIC_DRAW);
        const errors = [8, 9, -8].map(offset => {
            gl.compressedTexImage2D(gl.TEXTURE_2D, 0, ETC2_RGB8, 4, 4, 0, 8, offset);
            return gl.getError();
        });
        gl.bindBuffer(gl.PIXEL_UNPACK_BUFFER, null);
        return errors;
    }],
    ['compressedTexImage2D, Uint16Array(8) from 2, 4 long', () => {
        newTexture();
        const view = new Uint16Array(8);
        gl.compressedTexImage2D(gl.TEXTURE_2D, 0, ETC2_RGB8, 4, 4, 0, view, 2, 4);
        const part = gl.getError();
        gl.compressedTexImage2D(gl.TEXTURE_2D, 0, ETC2_RGB8, 4, 4, 0, view);
        const whole = gl.getError();
        gl.compressedTexImage2D(gl.TEXTURE_2D, 0, ETC2_RGB8, 4, 4, 0, view, 6, 4);
        gl.compressedTexImage2D(gl.TEXTURE_2D, 0, ETC2_RGB8, 4, 4, 0, view, 2 ** 32 - 1, 2);
        return [part, whole, gl.getError()];
    }],
    ['uniformMatrix2fv, transpose "yes", WebGL 2 and WebGL 1', () => {
        gl.uniformMatrix2fv(gl.getUniformLocation(program, 'm'), 'yes', [1, 2, 3, 4]);
        const location1 = gl1.getUniformLocation(program1, 'm');
        gl1.uniformMatrix2fv(location1, 'yes', [1, 2, 3, 4]);
        return [gl.getUniform(program, gl.getUniformLocation(program, 'm')).join(),
                gl1.getUniform(program1, location1).join()];
    }],
    ['uniformMatrix2fv from 4, 4 long', () => {
        const location = gl.getUniformLocation(program, 'm');
        gl.uniformMatrix2fv(location, false, new Float32Array([0, 0, 0, 0, 5, 6, 7, 8]), 4, 4);
        return [gl.getError(), gl.getUniform(program, location).join()];
    }],
    ['uniform2ui(location, 1, 2)', () => {
        const location = gl.getUniformLocation(program, 'u');
        gl.uniform2ui(location, 1, 2);
        const value = gl.getUniform(program, location);
        return [gl.getError(), value.constructor.name, value.join()];
    }],
    ['clientWaitSync(sync, 0, -5) answers at once', () => {
        const sync = gl.fenceSync(gl.SYNC_GPU_COMMANDS_COMPLETE, 0);
        const status = gl.clientWaitSync(sync, 0, -5);
        gl.deleteSync(sync);
        return [[gl.ALREADY_SIGNALED, gl.TIMEOUT_EXPIRED].includes(status), gl.getError()];
    }],
    ['waitSync with a third argument', () => {
        const sync = gl.fenceSync(gl.SYNC_GPU_COMMANDS_COMPLETE, 0);
        gl.waitSync(sync, 0, hostile);
        gl.deleteSync(sync);
        return [gl.getError()];
    }],
    ['bufferData(3), (5) and a size', () => {
        gl.bindBuffer(gl.ARRAY_BUFFER, buffer);
        gl.bufferData(gl.ARRAY_BUFFER, floats, gl.STATIC_DRAW);
        const whole = gl.getBufferParameter(gl.ARRAY_BUFFER, gl.BUFFER_SIZE);
        gl.bufferData(gl.ARRAY_BUFFER, floats, gl.STATIC_DRAW, 1, 2);
        const part = gl.getBufferParameter(gl.ARRAY_BUFFER, gl.BUFFER_SIZE);
        gl.bufferData(gl.ARRAY_BUFFER, 64, gl.STATIC_DRAW);
        return [whole, part, gl.getBufferParameter(gl.ARRAY_BUFFER, gl.BUFFER_SIZE), gl.getError()];
    }],
    ['bufferSubData and getBufferSubData with ranges', () => {
        gl.bufferSubData(gl.ARRAY_BUFFER, 4, floats, 1, 2);
        const read = new Float32Array(4);
        gl.getBufferSubData(gl.ARRAY_BUFFER, 0, read, 1, 3);
        return [gl.getError(), read.join()];
    }],
    ['bufferSubData with the number 5', () => {
        gl.bufferSubData(gl.ARRAY_BUFFER, 0, 5);
        return [gl.getError()];
    }],
    ['readPixels into a pack buffer offset without one', () => {
        gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, 0);
        return [gl.getError()];
    }],
];
for (const [what, run] of cases)
    console.log(what + ':', ...run());
