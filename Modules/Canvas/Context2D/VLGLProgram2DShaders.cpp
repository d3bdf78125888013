#include "Modules/Canvas/Context2D/VLGLProgram2DShaders.h"

const char* const VLCanvas2DVertexShader = R"(
attribute vec2 pos;
attribute vec2 uv;
attribute vec4 color;
uniform highp vec2 screen;
uniform highp vec2 offset;
varying lowp vec4 vColor;
varying highp vec2 vUv;
varying highp vec2 v_inPos;
void main() {
    vColor = color;
    vUv = uv;
    v_inPos = pos;
    gl_Position = vec4((pos + offset) * vec2(2.0, 2.0) / screen - clamp(screen, -1.0, 1.0), 0.0, 1.0);
}
)";

// Every fragment stage declares what the vertex stage hands on, and the sampler at unit 0.
#define VL_CANVAS_2D_FRAGMENT_HEADER                                                                         \
    "precision highp float;\n"                                                                               \
    "varying lowp vec4 vColor;\n"                                                                            \
    "varying highp vec2 vUv;\n"                                                                              \
    "varying highp vec2 v_inPos;\n"                                                                          \
    "uniform sampler2D texture;\n"

const char* const VLCanvas2DFlatFragmentShader = VL_CANVAS_2D_FRAGMENT_HEADER R"(
void main() {
    gl_FragColor = vColor;
}
)";

const char* const VLCanvas2DTextureFragmentShader = VL_CANVAS_2D_FRAGMENT_HEADER R"(
void main() {
    gl_FragColor = texture2D(texture, vUv) * vColor;
}
)";

const char* const VLCanvas2DAlphaTextureFragmentShader = VL_CANVAS_2D_FRAGMENT_HEADER R"(
void main() {
    gl_FragColor = texture2D(texture, vUv).a * vColor;
}
)";

const char* const VLCanvas2DPatternFragmentShader = VL_CANVAS_2D_FRAGMENT_HEADER R"(
void main() {
    gl_FragColor = texture2D(texture, mod(vUv, 1.0)) * vColor;
}
)";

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

#undef VL_CANVAS_2D_FRAGMENT_HEADER
