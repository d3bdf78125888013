// Shaders that would end the process, stall it or take gigabytes fail to compile at once with a log that
// says why, and keep the script's source; the contexts go on drawing, and a shader within the bounds draws
// through its macros and has the driver's log name the script's lines.
const gl = new Velto.Canvas({ style: { width: 4, height: 4 } }).getContext('webgl');
const gl2 = new Velto.Canvas({ style: { width: 4, height: 4 } }).getContext('webgl2');

const repeat = (text, count, separator = '') => Array(count).fill(text).join(separator);
const fragment = (before, value) =>
    `precision mediump float;\nuniform float u;\n${before}\nvoid main() { gl_FragColor = vec4(${value}); }\n`;
// Macros Mk each twice the one before, from M0.
function doublingMacros(levels, first) {
    let text = `#define M0 ${first}\n`;
    for (let level = 1; level <= levels; ++level)
        text += `#define M${level} M${level - 1}+M${level - 1}\n`;
    return text;
}
// Functions fk each calling the one before twice.
function doublingFunctions(levels) {
    let text = 'float f0(float x) { return x * 1.5; }\n';
    for (let level = 1; level <= levels; ++level)
        text += `float f${level}(float x) { return f${level - 1}(x) + f${level - 1}(x); }\n`;
    return text;
}
const vertex = 'attribute vec2 p;\nvoid main() { gl_Position = vec4(p, 0.0, 1.0); }\n';
const vertex300 = '#version 300 es\nin vec2 p;\nvoid main() { gl_Position = vec4(p, 0.0, 1.0); }\n';

function compile(context, type, source) {
    const shader = context.createShader(type);
    context.shaderSource(shader, source);
    context.compileShader(shader);
    return shader;
}
function link(context, vertexSource, fragmentSource) {
    const program = context.createProgram();
    const fragmentShader = compile(context, context.FRAGMENT_SHADER, fragmentSource);
    context.attachShader(program, compile(context, context.VERTEX_SHADER, vertexSource));
    context.attachShader(program, fragmentShader);
    context.linkProgram(program);
    return { program, fragmentShader, linked: context.getProgramParameter(program, context.LINK_STATUS) };
}

const refused = [
    ['a chain of 20,000 terms', gl, vertex, fragment('', repeat('u', 20000, '+'))],
    ['a 16-level macro expanding to 32,768 terms', gl, vertex, fragment(doublingMacros(15, 'u'), 'M15')],
    ['24 levels of functions each calling the one before twice', gl, vertex,
     fragment(doublingFunctions(24), 'f24(u)')],
    ['a 24-level macro of long names inside #if', gl, vertex,
     doublingMacros(24, 'x'.repeat(250)) + '#if M24 > 0\n#endif\n' + fragment('', 'u')],
    ['uniform vec4 a[100000000]', gl, vertex, fragment('uniform vec4 a[100000000];', 'a[0].x')],
    ['GLSL ES 3.00 in WebGL 1', gl, vertex, '#version 300 es\nvoid main() {}\n'],
    ['GLSL ES 3.20', gl2, vertex300,
     '#version 320 es\nprecision mediump float;\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n'],
    ['a storage buffer', gl2, vertex300,
     '#version 310 es\nprecision mediump float;\nbuffer B { vec4 x[]; };\nout vec4 c;\n' +
     'void main() { c = x[0]; }\n'],
    // Pasting made one 32,768-term operator from 191 bytes, and a macro made directives the driver ran.
    ['a pasted operator of 32,768 terms', gl, vertex,
     'precision mediump float; uniform float u;\n#define P(a,b) a##b\n#define D(x) x##x\n#define E(x) D(x)\n' +
     `void main(){ gl_FragColor = vec4(u ${repeat('E(', 15)}P(+,u)${repeat(')', 15)} ); }`],
    ['a driver macro bomb made through a macro', gl, vertex,
     'precision mediump float; uniform float u;\n#define H #\nH define A0 u+u\nH define A1 A0+A0\n' +
     'void main() { gl_FragColor = vec4(A1); }\n'],
    ['GLSL ES 3.20 made through a macro', gl2, vertex300,
     '#define H #\nH version 320 es\nprecision mediump float;\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n'],
    ['an extension required that the context lacks', gl, vertex,
     '#extension GL_FOO_bar : require\n' + fragment('', 'u')],
    // The driver would compile the text before the NUL and give back only that.
    ['a NUL inside a comment', gl, vertex, fragment('/* a \0 b */', 'u')],
];
for (const [what, context, vertexSource, fragmentSource] of refused) {
    const { fragmentShader, linked } = link(context, vertexSource, fragmentSource);
    console.log(what + ':', 'compiled', context.getShaderParameter(fragmentShader, context.COMPILE_STATUS),
                'linked', linked, 'source kept', context.getShaderSource(fragmentShader) === fragmentSource);
    console.log('  log', JSON.stringify(context.getShaderInfoLog(fragmentShader)));
}

