/*
 * Holds the GLSL ES 1.00 texts the 2D context compiles: three vertex stages that share one
 * clip-space mapping and differ in what they hand on, and fragment stages for colour, textures,
 * patterns, blend modes, gradients and the shadow blur. Each fragment text is a header macro
 * joined to a raw string by literal concatenation, so the header's declarations lead the text. The
 * radial stage solves a·t² − 2b·t + c = 0, which is |p − t·cd|² = (r0 + t·rd)² expanded, and takes
 * t = c / 2b when a is near zero.
 */
#include "Modules/Canvas/Context2D/VLGLProgram2DShaders.h"

// With screen's y negated, clamp(screen, −1, 1) is (1, −1). For screen (800, −600), pos + offset
// (0, 0) gives (0, 0) − (1, −1) = (−1, 1), the top-left corner, and (800, 600) gives (2, −2) − (1,
// −1) = (1, −1). The clamp yields the sign only while each size is at least 1 in magnitude. Colour
// and uv pass through unchanged, for the fragment stage to interpolate.
const char* const VLCanvas2DVertexShader = R"(
attribute vec2 pos;
attribute vec2 uv;
attribute vec4 color;
uniform highp vec2 screen;
uniform highp vec2 offset;
varying lowp vec4 vColor;
varying highp vec2 vUv;
void main() {
    vColor = color;
    vUv = uv;
    gl_Position = vec4((pos + offset) * vec2(2.0, 2.0) / screen - clamp(screen, -1.0, 1.0), 0.0, 1.0);
}
)";

// The way back into a gradient's space is affine, so each corner is mapped once and the points between
// are interpolated: llvmpipe would otherwise multiply the matrix out for every pixel on the CPU.
const char* const VLCanvas2DGradientVertexShader = R"(
attribute vec2 pos;
attribute vec2 uv;
uniform highp vec2 screen;
uniform highp vec2 offset;
uniform highp mat4 u_invertTransform;
varying highp vec2 vUv;
varying highp vec2 v_gradientPos;
void main() {
    vUv = uv;
    v_gradientPos = (u_invertTransform * vec4(pos, 0.0, 1.0)).xy;
    gl_Position = vec4((pos + offset) * vec2(2.0, 2.0) / screen - clamp(screen, -1.0, 1.0), 0.0, 1.0);
}
)";

// A linear gradient's parameter is affine in the canvas position: worked out at the corners alone.
const char* const VLCanvas2DLinearGradientVertexShader = R"(
attribute vec2 pos;
attribute vec2 uv;
uniform highp vec2 screen;
uniform highp vec2 offset;
uniform highp vec3 u_parameter;
varying highp vec2 vUv;
varying highp float v_parameter;
void main() {
    vUv = uv;
    v_parameter = dot(vec3(pos, 1.0), u_parameter);
    gl_Position = vec4((pos + offset) * vec2(2.0, 2.0) / screen - clamp(screen, -1.0, 1.0), 0.0, 1.0);
}
)";

// Every fragment stage declares what the vertex stage hands on, and the sampler at unit 0.
#define VL_CANVAS_2D_FRAGMENT_HEADER                                                                         \
    "precision highp float;\n"                                                                               \
    "varying lowp vec4 vColor;\n"                                                                            \
    "varying highp vec2 vUv;\n"                                                                              \
    "uniform sampler2D texture;\n"

// Only the interpolated vertex colour is written, and the header's sampler and vUv go unread.
// Adjacent literals join, so the header text comes before this raw string.
const char* const VLCanvas2DFlatFragmentShader = VL_CANVAS_2D_FRAGMENT_HEADER R"(
void main() {
    gl_FragColor = vColor;
}
)";

// Every channel is multiplied, alpha included: texel (1, 0, 0, 1) under vColor (0.5, 0.5, 0.5,
// 0.5) gives (0.5, 0, 0, 0.5). Premultiplied inputs therefore give a premultiplied result, and an
// opaque white vColor leaves the texel unchanged.
const char* const VLCanvas2DTextureFragmentShader = VL_CANVAS_2D_FRAGMENT_HEADER R"(
void main() {
    gl_FragColor = texture2D(texture, vUv) * vColor;
}
)";

