// The WebGLRenderingContext class through its script face: the object, its methods and constants
// against WebGL 1.0's, how each kind of argument is read, and short or foreign calls. In a window never
// shown.
const window = new Velto.Window({ style: { width: 300, height: 150 } });
const canvas = new Velto.Canvas({ style: { width: 300, height: 150 } });
window.appendChild(canvas);
const gl = canvas.getContext('webgl');

// The object.
console.log('tag', Object.prototype.toString.call(gl));
console.log('instanceof', gl instanceof WebGLRenderingContext, 'constructor', gl.constructor === WebGLRenderingContext);
console.log('canvas', gl.canvas === canvas, 'size', gl.drawingBufferWidth, gl.drawingBufferHeight);
console.log('again', canvas.getContext('webgl') === gl, canvas.getContext('experimental-webgl') === gl);
console.log('2d afterwards', canvas.getContext('2d'));
const prefixed = new Velto.Canvas().getContext('experimental-webgl');
console.log('experimental-webgl', prefixed.getParameter(prefixed.VERSION).startsWith('WebGL 1.0 '));

// Methods: exactly WebGL 1.0's.
const methods = Object.getOwnPropertyNames(Object.getPrototypeOf(gl)).filter(name => name !== 'constructor');
console.log('methods', methods.length, methods.every(name => typeof gl[name] === 'function'));
for (const name of methods.sort())
    console.log('method', name);

// Constants: read-only, undeletable, enumerable numbers on the object.
const constants = Object.keys(gl).filter(name => /^[A-Z0-9_]+$/.test(name));
console.log('constants', constants.length, constants.filter(name => /^[A-Z]/.test(name)).length,
            JSON.stringify(constants.filter(name => !/^[A-Z]/.test(name))));
for (const name of constants.sort())
    console.log('constant', name, gl[name]);
gl.RGBA = 1;
console.log('assigned', gl.RGBA, delete gl.RGBA, gl.RGBA, JSON.stringify(Object.getOwnPropertyDescriptor(gl, 'RGBA')));
console.log('STENCIL_INDEX8', gl.STENCIL_INDEX8 === gl.DEPTH_STENCIL, gl[0], gl[1], 'RGBA8' in gl);

// Argument kinds.
gl.clearColor('1', '0', '0', '1');
gl.clear(gl.COLOR_BUFFER_BIT);
const pixel = new Uint8Array(4);
gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, pixel);
console.log('clearColor of strings', pixel.join());
gl.colorMask(true, 2, 256, 0.5);
console.log('colorMask', JSON.stringify(gl.getParameter(gl.COLOR_WRITEMASK)));
gl.colorMask(true, true, true, true);
gl.activeTexture(-1);
console.log('activeTexture(-1)', gl.getError(), gl.getParameter(gl.ACTIVE_TEXTURE) === gl.TEXTURE0);
console.log('enable()', gl.enable(), gl.getError());
const texture = gl.createTexture();
gl.bindTexture(gl.TEXTURE_2D, texture);
const red = new Uint8Array([255, 0, 0, 255]);
for (const args of [[gl.TEXTURE_2D, 0, gl.RGBA, 1, 1], [gl.TEXTURE_2D, 0, gl.RGBA, 1, 1, 0, gl.RGBA],
                    [gl.TEXTURE_2D, 0, gl.RGBA, 1, 1, 0, gl.RGBA, gl.UNSIGNED_BYTE]]) {
    gl.texImage2D(...args);
    console.log('texImage2D with', args.length, 'arguments', gl.getError());
}
gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, 1, 1, 0, gl.RGBA, gl.UNSIGNED_BYTE, red, 'one more');
console.log('texImage2D with 10 arguments', gl.getError());
const buffer = gl.createBuffer();
gl.bindBuffer(gl.ARRAY_BUFFER, buffer);
gl.bufferData(gl.ARRAY_BUFFER, 1024, gl.STATIC_DRAW);
console.log('bufferData(1024)', gl.getBufferParameter(gl.ARRAY_BUFFER, gl.BUFFER_SIZE));
gl.bufferData(gl.ARRAY_BUFFER, new Float32Array(4), gl.STATIC_DRAW);
console.log('bufferData(Float32Array(4))', gl.getBufferParameter(gl.ARRAY_BUFFER, gl.BUFFER_SIZE));
gl.bufferData(gl.ARRAY_BUFFER, '1024', gl.STATIC_DRAW);
console.log('bufferData("1024")', gl.getBufferParameter(gl.ARRAY_BUFFER, gl.BUFFER_SIZE), gl.getError());
gl.bufferSubData(gl.ARRAY_BUFFER, 0, 5);
console.log('bufferSubData(5)', gl.getError());
gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, 7);
console.log('readPixels into a number', gl.getError());

// A foreign this.
for (const [name, self] of [['clear', {}], ['getParameter', Object.create(gl)], ['drawArrays', canvas]]) {
    try {
        Object.getPrototypeOf(gl)[name].call(self, 0);
        console.log(name, 'did not throw');
    } catch (e) {
        console.log(name, 'on a foreign this', e instanceof TypeError, String(e));
    }
}
