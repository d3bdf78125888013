// WebGL 1 draws checked against the buffers they read: a draw whose vertices, indices or instances lie
// past the data of an enabled attribute that the program consumes, or past the element buffer, answers
// INVALID_OPERATION (1282) and draws nothing; within them it draws (0). Arguments GL refuses itself keep
// GL's answer: a negative count INVALID_VALUE (1281), a wrong mode INVALID_ENUM (1280), and a negative first
// or offset is INVALID_VALUE too.
const canvas = new Velto.Canvas({ style: { width: 4, height: 4 } });
const gl = canvas.getContext('webgl');
const instanced = gl.getExtension('ANGLE_instanced_arrays');

function linkedProgram(vertexSource, fragmentSource, attributes) {
    const program = gl.createProgram();
    for (const [type, source] of [[gl.VERTEX_SHADER, vertexSource], [gl.FRAGMENT_SHADER, fragmentSource]]) {
        const shader = gl.createShader(type);
        gl.shaderSource(shader, source);
        gl.compileShader(shader);
        gl.attachShader(program, shader);
    }
    attributes.forEach((name, location) => gl.bindAttribLocation(program, location, name));
    gl.linkProgram(program);
    return program;
}
const program = linkedProgram('attribute vec2 position; attribute float shift; attribute mat2 turn;\n' +
                              'void main() { gl_Position = vec4(turn * position + vec2(shift, 0.0), 0.0, 1.0); }',
                              'void main() { gl_FragColor = vec4(1.0, 0.0, 0.0, 1.0); }', ['position', 'shift', 'turn']);
gl.useProgram(program);

function arrayBuffer(values) {
    const buffer = gl.createBuffer();
    gl.bindBuffer(gl.ARRAY_BUFFER, buffer);
    gl.bufferData(gl.ARRAY_BUFFER, new Float32Array(values), gl.STATIC_DRAW);
    return buffer;
}
// Three vertices covering the canvas, two instances' shifts, and the identity as the constant matrix.
const positions = arrayBuffer([-1, -1, 3, -1, -1, 3]);
gl.vertexAttribPointer(0, 2, gl.FLOAT, false, 0, 0);
gl.enableVertexAttribArray(0);
const shifts = arrayBuffer([0, 0]);
gl.vertexAttribPointer(1, 1, gl.FLOAT, false, 0, 0);
gl.enableVertexAttribArray(1);
instanced.vertexAttribDivisorANGLE(1, 1);
gl.vertexAttrib4f(2, 1, 0, 0, 0);
gl.vertexAttrib4f(3, 0, 1, 0, 0);
// An attribute the program does not read limits nothing.
arrayBuffer([0]);
gl.vertexAttribPointer(5, 4, gl.FLOAT, false, 0, 0);
gl.enableVertexAttribArray(5);
const elements = gl.createBuffer();
gl.bindBuffer(gl.ELEMENT_ARRAY_BUFFER, elements);
gl.bufferData(gl.ELEMENT_ARRAY_BUFFER, new Uint16Array([0, 1, 2, 3]), gl.STATIC_DRAW);

function pointer(buffer, index, size, stride, offset) {
    gl.bindBuffer(gl.ARRAY_BUFFER, buffer);
    gl.vertexAttribPointer(index, size, gl.FLOAT, false, stride, offset);
}