// Samples and writes the texel alone; vColor, though the header declares it, is never read, so the
// vertex colour has no effect here.
const char* const VLCanvas2DPlainTextureFragmentShader = VL_CANVAS_2D_FRAGMENT_HEADER R"(
void main() {
    gl_FragColor = texture2D(texture, vUv);
}
)";

const char* const VLCanvas2DAlphaTextureFragmentShader = VL_CANVAS_2D_FRAGMENT_HEADER R"(
void main() {
    gl_FragColor = texture2D(texture, vUv).a * vColor;
}
)";

// GLSL's mod(x, 1.0) is x − floor(x), so coordinates wrap into [0, 1) on both sides: 2.25 reads
// 0.25 and −0.25 reads 0.75. The tiling comes from the shader whatever wrap mode the texture has,
// and the uv span on the vertices sets how many times it repeats.
const char* const VLCanvas2DPatternFragmentShader = VL_CANVAS_2D_FRAGMENT_HEADER R"(
void main() {
    gl_FragColor = texture2D(texture, mod(vUv, 1.0)) * vColor;
}
)";

// Wraps like the pattern stage, then takes only the alpha and scales every channel of vColor by
// it: a texel of alpha 0.5 under (0, 0, 0, 0.8) gives (0, 0, 0, 0.4).
const char* const VLCanvas2DAlphaPatternFragmentShader = VL_CANVAS_2D_FRAGMENT_HEADER R"(
void main() {
    gl_FragColor = texture2D(texture, mod(vUv, 1.0)).a * vColor;
}
)";

// Both inputs are premultiplied and are divided by their alpha before blending, with black where
// alpha is 0; the mixed colour is clamped, then weighted by both alphas. For mode 2 (s · b),
// source (0.5, 0, 0, 0.5) over backdrop (0, 0, 1, 1) gives s (1, 0, 0), b (0, 0, 1), mixed (0, 0,
// 0) and an output of (0, 0, 0.5, 1). Mode 4 is hardLight with its arguments swapped and mode 7
// without; any mode outside 0 to 13 takes the last branch. setSat maps grey to black.
const char* const VLCanvas2DBlendFragmentShader = VL_CANVAS_2D_FRAGMENT_HEADER R"(
uniform sampler2D destination;
uniform vec2 size;
uniform int mode;

float lum(vec3 c) {
    return dot(c, vec3(0.3, 0.59, 0.11));
}
float lowest(vec3 c) {
    return min(min(c.r, c.g), c.b);
}
float highest(vec3 c) {
    return max(max(c.r, c.g), c.b);
}
vec3 clipColor(vec3 c) {
    float l = lum(c);
    float n = lowest(c);
    float x = highest(c);
    if (n < 0.0)
        c = l + (c - l) * l / (l - n);
    if (x > 1.0)
        c = l + (c - l) * (1.0 - l) / (x - l);
    return c;
}
vec3 setLum(vec3 c, float l) {
    return clipColor(c + (l - lum(c)));
}
float sat(vec3 c) {
    return highest(c) - lowest(c);
}
vec3 setSat(vec3 c, float s) {
    float n = lowest(c);
    float x = highest(c);
    return x > n ? (c - n) * s / (x - n) : vec3(0.0);
}
float screenOf(float b, float s) {
    return b + s - b * s;
}
float hardLight(float s, float b) {
    return s <= 0.5 ? b * 2.0 * s : screenOf(b, 2.0 * s - 1.0);
}
float colorDodge(float s, float b) {
    if (b <= 0.0)
        return 0.0;
    if (s >= 1.0)
        return 1.0;
    return min(1.0, b / (1.0 - s));
}
float colorBurn(float s, float b) {
    if (b >= 1.0)
        return 1.0;
    if (s <= 0.0)
        return 0.0;
    return 1.0 - min(1.0, (1.0 - b) / s);
}
float softLight(float s, float b) {
    if (s <= 0.5)
        return b - (1.0 - 2.0 * s) * b * (1.0 - b);
    float e = b <= 0.25 ? ((16.0 * b - 12.0) * b + 4.0) * b : sqrt(b);
    return b + (2.0 * s - 1.0) * (e - b);
}
vec3 blend(vec3 s, vec3 b) {
    if (mode == 0)
        return max(s, b);
    if (mode == 1)
        return min(s, b);
    if (mode == 2)
        return s * b;
    if (mode == 3)
        return s + b - s * b;
    if (mode == 4)
        return vec3(hardLight(b.r, s.r), hardLight(b.g, s.g), hardLight(b.b, s.b));
    if (mode == 5)
        return vec3(colorDodge(s.r, b.r), colorDodge(s.g, b.g), colorDodge(s.b, b.b));
    if (mode == 6)
        return vec3(colorBurn(s.r, b.r), colorBurn(s.g, b.g), colorBurn(s.b, b.b));
    if (mode == 7)
        return vec3(hardLight(s.r, b.r), hardLight(s.g, b.g), hardLight(s.b, b.b));
    if (mode == 8)
        return vec3(softLight(s.r, b.r), softLight(s.g, b.g), softLight(s.b, b.b));
    if (mode == 9)
        return abs(s - b);
    if (mode == 10)
        return s + b - 2.0 * s * b;
    if (mode == 11)
        return setLum(setSat(s, sat(b)), lum(b));
    if (mode == 12)
        return setLum(setSat(b, sat(s)), lum(b));
    if (mode == 13)
        return setLum(s, lum(b));
    return setLum(b, lum(s));
}
void main() {
    vec2 at = gl_FragCoord.xy / size;
    vec4 source = texture2D(texture, at);
    vec4 backdrop = texture2D(destination, at);
    vec3 s = source.a > 0.0 ? source.rgb / source.a : vec3(0.0);
    vec3 b = backdrop.a > 0.0 ? backdrop.rgb / backdrop.a : vec3(0.0);
    vec3 mixed = clamp(blend(s, b), 0.0, 1.0);
    gl_FragColor = vec4(source.rgb * (1.0 - backdrop.a) + backdrop.rgb * (1.0 - source.a) +
                            source.a * backdrop.a * mixed,
                        source.a + backdrop.a - source.a * backdrop.a);
}
)";

