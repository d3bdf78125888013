// Every method of the context called with 0 to 10 arguments drawn from a table of hostile values: no call
// throws, no valueOf or toString of an argument runs, and the context still draws afterwards.
// The canvas is shown in a window and presents every frame, each frame after the calls of one method.
const window = new Velto.Window({ style: { width: 16, height: 16 } });
const canvas = new Velto.Canvas({ style: { width: 16, height: 16 } });
window.appendChild(canvas);
window.show();
const gl = canvas.getContext('webgl');
const other = new Velto.Canvas({ style: { width: 16, height: 16 } }).getContext('webgl');

let conversions = 0;
const hostile = { valueOf() { ++conversions; throw new Error('valueOf ran'); },
                  toString() { ++conversions; throw new Error('toString ran'); },
                  [Symbol.toPrimitive]() { ++conversions; throw new Error('toPrimitive ran'); } };
const values = [
    undefined, null, NaN, -1, 2 ** 53, '7', {}, [], hostile, [hostile, hostile, hostile, hostile],
    new Float32Array(1 << 22), new Uint8Array(0), new ArrayBuffer(0), new Int32Array([hostile].length),
    other.createBuffer(), other.createTexture(), other.createProgram(), other.createShader(other.VERTEX_SHADER),
    other.createFramebuffer(), other.createRenderbuffer(), gl.createTexture(), gl.createBuffer(), 0, 1,
    gl.TEXTURE_2D, gl.ARRAY_BUFFER, gl.RGBA, gl.UNSIGNED_BYTE, gl.TRIANGLES, canvas,
];

// A fixed sequence, so that every run makes the same calls.
let seed = 1;
function random(count) {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    return seed % count;
}

const methods = Object.getOwnPropertyNames(Object.getPrototypeOf(gl)).filter(name => name !== 'constructor');
let calls = 0;
let thrown = 0;
function sweepMethod(name) {
    for (let count = 0; count <= 10; ++count) {
        for (let round = 0; round < 4; ++round) {
            const args = [];
            for (let index = 0; index < count; ++index)
                args.push(values[random(values.length)]);
            ++calls;
            try {
                gl[name](...args);
            } catch (e) {
                ++thrown;
                console.log(name, 'threw', String(e));
            }
        }
    }
}
function sweepFrom(index) {
    if (index < methods.length) {
        sweepMethod(methods[index]);
        // Nothing is drawn, yet the frame is presented with what the calls left.
        gl.clear(0);
        requestAnimationFrame(() => sweepFrom(index + 1));
        return;
    }
    while (gl.getError() !== gl.NO_ERROR)
        ;
    console.log('methods', methods.length, 'calls', calls, 'thrown', thrown, 'conversions', conversions);

    // Still a context: a red clear reads back red.
    gl.bindFramebuffer(gl.FRAMEBUFFER, null);
    gl.disable(gl.SCISSOR_TEST);
    gl.colorMask(true, true, true, true);
    gl.clearColor(1, 0, 0, 1);
    gl.clear(gl.COLOR_BUFFER_BIT);
    const pixel = new Uint8Array(4);
    gl.pixelStorei(gl.PACK_ALIGNMENT, 4);
    gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, pixel);
    console.log('afterwards', pixel.join(), gl.isContextLost());

    // Shaders of a hostile widget, each past WebGL's bounds: a chain of 20,000 terms, macros doubling 16 times
    // in the code and 24 times inside #if, functions each calling the one before twice 24 levels deep, 10^8
    // uniform vectors and parentheses 100,000 deep. Each fails to compile at once; linking, using and drawing
    // with it make GL errors and nothing else.
    const doubling = (levels, make) =>
        Array.from({ length: levels }, (_, level) => make(level + 1, level)).join('\n');
    const doublingFunctions = doubling(24, (k, j) => `float f${k}(float x) { return f${j}(x) + f${j}(x); }`);
    const hostileShaders = [
        `uniform float u;\nvoid main() { gl_FragColor = vec4(${Array(20000).fill('u').join('+')}); }`,
        `uniform float u;\n#define M0 u\n${doubling(16, (k, j) => `#define M${k} M${j}+M${j}`)}\n` +
            'void main() { gl_FragColor = vec4(M16); }',
        `#define M0 1\n${doubling(24, (k, j) => `#define M${k} M${j}+M${j}`)}\n` +
            '#if M24 > 0\n#endif\nvoid main() {}',
        `float f0(float x) { return x; }\n${doublingFunctions}\n` +
            'void main() { gl_FragColor = vec4(f24(1.0)); }',
        'uniform vec4 a[100000000];\nvoid main() { gl_FragColor = a[0]; }',
        `void main() { gl_FragColor = vec4(${'('.repeat(100000)}1.0${')'.repeat(100000)}); }`,
    ];
    let refusedShaders = 0;
    for (const source of hostileShaders) {
        const shader = gl.createShader(gl.FRAGMENT_SHADER);
        gl.shaderSource(shader, `precision mediump float;\n${source}`);
        gl.compileShader(shader);
        refusedShaders += gl.getShaderParameter(shader, gl.COMPILE_STATUS) ? 0 : 1;
        const program = gl.createProgram();
        gl.attachShader(program, shader);
        gl.linkProgram(program);
        gl.useProgram(program);
        gl.drawArrays(gl.TRIANGLES, 0, 3);
    }
    console.log('hostile shaders', hostileShaders.length, 'refused', refusedShaders, 'lost', gl.isContextLost());
    window.destroy();
}
sweepFrom(0);