const cases = [
    ['drawArrays of the three vertices', () => gl.drawArrays(gl.TRIANGLES, 0, 3)],
    ['drawArrays of four', () => gl.drawArrays(gl.TRIANGLES, 0, 4)],
    ['drawArrays from the second', () => gl.drawArrays(gl.TRIANGLES, 1, 3)],
    ['drawArrays of 2^31 - 1', () => gl.drawArrays(gl.TRIANGLES, 0, 2 ** 31 - 1)],
    ['drawArrays from 2^31 - 1', () => gl.drawArrays(gl.POINTS, 2 ** 31 - 1, 1)],
    ['drawArrays of none past the end', () => gl.drawArrays(gl.TRIANGLES, 5, 0)],
    ['drawArrays from -1', () => gl.drawArrays(gl.TRIANGLES, -1, 3)],
    ['drawArrays of a negative count', () => gl.drawArrays(gl.TRIANGLES, 0, -3)],
    ['drawArrays of a wrong mode', () => gl.drawArrays(99, 0, 4)],
    ['an offset leaving one vertex, one drawn', () => { pointer(positions, 0, 2, 0, 16); gl.drawArrays(gl.POINTS, 0, 1); }],
    ['an offset leaving one vertex, two drawn', () => gl.drawArrays(gl.POINTS, 0, 2)],
    ['an offset past the end', () => { pointer(positions, 0, 2, 0, 24); gl.drawArrays(gl.POINTS, 0, 1); }],
    ['a stride of 16 over 24 bytes, two drawn', () => { pointer(positions, 0, 2, 16, 0); gl.drawArrays(gl.POINTS, 0, 2); }],
    ['a stride of 16 over 24 bytes, three drawn', () => gl.drawArrays(gl.POINTS, 0, 3)],
    ['indices within', () => { pointer(positions, 0, 2, 0, 0); gl.drawElements(gl.TRIANGLES, 3, gl.UNSIGNED_SHORT, 0); }],
    ['an index past the vertices', () => gl.drawElements(gl.TRIANGLES, 3, gl.UNSIGNED_SHORT, 2)],
    ['indices past the element buffer', () => gl.drawElements(gl.POINTS, 5, gl.UNSIGNED_SHORT, 0)],
    ['an offset past the element buffer', () => gl.drawElements(gl.POINTS, 1, gl.UNSIGNED_SHORT, 8)],
    ['an offset not a multiple of the index size', () => gl.drawElements(gl.POINTS, 1, gl.UNSIGNED_SHORT, 1)],
    ['a negative offset', () => gl.drawElements(gl.POINTS, 1, gl.UNSIGNED_SHORT, -2)],
    ['byte indices, the last past the vertices', () => gl.drawElements(gl.POINTS, 7, gl.UNSIGNED_BYTE, 0)],
    ['an index rewritten past the vertices', () => {
        gl.bufferSubData(gl.ELEMENT_ARRAY_BUFFER, 2, new Uint16Array([9]));
        gl.drawElements(gl.TRIANGLES, 3, gl.UNSIGNED_SHORT, 0);
    }],
    ['and back within', () => {
        gl.bufferSubData(gl.ELEMENT_ARRAY_BUFFER, 2, new Uint16Array([1]));
        gl.drawElements(gl.TRIANGLES, 3, gl.UNSIGNED_SHORT, 0);
    }],
    ['indices of data given through ARRAY_BUFFER', () => {
        gl.bindBuffer(gl.ELEMENT_ARRAY_BUFFER, positions);
        gl.drawElements(gl.POINTS, 1, gl.UNSIGNED_BYTE, 0);
        gl.bindBuffer(gl.ELEMENT_ARRAY_BUFFER, elements);
    }],
    ['two instances', () => instanced.drawArraysInstancedANGLE(gl.TRIANGLES, 0, 3, 2)],
    ['three instances', () => instanced.drawArraysInstancedANGLE(gl.TRIANGLES, 0, 3, 3)],
    ['four instances at a divisor of 2', () => {
        instanced.vertexAttribDivisorANGLE(1, 2);
        instanced.drawArraysInstancedANGLE(gl.TRIANGLES, 0, 3, 4);
    }],
    ['five instances at a divisor of 2', () => instanced.drawArraysInstancedANGLE(gl.TRIANGLES, 0, 3, 5)],
    ['five instances of indices', () => instanced.drawElementsInstancedANGLE(gl.TRIANGLES, 3, gl.UNSIGNED_SHORT, 0, 5)],
    ['two vertices of a matrix\'s first column from a buffer of one', () => {
        pointer(shifts, 2, 2, 0, 0);
        gl.enableVertexAttribArray(2);
        gl.drawArrays(gl.POINTS, 0, 2);
        gl.disableVertexAttribArray(2);
    }],
    ['and of its second column', () => {
        gl.vertexAttribPointer(3, 2, gl.FLOAT, false, 0, 0);
        gl.enableVertexAttribArray(3);
        gl.drawArrays(gl.POINTS, 0, 2);
        gl.disableVertexAttribArray(3);
    }],
    ['a buffer shrunk under its attribute', () => {
        gl.bindBuffer(gl.ARRAY_BUFFER, positions);
        gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([-1, -1, 3, -1]), gl.STATIC_DRAW);
        gl.drawArrays(gl.TRIANGLES, 0, 3);
    }],
    ['a disabled attribute reads its constant', () => {
        gl.disableVertexAttribArray(0);
        gl.drawArrays(gl.TRIANGLES, 0, 3);
        gl.enableVertexAttribArray(0);
    }],
    ['four vertices with a program that reads no attribute', () => {
        const other = linkedProgram('void main() { gl_PointSize = 1.0; }', 'void main() { gl_FragColor = vec4(1.0); }', []);
        gl.useProgram(other);
        gl.drawArrays(gl.POINTS, 0, 4);
        gl.useProgram(program);
    }],
];
for (const [what, draw] of cases) {
    draw();
    console.log(what, gl.getError());
}

// A refused draw leaves the pixels as they were.
gl.bindBuffer(gl.ARRAY_BUFFER, positions);
gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([-1, -1, 3, -1, -1, 3]), gl.STATIC_DRAW);
gl.clearColor(0, 0, 1, 1);
gl.clear(gl.COLOR_BUFFER_BIT);
const pixel = new Uint8Array(4);
for (const count of [4, 3]) {
    gl.drawArrays(gl.TRIANGLES, 0, count);
    gl.readPixels(1, 1, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, pixel);
    console.log('drawn with', count, 'vertices', pixel.join(), gl.getError());
}
