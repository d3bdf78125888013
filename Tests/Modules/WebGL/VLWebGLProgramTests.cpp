/*
 * Drives a WebGL rendering context from C++ on the JS thread, through a fixture that builds
 * contexts, shaders and programs and turns JS values into strings for comparison. Each test makes
 * a fresh context inside onJSThread, so its JS values and GL calls stay on that thread. The tests
 * draw a triangle and read its pixels back, query shaders and programs, check the fixed precision
 * formats, read uniforms for context versions 1 and 2, and ask for a compute work group size.
 * After steps that should set or leave a GL error, the tests read it back through getError.
 */
#include "Core/Engine/JS/VLJSValueBridge.h"
#include "Modules/WebGL/Objects/VLWebGLObjectJSBindingBase.h"
#include "Tests/Modules/WebGL/VLGLGetterStandIn.h"
#include "Tests/Modules/WebGL/VLWebGLContextTest.h"
#include "Tests/Support/VLGLCallCounter.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

// Adds one helper to the WebGL context fixture, so that active-info objects can be compared as
// plain strings.
class VLWebGLProgramTest : public VLWebGLContextTest {
protected:
    // A WebGLActiveInfo as [name, size, type].
    std::string activeInfo(JSValueRef info) const {
        // Runs a JS arrow function on the object, so the test sees the three properties exactly as
        // a script would read them, with the type as GL's enum number.
        return apply("(info => JSON.stringify([info.name, info.size, info.type]))", info);
    }
};
using Pixel = std::array<uint8_t, 4>;

// Passes the 2D attribute straight through as the clip-space position, so vertices in [-1, 1] span
// the whole viewport.
constexpr const char* kPositionVertexShader = "attribute vec2 position;\n"
                                              "void main() { gl_Position = vec4(position, 0.0, 1.0); }\n";
// Paints every fragment with the uniform color, which the tests set before drawing.
constexpr const char* kColorFragmentShader = "precision mediump float;\n"
                                             "uniform vec4 color;\n"
                                             "void main() { gl_FragColor = color; }\n";

TEST_F(VLWebGLProgramTest, AProgramDrawsATriangleThroughTheContextsMethods) {
    onJSThread([&] {
        // The pixel loop below treats the drawing buffer this context makes as 16 × 16.
        context = make();
        VLCanvasWebGLRenderingContext& gl = *context;
        JSValueRef program = this->program(kPositionVertexShader, kColorFragmentShader);
        gl.useProgram(ctx(), program);
        // getParameter must answer the very JS object that was made current, which is why the
        // check uses strict equality.
        EXPECT_TRUE(JSValueIsStrictEqual(ctx(), gl.getParameter(ctx(), GL_CURRENT_PROGRAM), program));
        JSValueRef buffer = gl.createBuffer(ctx());
        gl.bindBuffer(ctx(), GL_ARRAY_BUFFER, buffer);
        // The three vertices (-1,-1), (1,-1) and (-1,1) cover the lower-left half of clip space.
        gl.bufferData(ctx(), GL_ARRAY_BUFFER, GL_STATIC_DRAW, 0,
                      evaluate("new Float32Array([-1,-1, 1,-1, -1,1])"), false);
        // The location comes back as a JS number and is turned into a GLint, because the attribute
        // calls take GL integers.
        const GLint position = GLint(number(gl.getAttribLocation(ctx(), program, string("position"))));
        gl.enableVertexAttribArray(GLuint(position));
        gl.vertexAttribPointer(GLuint(position), 2, GL_FLOAT, GL_FALSE, 0, 0);
        gl.uniform4f(ctx(), gl.getUniformLocation(ctx(), program, string("color")),
                     JSValueMakeNumber(ctx(), 0), JSValueMakeNumber(ctx(), 1), JSValueMakeNumber(ctx(), 0),
                     JSValueMakeNumber(ctx(), 1));
        // Clearing the flag first lets the check after drawArrays prove that drawing itself marks
        // the frame for presenting.
        gl.setNeedsPresenting(false);
        gl.drawArrays(GL_TRIANGLES, 0, 3);
        EXPECT_TRUE(gl.needsPresenting());
        EXPECT_EQ(number(gl.getError(ctx())), GL_NO_ERROR);
        for (int32_t y = 0; y < 16; ++y) {
            for (int32_t x = 0; x < 16; ++x) {
                // A pixel lies inside the triangle when x + y < 15. For example, (3, 4) gives 7
                // and must be green, while (10, 9) gives 19 and must stay clear.
                if (x + y == 15)
                    continue; // the diagonal is drawn by the rasteriser's rule
                EXPECT_EQ(context->pixel(x, y), x + y < 15 ? (Pixel{0, 255, 0, 255}) : (Pixel{0, 0, 0, 0}))
                    << x << ", " << y;
            }
        }
        // The flag is reset again so that the next check shows clear marks the frame by itself.
        gl.setNeedsPresenting(false);
        gl.clear(GL_COLOR_BUFFER_BIT);
        EXPECT_TRUE(gl.needsPresenting());
        // Pixel (1, 1) was green before the clear, so all zeros proves the clear reached the
        // buffer with the default clear color.
        EXPECT_EQ(context->pixel(1, 1), (Pixel{0, 0, 0, 0}));
    });
}