// What the gradients share: the colour of the ramp (VLCanvasGradientRamp) at a parameter, summed over
// VL_GRADIENT_TERMS terms, in straight alpha and premultiplied at the end; with VL_GRADIENT_OPAQUE 1 the
// alpha is 1 throughout and only the colour channels are summed. That colour is masked by the texture's
// alpha when VL_GRADIENT_MASKED is 1. The program's maker defines all three. The loop has a constant
// count and reads the arrays at constant places once unrolled: no stop is searched for, and llvmpipe
// runs no branch per pixel.
#define VL_CANVAS_2D_GRADIENT_HEADER                                                                         \
    "precision highp float;\n"                                                                               \
    "varying highp vec2 vUv;\n"                                                                              \
    "uniform sampler2D texture;\n"                                                                           \
    "uniform vec4 u_base;\n"                                                                                 \
    "#if VL_GRADIENT_TERMS > 0\n"                                                                            \
    "uniform vec3 u_terms[VL_GRADIENT_TERMS];\n"                                                             \
    "uniform vec4 u_changes[VL_GRADIENT_TERMS];\n"                                                           \
    "#endif\n"                                                                                               \
    "#if VL_GRADIENT_OPAQUE\n"                                                                               \
    "#define VL_RAMP_COLOR vec3\n"                                                                           \
    "#define VL_RAMP_CHANNELS rgb\n"                                                                         \
    "#else\n"                                                                                                \
    "#define VL_RAMP_COLOR vec4\n"                                                                           \
    "#define VL_RAMP_CHANNELS rgba\n"                                                                        \
    "#endif\n"                                                                                               \
    "vec4 rampColor(float t) {\n"                                                                            \
    "    VL_RAMP_COLOR color = u_base.VL_RAMP_CHANNELS;\n"                                                   \
    "#if VL_GRADIENT_TERMS > 0\n"                                                                            \
    "    for (int i = 0; i < VL_GRADIENT_TERMS; ++i)\n"                                                      \
    "        color += clamp((t - u_terms[i].x) * u_terms[i].y + u_terms[i].z, 0.0, 1.0) *\n"                 \
    "                 u_changes[i].VL_RAMP_CHANNELS;\n"                                                      \
    "#endif\n"                                                                                               \
    "#if VL_GRADIENT_OPAQUE\n"                                                                               \
    "    return vec4(color, 1.0);\n"                                                                         \
    "#else\n"                                                                                                \
    "    return vec4(color.rgb * color.a, color.a);\n"                                                       \
    "#endif\n"                                                                                               \
    "}\n"                                                                                                    \
    "vec4 masked(vec4 color) {\n"                                                                            \
    "#if VL_GRADIENT_MASKED\n"                                                                               \
    "    return color * texture2D(texture, vUv).a;\n"                                                        \
    "#else\n"                                                                                                \
    "    return color;\n"                                                                                    \
    "#endif\n"                                                                                               \
    "}\n"