// Within the bounds: macros, conditionals and a chain of 200 terms draw red; an error on line 4 is
// reported on line 4, and the source keeps its comments.
function drawsWith(context, vertexSource, fragmentSource) {
    const { program, linked } = link(context, vertexSource, fragmentSource);
    context.useProgram(program);
    context.bindBuffer(context.ARRAY_BUFFER, context.createBuffer());
    context.bufferData(context.ARRAY_BUFFER, new Float32Array([-1, -1, 3, -1, -1, 3]), context.STATIC_DRAW);
    context.vertexAttribPointer(0, 2, context.FLOAT, false, 0, 0);
    context.enableVertexAttribArray(0);
    context.uniform1f(context.getUniformLocation(program, 'u'), 0.01);
    context.drawArrays(context.TRIANGLES, 0, 3);
    const pixel = new Uint8Array(4);
    context.readPixels(1, 1, 1, 1, context.RGBA, context.UNSIGNED_BYTE, pixel);
    return `linked ${linked}, pixel ${pixel.join()}, error ${context.getError()}`;
}
console.log('WebGL 1 within the bounds:', drawsWith(gl, vertex,
    '#define COLOUR(r, g) vec4(r, g, 0.0, 1.0)\n#ifdef GL_ES\nprecision mediump float;\n#endif\n' +
    `uniform float u;\nvoid main() { gl_FragColor = COLOUR(${repeat('u', 200, '+')}, 0.0); }\n`));
console.log('WebGL 2 within the bounds:', drawsWith(gl2, vertex300,
    '#version 300 es\n#if __VERSION__ == 300 && defined(GL_FRAGMENT_PRECISION_HIGH)\n' +
    'precision highp float;\n#endif\nuniform float u;\nout vec4 c;\n#define RED vec4(1.0, 0.0, 0.0, 1.0)\n' +
    'void main() { c = RED.xyzw; }\n'));
// What browsers compile and the token checks refused: overloads calling each other, an #if whose right
// operand is not needed, an extension written after code or enabled without the context offering it, and
// array sizes from constants.
console.log('overloads, conditions and extensions:', drawsWith(gl, vertex,
    'precision mediump float;\n#extension GL_OES_standard_derivatives : enable\n' +
    '#extension GL_FOO_bar : warn\n#if defined(NUM) && NUM > 2\n#elif 1 || (1/0)\n#endif\n' +
    'uniform float u;\nconst int A = 2, B = 3; float w[B];\nuniform vec4 d[gl_MaxDrawBuffers];\n' +
    'float f(float x) { return x * 2.0; }\nvec2 f(vec2 v) { return vec2(f(v.x), f(v.y)); }\n' +
    'void main() { gl_FragColor = vec4(f(vec2(0.5, 0.0)) + dFdx(u) + w[1] * 0.0, 0.0, 1.0); }\n'));
// An extension enabled that the context does not offer is a warning in the log of a shader that compiles.
const warned = compile(gl, gl.FRAGMENT_SHADER, '#extension GL_FOO_bar : enable\n' + fragment('', 'u'));
console.log('an unknown extension enabled: compiled', gl.getShaderParameter(warned, gl.COMPILE_STATUS),
            'log', JSON.stringify(gl.getShaderInfoLog(warned)));
const brokenSource = 'precision mediump float; // déjà vu\n#define X 1\n\nvoid main() { nothing; }\n';
const broken = compile(gl, gl.FRAGMENT_SHADER, brokenSource);
console.log('log of an error on line 4:', JSON.stringify(gl.getShaderInfoLog(broken)),
            'source kept', gl.getShaderSource(broken) === brokenSource);
