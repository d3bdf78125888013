// WebGL 1's extensions on llvmpipe: the list, getExtension's names, each object's class and constants,
// vertex array objects, instanced draws and ASTC's profiles.
const canvas = new Velto.Canvas({ style: { width: 16, height: 16 } });
canvas.width = 16;
canvas.height = 16;
const gl = canvas.getContext('webgl');

const supported = gl.getSupportedExtensions();
console.log('supported', supported.length);
for (const name of supported)
    console.log('supported', name);

// Names.
const floatLinear = gl.getExtension('OES_texture_float_linear');
console.log('OES_texture_float_linear is OES_texture_float', floatLinear !== null && floatLinear === gl.getExtension('OES_texture_float'));
for (const [label, name] of [['another case', 'oes_texture_float'], ['a number', 7], ['WebGL 2 only', 'EXT_color_buffer_float'],
                             ['none', undefined], ['a String object', new String('OES_texture_float')]])
    console.log(label, gl.getExtension(name));
console.log('twice the same', gl.getExtension('EXT_blend_minmax') === gl.getExtension('EXT_blend_minmax'));

// Each object: its class and constants.
for (const name of supported) {
    const extension = gl.getExtension(name);
    console.log(name, Object.prototype.toString.call(extension));
    for (const key of Object.keys(extension))
        console.log('   ', key, '0x' + extension[key].toString(16).toUpperCase());
}

function program(vertex, fragment) {
    const program = gl.createProgram();
    for (const [type, source] of [[gl.VERTEX_SHADER, vertex], [gl.FRAGMENT_SHADER, fragment]]) {
        const shader = gl.createShader(type);
        gl.shaderSource(shader, source);
        gl.compileShader(shader);
        gl.attachShader(program, shader);
    }
    gl.bindAttribLocation(program, 0, 'position');
    gl.bindAttribLocation(program, 1, 'offset');
    gl.linkProgram(program);
    gl.useProgram(program);
    return program;
}
function pixel(x, y) {
    const rgba = new Uint8Array(4);
    gl.readPixels(x, y, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, rgba);
    return rgba.join();
}

// A vertex array object holding a square's attribute.
const arrays = gl.getExtension('OES_vertex_array_object');
program('attribute vec2 position; attribute vec2 offset; void main() { gl_Position = vec4(position + offset, 0, 1); }',
        'void main() { gl_FragColor = vec4(0, 1, 0, 1); }');
const vao = arrays.createVertexArrayOES();
arrays.bindVertexArrayOES(vao);
console.log('isVertexArrayOES bound', arrays.isVertexArrayOES(vao),
            gl.getParameter(arrays.VERTEX_ARRAY_BINDING_OES) === vao);
gl.bindBuffer(gl.ARRAY_BUFFER, gl.createBuffer());
gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([-1, -1, 1, -1, -1, 1, 1, 1]), gl.STATIC_DRAW);
gl.vertexAttribPointer(0, 2, gl.FLOAT, false, 0, 0);
gl.enableVertexAttribArray(0);
gl.vertexAttrib2f(1, 0, 0);
arrays.bindVertexArrayOES(null);
gl.clear(gl.COLOR_BUFFER_BIT);
arrays.bindVertexArrayOES(vao);
gl.drawArrays(gl.TRIANGLE_STRIP, 0, 4);
console.log('drawn with it', pixel(0, 0), pixel(15, 15), gl.getError());
arrays.bindVertexArrayOES(null);
arrays.deleteVertexArrayOES(vao);
console.log('isVertexArrayOES deleted', arrays.isVertexArrayOES(vao), 'short', arrays.isVertexArrayOES());

// Instanced draws: a quarter-canvas square drawn at two offsets, one per instance.
const instanced = gl.getExtension('ANGLE_instanced_arrays');
gl.bindBuffer(gl.ARRAY_BUFFER, gl.createBuffer());
gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([-1, -1, 0, -1, -1, 0, 0, 0]), gl.STATIC_DRAW);
gl.vertexAttribPointer(0, 2, gl.FLOAT, false, 0, 0);
gl.enableVertexAttribArray(0);
gl.bindBuffer(gl.ARRAY_BUFFER, gl.createBuffer());
gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([0, 0, 1, 1]), gl.STATIC_DRAW);
gl.vertexAttribPointer(1, 2, gl.FLOAT, false, 0, 0);
gl.enableVertexAttribArray(1);
instanced.vertexAttribDivisorANGLE(1, 1);
console.log('divisor', gl.getVertexAttrib(1, instanced.VERTEX_ATTRIB_ARRAY_DIVISOR_ANGLE));
gl.clear(gl.COLOR_BUFFER_BIT);
instanced.drawArraysInstancedANGLE(gl.TRIANGLE_STRIP, 0, 4);
console.log('three arguments', pixel(3, 3), pixel(12, 12), pixel(12, 3), gl.getError());
instanced.drawArraysInstancedANGLE(gl.TRIANGLE_STRIP, 0, 4, 2);
console.log('two instances', pixel(3, 3), pixel(12, 12), pixel(12, 3), gl.getError());

console.log('profiles', JSON.stringify(gl.getExtension('WEBGL_compressed_texture_astc').getSupportedProfiles()));

// A foreign this.
for (const [name, call] of [['createVertexArrayOES', () => arrays.createVertexArrayOES.call({})],
                            ['drawArraysInstancedANGLE', () => instanced.drawArraysInstancedANGLE.call(arrays, 4, 0, 4, 2)]]) {
    try {
        call();
        console.log(name, 'did not throw');
    } catch (e) {
        console.log(name, 'on a foreign this', String(e));
    }
}