// Checks the JS type of each getter's answer: booleans for statuses, numbers for counts and types,
// and strings for logs and sources.
TEST_F(VLWebGLProgramTest, IntrospectionAnswersTypesLogsSourcesAndLocations) {
    onJSThread([&] {
        context = make();
        VLCanvasWebGLRenderingContext& gl = *context;
        // The main function reads both u and color, so the linker keeps them as active uniforms.
        const std::string fragment = "precision mediump float;\n"
                                     "uniform float u[4];\n"
                                     "uniform vec4 color;\n"
                                     "void main() { gl_FragColor = color * u[0] * u[3]; }\n";
        JSValueRef vertex = shader(GL_VERTEX_SHADER, kPositionVertexShader);
        EXPECT_EQ(json(gl.getShaderParameter(ctx(), vertex, GL_COMPILE_STATUS)), "true");
        EXPECT_EQ(json(gl.getShaderParameter(ctx(), vertex, GL_DELETE_STATUS)), "false");
        EXPECT_EQ(json(gl.getShaderParameter(ctx(), vertex, GL_SHADER_TYPE)),
                  std::to_string(GL_VERTEX_SHADER));
        EXPECT_EQ(json(gl.getShaderInfoLog(ctx(), vertex)), "\"\"");
        EXPECT_EQ(VLJSValueToNSString(ctx(), gl.getShaderSource(ctx(), vertex)), kPositionVertexShader);
        // A shader that fails to compile must report false and a non-empty info log.
        JSValueRef broken = shader(GL_FRAGMENT_SHADER, "void main() { nonsense; }");
        EXPECT_EQ(json(gl.getShaderParameter(ctx(), broken, GL_COMPILE_STATUS)), "false");
        EXPECT_NE(json(gl.getShaderInfoLog(ctx(), broken)), "\"\"");

        JSValueRef program = this->program(kPositionVertexShader, fragment);
        EXPECT_EQ(json(gl.getProgramParameter(ctx(), program, GL_COMPILE_STATUS)), "0")
            << "a number for programs";
        // The program is validated first, so the VALIDATE_STATUS query below asks about a
        // validation that has already run.
        gl.validateProgram(ctx(), program);
        for (GLenum pname : {GL_LINK_STATUS, GL_VALIDATE_STATUS, GL_COMPLETION_STATUS_KHR, GL_DELETE_STATUS})
            EXPECT_TRUE(JSValueIsBoolean(ctx(), gl.getProgramParameter(ctx(), program, pname))) << pname;
        // The array u counts as one active uniform with size 4, so two uniforms in all.
        EXPECT_EQ(json(gl.getProgramParameter(ctx(), program, GL_ACTIVE_UNIFORMS)), "2");
        EXPECT_EQ(json(gl.getProgramInfoLog(ctx(), program)), "\"\"");
        // Drops any error left by the COMPLETION_STATUS_KHR query, so the INVALID_VALUE checked
        // below comes only from out-of-range indexes.
        glGetError(); // COMPLETION_STATUS_KHR is not every GL's

        // Active info, by index until none is left.
        std::vector<std::string> uniforms;
        // The loop ends at the first null. Here that is index 2, which also leaves GL's
        // INVALID_VALUE behind.
        for (GLuint index = 0;; ++index) {
            JSValueRef info = gl.getActiveUniform(ctx(), program, index);
            if (JSValueIsNull(ctx(), info))
                break;
            EXPECT_EQ(kind(info), "WebGLActiveInfo");
            uniforms.push_back(activeInfo(info));
        }
        // An array is listed once, under the name of its first element, with its length as the
        // size.
        EXPECT_EQ(uniforms, (std::vector<std::string>{R"(["u[0]",4,5126])", R"(["color",1,35666])"}));
        JSValueRef attribute = gl.getActiveAttrib(ctx(), program, 0);
        EXPECT_EQ(activeInfo(attribute), R"(["position",1,35664])");
        // Index 1 is past the only attribute, so the answer is null.
        EXPECT_EQ(json(gl.getActiveAttrib(ctx(), program, 1)), "null");
        EXPECT_EQ(number(gl.getError(ctx())), GL_INVALID_VALUE) << "GL's, for the indexes past the last";

        EXPECT_EQ(json(gl.getAttribLocation(ctx(), program, string("position"))), "0");
        // A number is not treated as the name "0": any name that is not a string gives -1.
        EXPECT_EQ(json(gl.getAttribLocation(ctx(), program, JSValueMakeNumber(ctx(), 0))), "-1");
        EXPECT_EQ(json(gl.getAttribLocation(ctx(), program, string("absent"))), "-1");
        // An element other than the first still gets a location object of its own.
        EXPECT_EQ(kind(gl.getUniformLocation(ctx(), program, string("u[2]"))), "WebGLUniformLocation");
        EXPECT_EQ(json(gl.getUniformLocation(ctx(), program, string("absent"))), "null");
        // A plain object as the name gives null, the same as an unknown name.
        EXPECT_EQ(json(gl.getUniformLocation(ctx(), program, evaluate("({})"))), "null");
        // Names that are not strings do nothing.
        gl.bindAttribLocation(ctx(), program, 3, JSValueMakeNumber(ctx(), 1));
        gl.shaderSource(ctx(), vertex, JSValueMakeNumber(ctx(), 1));
        // The source still reads as the vertex text, so the numeric source passed just above was
        // ignored.
        EXPECT_EQ(VLJSValueToNSString(ctx(), gl.getShaderSource(ctx(), vertex)), kPositionVertexShader);
        EXPECT_EQ(number(gl.getError(ctx())), GL_NO_ERROR);
    });
}

