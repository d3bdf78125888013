// The WebGL2RenderingContext class through its script face: the object, its methods and constants against
// the published lists in names.js, and calls across the two classes. In a window never shown.
const published = require('./names.js');
const window = new Velto.Window({ style: { width: 300, height: 150 } });
const canvas = new Velto.Canvas({ style: { width: 300, height: 150 } });
window.appendChild(canvas);
const gl = canvas.getContext('webgl2');
const gl1 = new Velto.Canvas({ style: { width: 8, height: 8 } }).getContext('webgl');

// The object.
console.log('tag', Object.prototype.toString.call(gl));
console.log('instanceof', gl instanceof WebGL2RenderingContext, gl instanceof WebGLRenderingContext,
            'constructor', gl.constructor === WebGL2RenderingContext);
console.log('canvas', gl.canvas === canvas, 'size', gl.drawingBufferWidth, gl.drawingBufferHeight);
console.log('again', canvas.getContext('webgl2') === gl, 'webgl afterwards', canvas.getContext('webgl'));
console.log('version', gl.getParameter(gl.VERSION).startsWith('WebGL 2.0 ('),
            gl1.getParameter(gl1.VERSION).startsWith('WebGL 1.0 '));
console.log('experimental-webgl2', new Velto.Canvas().getContext('experimental-webgl2'));

// Methods: exactly the published set, the WebGL 1 ones among them.
const prototype = Object.getPrototypeOf(gl);
const methods = Object.getOwnPropertyNames(prototype).filter(name => name !== 'constructor').sort();
console.log('methods', methods.length, methods.every(name => typeof gl[name] === 'function'),
            'drawingBufferStorage' in gl);
console.log('missing', JSON.stringify(published.methods.filter(name => !methods.includes(name))));
console.log('extra', JSON.stringify(methods.filter(name => !published.methods.includes(name))));

// A WebGL 1 method reaches a WebGL 2 context through the WebGL 1 prototype, and one it shares with WebGL 2
// is served as WebGL 2 serves it; a WebGL 2 method refuses a WebGL 1 context.
const prototype1 = Object.getPrototypeOf(gl1);
prototype1.clearColor.call(gl, 0, 1, 0, 1);
prototype1.clear.call(gl, gl.COLOR_BUFFER_BIT);
const pixel = new Uint8Array(4);
gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, pixel);
console.log('WebGL 1 clear on WebGL 2', pixel.join(), prototype1.getParameter.call(gl, gl.VERSION).slice(0, 9));
try {
    prototype.texStorage2D.call(gl1, gl1.TEXTURE_2D, 1, 0x8058, 1, 1);
    console.log('texStorage2D on WebGL 1 did not throw');
} catch (e) {
    console.log('texStorage2D on WebGL 1', e instanceof TypeError, String(e));
}

// Constants: every published name with its value, enumerable on the object.
const constants = Object.keys(gl).filter(name => /^[A-Z0-9]/.test(name));
console.log('constants', constants.length, constants.filter(name => /^[A-Z]/.test(name)).length,
            JSON.stringify(constants.filter(name => !/^[A-Z]/.test(name))));
const expected = Object.keys(published.constants);
console.log('missing', JSON.stringify(expected.filter(name => !constants.includes(name))));
console.log('extra', JSON.stringify(constants.filter(name => !(name in published.constants))));
console.log('wrong', JSON.stringify(expected.filter(name => gl[name] !== published.constants[name])));
console.log('STENCIL_INDEX8', gl.STENCIL_INDEX8.toString(16), gl1.STENCIL_INDEX8.toString(16));
console.log('INVALID_INDEX', gl.INVALID_INDEX, 'TIMEOUT_IGNORED', gl.TIMEOUT_IGNORED,
            'MAX_CLIENT_WAIT_TIMEOUT_WEBGL', gl.MAX_CLIENT_WAIT_TIMEOUT_WEBGL.toString(16));
console.log('read-only', (gl.RGBA8 = 1, gl.RGBA8), delete gl.RGBA8, 'not on WebGL 1', 'RGBA8' in gl1);
