/*
 * Sets uniforms of one program through each shape of uniform call and reads them back with
 * getUniform, checking which values a call takes and when it makes no GL call at all. Rows run in
 * order on the same program, so a refused row reads back whatever an earlier row left. For
 * example, the odd-length Float32Array row reads the Float64Array row's [0.5,1.5].
 */
#include "Tests/Modules/WebGL/VLWebGLContextTest.h"
#include "Tests/Support/VLGLCallCounter.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using VLWebGLUniformTest = VLWebGLContextTest;

constexpr const char* kUniformVertexShader = "attribute vec2 position;\n"
                                             "void main() { gl_Position = vec4(position, 0.0, 1.0); }\n";
// Every uniform feeds gl_FragColor, so none is dropped as inactive and each one has a location.
constexpr const char* kUniformFragmentShader =
    "precision mediump float;\n"
    "uniform vec3 v3[2];\n"
    "uniform vec2 v2;\n"
    "uniform float f;\n"
    "uniform float fa[4];\n"
    "uniform mat3 m3;\n"
    "uniform ivec4 iv4;\n"
    "uniform int i;\n"
    "void main() {\n"
    "  gl_FragColor = vec4(v3[0] + v3[1] + m3[2], f + fa[3] + v2.x)"
    " * float(iv4.w + i);\n"
    "}\n";

// Each row sets a uniform through the context and reads the value back with getUniform, or shows that
// no GL call was made.
TEST_F(VLWebGLUniformTest, EachShapeTakesItsValuesAsThePartsRulesSay) {
    struct Row {
        std::string name;
        std::function<void(VLCanvasWebGLRenderingContext&, JSContextRef, JSValueRef location)> set;
        std::string uniform; // read back
        std::string value;   // as JSON, or the elements of a typed array
        // False when the call must be refused before any glUniform1fv, 2fv or 3fv call is made.
        bool called = true;
    };
    const std::vector<Row> rows = {
        {"vec3 from too few values",
         [&](auto& gl, auto ctx, auto location) { gl.uniform3fv(ctx, location, evaluate("[1, 2]")); },
         "v3[0]", "[0,0,0]", false},
        {"two vec3 from six values",
         [&](auto& gl, auto ctx, auto location) {
             // The location of "v3" starts at element 0, so six values fill both vec3s and v3[1]
             // reads the last three.
             gl.uniform3fv(ctx, location, evaluate("[1, 2, 3, 4, 5, 6]"));
         },
         "v3[1]", "[4,5,6]"},
        {"a Float64Array converted element by element",
         [&](auto& gl, auto ctx, auto location) {
             gl.uniform2fv(ctx, location, evaluate("new Float64Array([0.5, 1.5])"));
         },
         "v2", "[0.5,1.5]"},
        {"a Float32Array of odd length",
         [&](auto& gl, auto ctx, auto location) {
             gl.uniform2fv(ctx, location, evaluate("new Float32Array(3)"));
         },
         "v2", "[0.5,1.5]", false},
        {"an empty array",
         [&](auto& gl, auto ctx, auto location) { gl.uniform1fv(ctx, location, evaluate("[]")); }, "f", "0",
         false},
        {"a number where an array goes",
         [&](auto& gl, auto ctx, auto location) { gl.uniform1fv(ctx, location, JSValueMakeNumber(ctx, 1)); },
         "f", "0", false},
        {"a string is 0",
         [&](auto& gl, auto ctx, auto location) {
             // 5 is set first, so reading back 0 shows that the string was taken as 0 rather than
             // left unset.
             gl.uniform1f(ctx, location, JSValueMakeNumber(ctx, 5));
             gl.uniform1f(ctx, location, string("2"));
         },
         "f", "0"},
        {"true is 1",
         [&](auto& gl, auto ctx, auto location) {
             gl.uniform1f(ctx, location, JSValueMakeBoolean(ctx, true));
         },
         "f", "1"},
        {"a length of 3,000,000 is read as 2^20 elements",
         [&](auto& gl, auto ctx, auto location) {
             // Only three indices have getters; each records its index in `reads` and returns 2.
             // fa[3] therefore reads 2, while the cap keeps index 1048576 from being read.
             gl.uniform1fv(ctx, location,
                           evaluate("var reads = []; var huge = { length: 3000000 };"
                                    "for (const at of [3, 1048575, 1048576]) Object.defineProperty(huge, at,"
                                    " { get() { reads.push(at); return 2; } }); huge"));
         },
         "fa[3]", "2"},
        {"a mat3",
         [&](auto& gl, auto ctx, auto location) {
             gl.uniformMatrix3fv(ctx, location, GL_FALSE, evaluate("[1, 2, 3, 4, 5, 6, 7, 8, 9]"));
         },
         "m3", "[1,2,3,4,5,6,7,8,9]"},
        {"a transposed mat3 in OpenGL ES 3",
         [&](auto& gl, auto ctx, auto location) {
             // With transpose set to GL_TRUE, the nine values are taken row by row, so the columns
             // read back as 1, 4, 7 / 2, 5, 8 / 3, 6, 9.
             gl.uniformMatrix3fv(ctx, location, GL_TRUE, evaluate("[1, 2, 3, 4, 5, 6, 7, 8, 9]"));
         },
         "m3", "[1,4,7,2,5,8,3,6,9]"},
        {"integers truncated",
         [&](auto& gl, auto ctx, auto location) {
             // Each element converts as the scalar calls do: 1.9 and −1.9 truncate to 1 and −1,
             // true becomes 1 and the string '3' becomes 0.
             gl.uniform4iv(ctx, location, evaluate("[1.9, -1.9, true, '3']"));
         },
         "iv4", "[1,-1,1,0]"},
        {"an integer from numbers",
         [&](auto& gl, auto ctx, auto location) { gl.uniform1i(ctx, location, JSValueMakeNumber(ctx, 7.9)); },
         "i", "7"},
    };
    onJSThread([&] {
        context = make();
        VLCanvasWebGLRenderingContext& gl = *context;
        JSValueRef program = this->program(kUniformVertexShader, kUniformFragmentShader);
        gl.useProgram(ctx(), program);
        for (const Row& row : rows) {
            SCOPED_TRACE(row.name);
            // "v3[0]" becomes "v3", so the set call uses the location of the whole array, starting
            // at element 0.
            const std::string base = row.uniform.substr(0, row.uniform.find('['));
            JSValueRef setLocation = gl.getUniformLocation(ctx(), program, string(base));
            // Only these three entry points are counted, which covers the float rows marked as not
            // called.
            VLGLCallCounter<glUniform1fv> calls1fv;
            VLGLCallCounter<glUniform2fv> calls2fv;
            VLGLCallCounter<glUniform3fv> calls3fv;
            row.set(gl, ctx(), setLocation);
            if (!row.called) {
                EXPECT_EQ(calls1fv.calls() + calls2fv.calls() + calls3fv.calls(), 0);
            }
            JSValueRef value =
                gl.getUniform(ctx(), program, gl.getUniformLocation(ctx(), program, string(row.uniform)));
            // Arrays returned by getUniform are compared by their elements, and scalars as JSON.
            EXPECT_EQ(JSValueIsObject(ctx(), value) ? elements(value) : json(value), row.value);
            EXPECT_EQ(number(gl.getError(ctx())), GL_NO_ERROR);
        }
        EXPECT_EQ(elements(evaluate("reads")), "[3,1048575]") << "read up to element 2^20 − 1, no further";
    });
}

} // namespace
