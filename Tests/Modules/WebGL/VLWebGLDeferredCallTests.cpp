/*
 * Tests that the uniforms and draws a WebGL context keeps back are carried out in their call
 * order, each with the state that held when it was called. Calls made in between, such as blend
 * changes, clears, resizes, program switches, error reads and edits to the source arrays, must not
 * change that. The fixture's useCover sets up a triangle covering the whole canvas with additive
 * blending, so each draw adds its colour to every pixel. draw sets the colour uniform and draws
 * once. Every case ends by checking pixel (0, 0) and that no error is left queued.
 */
#include "Tests/Modules/WebGL/VLWebGLContextTest.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

// Passes the 2D position straight through, with z 0 and w 1.
constexpr const char* kKeptCoverVertex = "attribute vec2 position;\n"
                                         "void main() { gl_Position = vec4(position, 0.0, 1.0); }\n";
constexpr const char* kKeptColorFragment = "precision mediump float;\n"
                                           "uniform vec4 color;\n"
                                           "void main() { gl_FragColor = color; }\n";

// Writes the matrix's two columns as the colour, so m's four values become red, green, blue and
// alpha.
constexpr const char* kKeptMatrixFragment = "precision mediump float;\n"
                                            "uniform mat2 m;\n"
                                            "void main() { gl_FragColor = vec4(m[0], m[1]); }\n";

using Pixel = std::array<uint8_t, 4>;

// Uniforms and draws are kept back and made together later: these show them made in the order and the
// state they were called in, whatever comes between.
class VLWebGLDeferredCallTest : public VLWebGLContextTest {
protected:
    // A program drawing `color` over the whole canvas, in use, with its location; draws add up.
    JSValueRef useCover(VLCanvasWebGLRenderingContext& gl) {
        JSValueRef cover = program(kKeptCoverVertex, kKeptColorFragment);
        gl.useProgram(ctx(), cover);
        gl.bindBuffer(ctx(), GL_ARRAY_BUFFER, gl.createBuffer(ctx()));
        // The vertices (-1,-1), (3,-1) and (-1,3) form one triangle whose right angle sits at
        // (-1,-1) and which covers the whole clip square, so one draw of 3 vertices reaches every
        // pixel.
        gl.bufferData(ctx(), GL_ARRAY_BUFFER, GL_STATIC_DRAW, 0,
                      evaluate("new Float32Array([-1, -1, 3, -1, -1, 3])"), false);
        const auto position = GLuint(number(gl.getAttribLocation(ctx(), cover, string("position"))));
        gl.vertexAttribPointer(position, 2, GL_FLOAT, GL_FALSE, 0, 0);
        gl.enableVertexAttribArray(position);
        gl.enable(GL_BLEND);
        // With ONE, ONE each draw adds its colour to what is already there. Drawn values
        // accumulate and saturate at 255.
        gl.blendFunc(GL_ONE, GL_ONE);
        return gl.getUniformLocation(ctx(), cover, string("color"));
    }

    // The colour, in 255ths, set and drawn once.
    void draw(VLCanvasWebGLRenderingContext& gl, JSValueRef location, Pixel color) {
        std::array<JSValueRef, 4> numbers{};
        for (size_t index = 0; index < numbers.size(); ++index)
            numbers[index] = JSValueMakeNumber(ctx(), color[index] / 255.0);
        gl.uniform4f(ctx(), location, numbers[0], numbers[1], numbers[2], numbers[3]);
        gl.drawArrays(GL_TRIANGLES, 0, 3);
    }

    GLenum error(VLCanvasWebGLRenderingContext& gl) { return GLenum(number(gl.getError(ctx()))); }
};