// Checks the array naming on its own, along with what getActiveUniform answers for a past-the-end
// index and for an object that is not a program.
TEST_F(VLWebGLProgramTest, ActiveInfoNamesArraysByTheirFirstElement) {
    onJSThread([&] {
        context = make();
        JSValueRef program =
            this->program(kPositionVertexShader, "precision mediump float;\n"
                                                 "uniform float u[4];\n"
                                                 "void main() { gl_FragColor = vec4(u[3]); }\n");
        EXPECT_EQ(activeInfo(context->getActiveUniform(ctx(), program, 0)), R"(["u[0]",4,5126])");
        EXPECT_EQ(json(context->getActiveUniform(ctx(), program, 1)), "null");
        // A plain object in place of a program gives null.
        EXPECT_EQ(json(context->getActiveUniform(ctx(), evaluate("({})"), 0)), "null");
        // After the two null answers above, the error read back is INVALID_VALUE.
        EXPECT_EQ(number(context->getError(ctx())), GL_INVALID_VALUE);
    });
}

// Precision queries answer fixed values, and the glGetShaderPrecisionFormat counter must stay at
// zero for the whole run.
TEST_F(VLWebGLProgramTest, PrecisionFormatsAreFixedAndAskGLNothing) {
    struct Case {
        GLenum shaderType;
        GLenum precisionType;
        std::string answer;
    };
    // The same float answer is expected for low, medium and high precision, for both shader types.
    const std::string floats = R"({"rangeMin":127,"rangeMax":127,"precision":23})";
    const std::string ints = R"({"rangeMin":31,"rangeMax":30,"precision":0})";
    std::vector<Case> cases;
    for (GLenum shaderType : {GL_VERTEX_SHADER, GL_FRAGMENT_SHADER}) {
        for (GLenum precisionType : {GL_LOW_FLOAT, GL_MEDIUM_FLOAT, GL_HIGH_FLOAT})
            cases.push_back({shaderType, precisionType, floats});
        for (GLenum precisionType : {GL_LOW_INT, GL_MEDIUM_INT, GL_HIGH_INT})
            cases.push_back({shaderType, precisionType, ints});
        // One above the highest precision enum the loops use must give no object, which the test
        // reads as "undefined".
        cases.push_back({shaderType, GL_HIGH_INT + 1, "undefined"});
    }
    // A compute shader type is not accepted, even with a valid precision.
    cases.push_back({GL_COMPUTE_SHADER, GL_HIGH_FLOAT, "undefined"});
    onJSThread([&] {
        context = make();
        VLGLCallCounter<glGetShaderPrecisionFormat> asked;
        for (const Case& test : cases) {
            JSValueRef format = context->getShaderPrecisionFormat(ctx(), test.shaderType, test.precisionType);
            // A null reference is mapped to "undefined", so it can be compared with the expected
            // strings.
            const std::string answer =
                format ? apply("(f => JSON.stringify({rangeMin: f.rangeMin, rangeMax: f.rangeMax,"
                               " precision: f.precision}))",
                               format)
                       : "undefined";
            EXPECT_EQ(answer, test.answer) << test.shaderType << " " << test.precisionType;
            if (format) {
                // Only a returned object is checked for its binding class.
                EXPECT_EQ(kind(format), "WebGLShaderPrecisionFormat");
            }
        }
        // Every answer above had to come without asking GL.
        EXPECT_EQ(asked.calls(), 0);
    });
}