// rampColor adds to u_base, for each term, clamp((t − x) · y + z, 0, 1) times that term's change.
// With base (1, 0, 0, 1), one term (0.5, 4, 0) and change (−1, 0, 1, 0), t = 0.625 takes half the
// change and gives (0.5, 0, 0.5, 1). Any t below 0.5 keeps the base, and from 0.75 up the whole
// change applies. v_parameter is passed as interpolated, so a parameter outside 0 to 1 just
// saturates each term.
const char* const VLCanvas2DLinearGradientFragmentShader = VL_CANVAS_2D_GRADIENT_HEADER R"(
varying highp float v_parameter;
void main() {
    gl_FragColor = masked(rampColor(v_parameter));
}
)";

// The circle at t runs from the start circle (t = 0) to the end circle (t = 1); a point takes the largest
// t whose circle passes through it with a radius not below zero, and none leaves it transparent. Two
// identical circles pass through no point.
const char* const VLCanvas2DRadialGradientFragmentShader = VL_CANVAS_2D_GRADIENT_HEADER R"(
varying highp vec2 v_gradientPos;
uniform vec3 u_startPos;
uniform vec3 u_endPos;
void main() {
    vec2 p = v_gradientPos - u_startPos.xy;
    vec2 cd = u_endPos.xy - u_startPos.xy;
    float r0 = u_startPos.z;
    float rd = u_endPos.z - r0;
    float a = dot(cd, cd) - rd * rd;
    float b = dot(p, cd) + r0 * rd;
    float c = dot(p, p) - r0 * r0;
    bool found = false;
    float t = 0.0;
    if (abs(a) < 1e-6) {
        if (b != 0.0) {
            t = c / (2.0 * b);
            found = r0 + t * rd >= 0.0;
        }
    } else {
        float d = b * b - a * c;
        if (d >= 0.0) {
            float root = sqrt(d);
            float t1 = (b + root) / a;
            float t2 = (b - root) / a;
            float larger = max(t1, t2);
            float smaller = min(t1, t2);
            if (r0 + larger * rd >= 0.0) {
                t = larger;
                found = true;
            } else if (r0 + smaller * rd >= 0.0) {
                t = smaller;
                found = true;
            }
        }
    }
    vec4 color = found ? rampColor(t) : vec4(0.0);
    gl_FragColor = masked(color);
}
)";

// Counter-clockwise in the gradient's space, which is clockwise on screen with y pointing down.
const char* const VLCanvas2DConicGradientFragmentShader = VL_CANVAS_2D_GRADIENT_HEADER R"(
varying highp vec2 v_gradientPos;
uniform vec3 u_startPos;
void main() {
    vec2 p = v_gradientPos - u_startPos.xy;
    float angle = p == vec2(0.0) ? 0.0 : atan(p.y, p.x) - u_startPos.z;
    gl_FragColor = masked(rampColor(fract(angle / 6.283185307179586)));
}
)";

#undef VL_CANVAS_2D_GRADIENT_HEADER
// GLSL ES 1.00 loops need a constant bound: the radius ends the loop instead.
const char* const VLCanvas2DShadowFragmentShader = VL_CANVAS_2D_FRAGMENT_HEADER R"(
uniform int uBlurRadius;
uniform float uXDelta;
uniform float uYDelta;
uniform float uWeight[512];
void main() {
    vec2 delta = vec2(uXDelta, uYDelta);
    float alpha = texture2D(texture, vUv).a * uWeight[0];
    for (int i = 1; i < 512; ++i) {
        if (i > uBlurRadius)
            break;
        vec2 tap = float(i) * delta;
        alpha += (texture2D(texture, vUv + tap).a + texture2D(texture, vUv - tap).a) * uWeight[i];
    }
    gl_FragColor = vec4(vColor.rgb * alpha, alpha);
}
)";

#undef VL_CANVAS_2D_FRAGMENT_HEADER
