// Every method of a WebGL 2 context but clientWaitSync (which waits as long as it is asked) called with 0
// to 12 arguments drawn from a table of hostile values, offsets and lengths near 2^32 and 2^64 among them:
// no call throws, no valueOf or toString of an argument runs, and the context still draws afterwards.
// The canvas is shown in a window and presents every frame, each frame after the calls of one method.
const window = new Velto.Window({ style: { width: 16, height: 16 } });
const canvas = new Velto.Canvas({ style: { width: 16, height: 16 } });
window.appendChild(canvas);
window.show();
const gl = canvas.getContext('webgl2');
const other = new Velto.Canvas({ style: { width: 16, height: 16 } }).getContext('webgl2');

let conversions = 0;
const hostile = { valueOf() { ++conversions; throw new Error('valueOf ran'); },
                  toString() { ++conversions; throw new Error('toString ran'); },
                  [Symbol.toPrimitive]() { ++conversions; throw new Error('toPrimitive ran'); } };
const values = [
    undefined, null, NaN, -1, -5, 2 ** 53, 2 ** 32 - 1, 2 ** 32, 2 ** 63, 2 ** 64, -(2 ** 63), Infinity, '7',
    {}, [], hostile, [hostile, hostile, hostile, hostile], ['a', hostile], new Float32Array(1 << 20),
    new Uint8Array(0), new ArrayBuffer(0), new Uint16Array(8), new Int32Array(4), new Uint32Array(4),
    other.createBuffer(), other.createTexture(), other.createQuery(), other.createSampler(),
    other.createVertexArray(), other.createTransformFeedback(), other.fenceSync(other.SYNC_GPU_COMMANDS_COMPLETE, 0),
    gl.createTexture(), gl.createBuffer(), gl.createProgram(), gl.createQuery(), gl.createSampler(),
    gl.createVertexArray(), gl.createTransformFeedback(), gl.fenceSync(gl.SYNC_GPU_COMMANDS_COMPLETE, 0),
    0, 1, 4, gl.TEXTURE_2D, gl.TEXTURE_3D, gl.TEXTURE_2D_ARRAY, gl.ARRAY_BUFFER, gl.UNIFORM_BUFFER,
    gl.PIXEL_UNPACK_BUFFER, gl.PIXEL_PACK_BUFFER, gl.RGBA, gl.RGBA8, gl.UNSIGNED_BYTE, gl.TRIANGLES, canvas,
];

// A fixed sequence, so that every run makes the same calls.
let seed = 1;
function random(count) {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    return seed % count;
}

// An instanced draw draws what it is asked, on the CPU here: one of thousands of vertices times thousands
// of instances takes seconds and shows nothing more, so those are left out. Numbers as the class reads them.
const asInt = value => typeof value === 'number' ? value | 0 : value === true ? 1 : 0;
const isHugeDraw = (name, args) => name === 'drawArraysInstanced' && asInt(args[2]) * asInt(args[3]) > 1e6;

const methods = Object.getOwnPropertyNames(Object.getPrototypeOf(gl))
                    .filter(name => name !== 'constructor' && name !== 'clientWaitSync');
let calls = 0;
let thrown = 0;
function sweepMethod(name) {
    for (let count = 0; count <= 12; ++count) {
        for (let round = 0; round < 4; ++round) {
            const args = [];
            for (let index = 0; index < count; ++index)
                args.push(values[random(values.length)]);
            if (isHugeDraw(name, args))
                continue;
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
    if (gl.getParameter(gl.TRANSFORM_FEEDBACK_ACTIVE))
        gl.endTransformFeedback();
    gl.bindFramebuffer(gl.FRAMEBUFFER, null);
    gl.bindBuffer(gl.PIXEL_PACK_BUFFER, null);
    gl.drawBuffers([gl.BACK]);
    gl.readBuffer(gl.BACK);
    for (const name of [gl.SCISSOR_TEST, gl.RASTERIZER_DISCARD])
        gl.disable(name);
    for (const [name, value] of [[gl.PACK_ROW_LENGTH, 0], [gl.PACK_SKIP_ROWS, 0], [gl.PACK_SKIP_PIXELS, 0],
                                 [gl.PACK_ALIGNMENT, 4]])
        gl.pixelStorei(name, value);
    gl.colorMask(true, true, true, true);
    gl.clearColor(1, 0, 0, 1);
    gl.clear(gl.COLOR_BUFFER_BIT);
    const pixel = new Uint8Array(4);
    gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, pixel);
    console.log('afterwards', pixel.join(), gl.isContextLost(), gl.getError());

    // Shaders of a hostile widget, each past WebGL 2's bounds: GLSL ES 3.10 with a storage buffer, GLSL ES
    // 3.20, a chain of 20,000 terms, macros doubling 16 times in the code and 24 times inside #if, functions
    // each calling the one before twice 24 levels deep, and arrays of arrays of 10^8 vectors. Each fails to
    // compile at once; linking, using and drawing with it make GL errors and nothing else.
    const doubling = (levels, make) =>
        Array.from({ length: levels }, (_, level) => make(level + 1, level)).join('\n');
    const doublingFunctions = doubling(24, (k, j) => `float f${k}(float x) { return f${j}(x) + f${j}(x); }`);
    const hostileShaders = [
        '#version 310 es\nprecision mediump float;\nbuffer B { vec4 x[]; };\nout vec4 c;\n' +
            'void main() { c = x[0]; }',
        '#version 320 es\nprecision mediump float;\nout vec4 c;\nvoid main() { c = vec4(1.0); }',
        ...[
            `uniform float u;\nvoid main() { c = vec4(${Array(20000).fill('u').join('+')}); }`,
            `uniform float u;\n#define M0 u\n${doubling(16, (k, j) => `#define M${k} M${j}+M${j}`)}\n` +
                'void main() { c = vec4(M16); }',
            `#define M0 1\n${doubling(24, (k, j) => `#define M${k} M${j}+M${j}`)}\n` +
                '#if M24 > 0\n#endif\nvoid main() {}',
            `float f0(float x) { return x; }\n${doublingFunctions}\n` +
                'void main() { c = vec4(f24(1.0)); }',
            'uniform vec4 a[10000][10000];\nvoid main() { c = a[0][0]; }',
        ].map(source => `#version 300 es\nprecision mediump float;\nout vec4 c;\n${source}`),
    ];
    let refusedShaders = 0;
    for (const source of hostileShaders) {
        const shader = gl.createShader(gl.FRAGMENT_SHADER);
        gl.shaderSource(shader, source);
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