TEST_F(VLWebGLProgramTest, GetUniformFindsTypesAndAnswersByVersion) {
    const std::string fragment =
        "precision mediump float;\n"
        "uniform float u[4];\n"
        "uniform sampler2D picture;\n"
        "uniform mat2 m;\n"
        "uniform ivec3 iv;\n"
        "uniform bool b;\n"
        "uniform bvec2 bv;\n"
        "void main() { gl_FragColor = texture2D(picture, vec2(u[2]) * m[0]) * float(iv.x)"
        " * (b ? 1.0 : 0.0) * (bv.y ? 1.0 : 0.5); }\n";
    // Version 2 contexts are read through getUniform2 and version 1 contexts through getUniform,
    // as the uniform lambda picks.
    for (uint64_t version : {1, 2}) {
        SCOPED_TRACE(version);
        onJSThread([&] {
            context = make({.version = version});
            VLCanvasWebGLRenderingContext& gl = *context;
            JSValueRef program = this->program(kPositionVertexShader, fragment);
            gl.useProgram(ctx(), program);
            const auto location = [&](const char* name) {
                return gl.getUniformLocation(ctx(), program, string(name));
            };
            const auto uniform = [&](const char* name) {
                return json(version == 2 ? gl.getUniform2(ctx(), program, location(name))
                                         : gl.getUniform(ctx(), program, location(name)));
            };
            // Setting "u" with four values fills all four elements: 1, 2, 3.5 and 4.
            gl.uniform1fv(ctx(), location("u"), evaluate("[1, 2, 3.5, 4]"));
            gl.uniform1i(ctx(), location("picture"), JSValueMakeNumber(ctx(), 3));
            gl.uniformMatrix2fv(ctx(), location("m"), GL_FALSE, evaluate("[1, 2, 3, 4]"));
            gl.uniform3iv(ctx(), location("iv"), evaluate("new Int32Array([-1, 0, 7])"));
            gl.uniform1i(ctx(), location("b"), JSValueMakeNumber(ctx(), 1));
            gl.uniform2iv(ctx(), location("bv"), evaluate("[0, 5]"));
            EXPECT_EQ(uniform("u[2]"), "3.5") << "element 2, found by trying elements 1 and 2";
            // The bare name "u" locates element 0, so the answer is 1.
            EXPECT_EQ(uniform("u"), "1");
            // The sampler's unit, 3, is answered only by version 2. Version 1 gives undefined.
            EXPECT_EQ(uniform("picture"), version == 2 ? "3" : "undefined");
            // Matrix and integer-vector values come back as typed arrays matching their component
            // type.
            EXPECT_EQ(kind(gl.getUniform(ctx(), program, location("m"))), "Float32Array");
            EXPECT_EQ(elements(gl.getUniform(ctx(), program, location("m"))), "[1,2,3,4]");
            EXPECT_EQ(kind(gl.getUniform(ctx(), program, location("iv"))), "Int32Array");
            EXPECT_EQ(elements(gl.getUniform(ctx(), program, location("iv"))), "[-1,0,7]");
            // Booleans set as integers read back as booleans: 1 gives true, and [0, 5] gives
            // [false, true].
            EXPECT_EQ(uniform("b"), "true");
            EXPECT_EQ(uniform("bv"), "[false,true]");
            // A location of another program: no value, and WebGL's INVALID_OPERATION.
            JSValueRef other =
                this->program(kPositionVertexShader, "precision mediump float;\n"
                                                     "uniform float many[32];\n"
                                                     "void main() { gl_FragColor = vec4(many[31]); }\n");
            // The location of the other program's last element is the one used against the first
            // program.
            JSValueRef stranger = gl.getUniformLocation(ctx(), other, string("many[31]"));
            // Version 2 answers null and version 1 answers undefined.
            EXPECT_EQ(json(version == 2 ? gl.getUniform2(ctx(), program, stranger)
                                        : gl.getUniform(ctx(), program, stranger)),
                      version == 2 ? "null" : "undefined");
            EXPECT_EQ(number(gl.getError(ctx())), GL_INVALID_OPERATION);
            // The error is reported only once, so a second read finds none.
            EXPECT_EQ(number(gl.getError(ctx())), GL_NO_ERROR);
        });
    }
}