TEST_F(VLWebGLDeferredCallTest, KeptCallsAreMadeBeforeAnythingElseOfTheirContext) {
    struct Case {
        std::string name;
        std::function<void(VLOffscreenCanvasWebGLContext&, JSValueRef color)> run;
        Pixel pixel;
    };
    const std::vector<Case> cases = {
        {"many more draws than the list holds, each adding 1",
         [&](auto& gl, JSValueRef color) {
             // 300 draws of 1 would sum past 255, so red saturates at 255. This also shows that no
             // kept draw is lost when many are queued.
             for (int turn = 0; turn < 300; ++turn)
                 draw(gl, color, {1, 0, 0, 0});
         },
         {255, 0, 0, 0}},
        {"draws of 1 up to 200",
         [&](auto& gl, JSValueRef color) {
             // 200 draws of 1 stay below saturation, so green reads exactly 200.
             for (int turn = 0; turn < 200; ++turn)
                 draw(gl, color, {0, 1, 0, 0});
         },
         {0, 200, 0, 0}},
        {"a uniform set again after a draw with no draw after it",
         [&](auto& gl, JSValueRef color) {
             draw(gl, color, {0, 0, 7, 0});
             // This uniform comes after the last draw, so it changes no pixel. Reading it back
             // still shows the new value, because the kept call is made before the read.
             gl.uniform4f(ctx(), color, JSValueMakeNumber(ctx(), 1), JSValueMakeNumber(ctx(), 0),
                          JSValueMakeNumber(ctx(), 0), JSValueMakeNumber(ctx(), 0));
             const std::string value =
                 elements(gl.getUniform(ctx(), gl.getParameter(ctx(), GL_CURRENT_PROGRAM), color));
             EXPECT_EQ(value, "[1,0,0,0]");
         },
         {0, 0, 7, 0}},
        {"a second program's draw after the first's",
         [&](auto& gl, JSValueRef color) {
             draw(gl, color, {9, 0, 0, 0});
             JSValueRef second = program(kKeptCoverVertex, kKeptColorFragment);
             gl.useProgram(ctx(), second);
             // The second program's location is used while the second program is in use. Blending
             // stays on, so 9 red and 9 green add up.
             draw(gl, gl.getUniformLocation(ctx(), second, string("color")), {0, 9, 0, 0});
         },
         {9, 9, 0, 0}},
        {"a blend changed between draws",
         [&](auto& gl, JSValueRef color) {
             draw(gl, color, {20, 0, 0, 0});
             // ZERO, ONE keeps the destination, so the second draw of 99 must add nothing. The
             // kept first draw must use the blend that held when it was called.
             gl.blendFunc(GL_ZERO, GL_ONE);
             draw(gl, color, {99, 0, 0, 0});
         },
         {20, 0, 0, 0}},
        {"a resize after the draws clears them",
         [&](auto& gl, JSValueRef color) {
             draw(gl, color, {50, 0, 0, 0});
             // The resize happens after the draw, and its clear wipes the 50, leaving transparent
             // black.
             gl.setWidth(8);
         },
         {0, 0, 0, 0}},
        {"a clear after the draws",
         [&](auto& gl, JSValueRef color) {
             draw(gl, color, {50, 0, 0, 0});
             // The clear removes the first draw's 50, and only the later 3 of blue remains.
             gl.clear(GL_COLOR_BUFFER_BIT);
             draw(gl, color, {0, 0, 3, 0});
         },
         {0, 0, 3, 0}},
        {"a vector and a matrix kept as they were when set, their arrays changed after",
         [&](auto& gl, JSValueRef color) {
             JSValueRef values = evaluate("globalThis.values = new Float32Array([0, 0, 0.2, 0]); values");
             // 0.2 of 255 gives 51 blue. Setting values[2] to 1 afterwards must not reach the kept
             // uniform.
             gl.uniform4fv(ctx(), color, values);
             gl.drawArrays(GL_TRIANGLES, 0, 3);
             evaluate("values[2] = 1");
             JSValueRef matrix = program(kKeptCoverVertex, kKeptMatrixFragment);
             gl.useProgram(ctx(), matrix);
             values = evaluate("values.set([0.1, 0, 0, 0]); values");
             // m = [0.1, 0, 0, 0] gives vec4(0.1, 0, 0, 0), which is 25.5 and rounds to 26 red.
             // This is added to the earlier 51 blue, and the later write of 1 must not show.
             gl.uniformMatrix2fv(ctx(), gl.getUniformLocation(ctx(), matrix, string("m")), GL_FALSE, values);
             gl.drawArrays(GL_TRIANGLES, 0, 3);
             evaluate("values[0] = 1");
         },
         {26, 0, 51, 0}},
        {"an error of a kept uniform, read at once",
         [&](auto& gl, JSValueRef color) {
             // An integer uniform on a vec4 location is refused. The error is readable at once
             // even though the uniform call is kept, and it is reported only once.
             gl.uniform1i(ctx(), color, JSValueMakeNumber(ctx(), 1));
             EXPECT_EQ(error(gl), GLenum(GL_INVALID_OPERATION));
             EXPECT_EQ(error(gl), GLenum(GL_NO_ERROR));
         },
         {0, 0, 0, 0}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        onJSThread([&] {
            context = make();
            JSValueRef color = useCover(*context);
            test.run(*context, color);
            EXPECT_EQ(context->pixel(0, 0), test.pixel);
            EXPECT_EQ(error(*context), GLenum(GL_NO_ERROR));
        });
    }
}

// Two contexts on one thread: each one's kept calls are made in its own GL, whichever is current.
TEST_F(VLWebGLDeferredCallTest, EachContextMakesItsKeptCallsInItsOwnGL) {
    onJSThread([&] {
        context = make();
        std::shared_ptr<VLOffscreenCanvasWebGLContext> other = make();
        JSValueRef color = useCover(*context);
        // The fixture makes programs in its own context.
        std::swap(context, other);
        JSValueRef otherColor = useCover(*context);
        std::swap(context, other);
        // The draws are interleaved 100 times. The other context gets 2 green each time for 200 in
        // total, and this one gets 1 red each time, plus a last 5 blue.
        for (int turn = 0; turn < 100; ++turn) {
            draw(*context, color, {1, 0, 0, 0});
            draw(*other, otherColor, {0, 2, 0, 0});
        }
        draw(*context, color, {0, 0, 5, 0});
        EXPECT_EQ(other->pixel(0, 0), (Pixel{0, 200, 0, 0}));
        EXPECT_EQ(context->pixel(0, 0), (Pixel{100, 0, 5, 0}));
        // The other context is released inside the block, while still on the JavaScript thread.
        other = nullptr;
    });
}

} // namespace