TEST_F(VLWebGLProgramTest, ComputeWorkGroupSizeAnswersItsFirstValue) {
    onJSThread([&] {
        context = make();
        VLCanvasWebGLRenderingContext& gl = *context;
        // OpenGL ES 3.2 compiles compute shaders, also for a version 1 context; WebGL refuses their
        // version, so GL compiles this one directly.
        JSValueRef compute = shader(GL_COMPUTE_SHADER, "#version 310 es\n"
                                                       "layout(local_size_x = 7, local_size_y = 2) in;\n"
                                                       "void main() {}\n");
        // The value from VLGetWebGLObjectIndexFromJSValue is passed to glCompileShader as the GL
        // name of the shader behind the JS object.
        glCompileShader(VLGetWebGLObjectIndexFromJSValue(ctx(), compute));
        JSValueRef program = gl.createProgram(ctx());
        gl.attachShader(ctx(), program, compute);
        gl.linkProgram(ctx(), program);
        // The program parameter holds three sizes, 7, 2 and 1, and the getter answers only the
        // first, local_size_x.
        EXPECT_EQ(json(gl.getProgramParameter(ctx(), program, GL_COMPUTE_WORK_GROUP_SIZE)), "7");
        // The three values, written where the address sanitizer sees them.
        VLGLGetterStandIn<glGetProgramiv> size(GL_COMPUTE_WORK_GROUP_SIZE, {9, 2, 1});
        // With glGetProgramiv made to write 9, 2 and 1, the answer is still just the first value.
        EXPECT_EQ(json(gl.getProgramParameter(ctx(), program, GL_COMPUTE_WORK_GROUP_SIZE)), "9");
    });
}

} // namespace
