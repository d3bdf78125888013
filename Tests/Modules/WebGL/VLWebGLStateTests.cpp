/*
 * Runs a table of cases, each against a fresh context in every WebGL version it lists, and checks
 * what a script would see from the calls through getError, getParameter, getUniform and read-back
 * pixels. makeDrawing first builds a context that draws opaque red over the whole canvas. A
 * refused draw therefore leaves pixel (1, 1) transparent, and a drawn one turns it red. A case's
 * `run` step executes on the JS thread. When the case also has `then`, the collector runs between
 * the two steps, outside the JS thread, so only what the context itself keeps alive survives.
 */
#include "Tests/Modules/WebGL/VLWebGLContextTest.h"
#include "Tests/Support/VLGLCallCounter.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace {

using StatePixel = std::array<uint8_t, 4>;

// gl_PointSize is 1 so that a GL_POINTS draw, as in the bounds case, covers one pixel per vertex.
constexpr const char* kStateVertexShader = "attribute vec2 position;\n"
                                           "void main() { gl_Position = vec4(position, 0.0, 1.0);"
                                           " gl_PointSize = 1.0; }\n";
// Every fragment takes the uniform `color`, so the whole covered canvas shows whatever the case
// set last.
constexpr const char* kStateFragmentShader = "precision mediump float;\n"
                                             "uniform vec4 color;\n"
                                             "void main() { gl_FragColor = color; }\n";

// The fixture is handed to each case's lambdas by reference; every makeDrawing call replaces
// `context` and `drawing`, so a case sees only the state that call set up.
class VLWebGLStateTest : public VLWebGLContextTest {
public:
    // For the cases' steps.
    using VLWebGLContextTest::context;
    using VLWebGLContextTest::evaluate;
    using VLWebGLContextTest::json;
    using VLWebGLContextTest::program;
    using VLWebGLContextTest::string;

    // A fresh context of the version drawing red with its program, whose attribute "position" (at 0)
    // reads three vertices covering the canvas from a buffer that only the default vertex array holds.
    void makeDrawing(uint64_t version) {
        // Replacing `context` drops the previous case's context, so no GL or script state carries
        // over between cases or versions.
        context = make({.version = version});
        VLCanvasWebGLRenderingContext& gl = *context;
        drawing = program(kStateVertexShader, kStateFragmentShader);
        gl.useProgram(ctx(), drawing);
        gl.uniform4f(ctx(), gl.getUniformLocation(ctx(), drawing, string("color")), js(1), js(0), js(0),
                     js(1));
        // The buffer's script wrapper is stored nowhere, which is what the collection case relies
        // on.
        gl.bindBuffer(ctx(), GL_ARRAY_BUFFER, gl.createBuffer(ctx()));
        gl.bufferData(ctx(), GL_ARRAY_BUFFER, GL_STATIC_DRAW, 0,
                      evaluate("new Float32Array([-1,-1, 3,-1, -1,3])"), false);
        // The pointer records the buffer bound to ARRAY_BUFFER at this moment, so unbinding it
        // below does not detach it from attribute 0.
        gl.vertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, 0);
        gl.enableVertexAttribArray(0);
        // After this, attribute 0 of the default vertex array is the buffer's only holder.
        gl.bindBuffer(ctx(), GL_ARRAY_BUFFER, JSValueMakeNull(ctx()));
    }

    JSValueRef js(double value) const { return JSValueMakeNumber(ctx(), value); }
    JSValueRef null() const { return JSValueMakeNull(ctx()); }
    // The error the context answers now; getError makes the calls kept back first.
    GLenum error() { return GLenum(number(context->getError(ctx()))); }
    // The uniform "color" of the program as the version's getUniform answers it.
    std::string color(JSValueRef program) {
        JSValueRef location = context->getUniformLocation(ctx(), program, string("color"));
        // WebGL 2 contexts answer through getUniform2 and WebGL 1 ones through getUniform; both
        // results go through elements, so a vec4 reads as text such as "[0,1,0,1]".
        return elements(context->version() == 2 ? context->getUniform2(ctx(), program, location)
                                                : context->getUniform(ctx(), program, location));
    }
    // A new vertex array of the version's kind, bound.
    void bindNewVertexArray() {
        // Version 2 uses the core vertex array calls, version 1 the OES extension's.
        if (context->version() == 2)
            context->bindVertexArray(ctx(), context->createVertexArray(ctx()));
        else
            context->bindVertexArrayOES(ctx(), context->createVertexArrayOES(ctx()));
    }
    // A new element buffer of the indices, bound.
    JSValueRef bindElements(const std::string& indices) {
        // The buffer goes to the element binding of whichever vertex array is bound now, and each
        // index becomes a 16-bit value, so "0, 1, 3" fills 6 bytes.
        JSValueRef buffer = context->createBuffer(ctx());
        context->bindBuffer(ctx(), GL_ELEMENT_ARRAY_BUFFER, buffer);
        context->bufferData(ctx(), GL_ELEMENT_ARRAY_BUFFER, GL_STATIC_DRAW, 0,
                            evaluate("new Uint16Array([" + indices + "])"), false);
        // Returned so that a case can bind the same buffer to another target, as the WebGL 2 case
        // does with COPY_WRITE_BUFFER.
        return buffer;
    }

    JSValueRef drawing = nullptr;
};

// What a script sees where WebGL says what a call does, a case a row, in each version that has the calls:
// null as "none", uniform locations of a program's last link only, the collection of what only the
// default vertex array holds, and draws within their buffers.
TEST_F(VLWebGLStateTest, CallsAnswerAsWebGLSays) {
    using Context = VLCanvasWebGLRenderingContext;
    // `versions` holds 1, 2 or both; `run` starts right after makeDrawing, on the same JS-thread
    // turn.
    struct Case {
        std::string name;
        std::vector<uint64_t> versions;
        std::function<void(VLWebGLStateTest&, Context&, JSContextRef)> run;
        // Whether the script's collector runs after `run`, and `then` after it.
        std::function<void(VLWebGLStateTest&, Context&, JSContextRef)> then = nullptr;
    };
    const std::vector<Case> cases = {
        {"useProgram(null) leaves no program current, and a draw without one is refused",
         {1, 2},
         [](auto& test, Context& gl, JSContextRef ctx) {
             // Null is accepted and clears the current program without recording an error.
             gl.useProgram(ctx, test.null());
             EXPECT_EQ(test.error(), GLenum(GL_NO_ERROR));
             EXPECT_EQ(test.json(gl.getParameter(ctx, GL_CURRENT_PROGRAM)), "null");
             gl.drawArrays(GL_TRIANGLES, 0, 3);
             EXPECT_EQ(test.error(), GLenum(GL_INVALID_OPERATION));
             // Transparent black shows that the refused draw wrote nothing to the fresh canvas.
             EXPECT_EQ(test.context->pixel(1, 1), (StatePixel{0, 0, 0, 0}));
         }},
        {"framebufferRenderbuffer with null detaches",
         {1, 2},
         [](auto& test, Context& gl, JSContextRef ctx) {
             gl.bindFramebuffer(ctx, 0, GL_FRAMEBUFFER, gl.createFramebuffer(ctx), true);
             JSValueRef renderbuffer = gl.createRenderbuffer(ctx);
             gl.bindRenderbuffer(ctx, 0, GL_RENDERBUFFER, renderbuffer, true);
             gl.renderbufferStorage(GL_RENDERBUFFER, GL_RGBA4, 4, 4);
             // Attaches the renderbuffer, then detaches it by passing null in its place.
             for (JSValueRef attached : {renderbuffer, test.null()})
                 gl.framebufferRenderbuffer(ctx, GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                            attached);
             EXPECT_EQ(test.error(), GLenum(GL_NO_ERROR));
             // With nothing attached, the object type is GL_NONE, which reads back as 0.
             EXPECT_EQ(test.json(gl.getFramebufferAttachmentParameter(
                           ctx, GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE)),
                       "0");
         }},
        {"a uniform location of an earlier link or of another program sets nothing",
         {1, 2},
         [](auto& test, Context& gl, JSContextRef ctx) {
             // Taken before the relink below, which makes every earlier location of the program
             // stale.
             JSValueRef before = gl.getUniformLocation(ctx, test.drawing, test.string("color"));
             gl.linkProgram(ctx, test.drawing);
             gl.uniform4f(ctx, before, test.js(0), test.js(1), test.js(0), test.js(1));
             EXPECT_EQ(test.error(), GLenum(GL_INVALID_OPERATION));
             // A second program built from the same sources also has a "color" location, but that
             // location belongs to a program that is not current.
             JSValueRef other = test.program(kStateVertexShader, kStateFragmentShader);
             gl.uniform4fv(ctx, gl.getUniformLocation(ctx, other, test.string("color")),
                           test.evaluate("[0, 0, 1, 1]"));
             EXPECT_EQ(test.error(), GLenum(GL_INVALID_OPERATION));
             // Relinking reset the uniform from makeDrawing's red to zero, and neither refused
             // call changed it.
             EXPECT_EQ(test.color(test.drawing), "[0,0,0,0]");
             // A location of this link sets it.
             gl.uniform4f(ctx, gl.getUniformLocation(ctx, test.drawing, test.string("color")), test.js(0),
                          test.js(1), test.js(0), test.js(1));
             EXPECT_EQ(test.error(), GLenum(GL_NO_ERROR));
             EXPECT_EQ(test.color(test.drawing), "[0,1,0,1]");
         }},
        {"a buffer only the default vertex array holds outlives a collection while another is bound",
         {1, 2},
         [](auto& test, Context&, JSContextRef) { test.bindNewVertexArray(); },
         [](auto& test, Context& gl, JSContextRef ctx) {
             // `run` only bound a new vertex array, so during the collection the default one
             // holding the buffer was not bound, and the buffer's wrapper, stored nowhere, could
             // go.
             EXPECT_TRUE(test.context->buffers().names().empty()) << "its wrapper is collected";
             if (gl.version() == 2)
                 gl.bindVertexArray(ctx, test.null());
             else
                 gl.bindVertexArrayOES(ctx, test.null());
             GLint buffer = 0;
             // Queried straight from GL, bypassing the context, for attribute 0 of the default
             // vertex array that was just rebound.
             glGetVertexAttribiv(0, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING, &buffer);
             EXPECT_TRUE(glIsBuffer(GLuint(buffer))) << "not deleted by the sweep";
             gl.drawArrays(GL_TRIANGLES, 0, 3);
             EXPECT_EQ(test.error(), GLenum(GL_NO_ERROR));
             EXPECT_EQ(test.context->pixel(1, 1), (StatePixel{255, 0, 0, 255}));
         }},
        {"draws past the buffer's three vertices are refused, those within it draw",
         {1, 2},
         [](auto& test, Context& gl, JSContextRef) {
             // Both count native draw calls while they exist, so the check below shows that the
             // refused draws never reached GL.
             VLGLCallCounter<glDrawArrays> arrays;
             VLGLCallCounter<glDrawElements> elements;
             // Starting at vertex 0, 100000000 points need far more than the 3 vertices (24 bytes)
             // the buffer holds.
             gl.drawArrays(GL_POINTS, 0, 100000000);
             EXPECT_EQ(test.error(), GLenum(GL_INVALID_OPERATION));
             // Index 3 names a fourth vertex that the buffer does not have.
             test.bindElements("0, 1, 3");
             gl.drawElements(GL_TRIANGLES, 3, GL_UNSIGNED_SHORT, 0);
             EXPECT_EQ(test.error(), GLenum(GL_INVALID_OPERATION));
             EXPECT_EQ(arrays.calls() + elements.calls(), 0);
             // Indices 0 and 1 lie within the three vertices, so this draw and the full triangle
             // after it go through.
             gl.drawElements(GL_POINTS, 2, GL_UNSIGNED_SHORT, 0);
             gl.drawArrays(GL_TRIANGLES, 0, 3);
             EXPECT_EQ(test.error(), GLenum(GL_NO_ERROR));
             EXPECT_EQ(test.context->pixel(1, 1), (StatePixel{255, 0, 0, 255}));
         }},
        {"WebGL 2's own draws and buffer writes are checked the same",
         {2},
         [](auto& test, Context& gl, JSContextRef ctx) {
             JSValueRef elements = test.bindElements("0, 1, 2");
             // Indices 0 to 2 with an end of 2 stay within the three vertices.
             gl.drawRangeElements(GL_TRIANGLES, 0, 2, 3, GL_UNSIGNED_SHORT, 0);
             EXPECT_EQ(test.error(), GLenum(GL_NO_ERROR));
             // An index past the vertices copied in on the GPU, then one within them written through
             // another target.
             gl.bindBuffer(ctx, GL_COPY_READ_BUFFER, gl.createBuffer(ctx));
             gl.bufferData(ctx, GL_COPY_READ_BUFFER, test.evaluate("new Uint16Array([7])"), GL_STATIC_DRAW, 0,
                           0);
             // Copies the 2-byte index 7 over the element buffer's second index, so the indices
             // become 0, 7, 2.
             gl.copyBufferSubData(GL_COPY_READ_BUFFER, GL_ELEMENT_ARRAY_BUFFER, 0, 2, 2);
             // Index 7 names a vertex past the third, so the draw is refused; the element check
             // therefore sees data written by a GPU-side copy.
             gl.drawRangeElements(GL_TRIANGLES, 0, 7, 3, GL_UNSIGNED_SHORT, 0);
             EXPECT_EQ(test.error(), GLenum(GL_INVALID_OPERATION));
             gl.bindBuffer(ctx, GL_COPY_WRITE_BUFFER, elements);
             // Writes 1 over the second index again, through COPY_WRITE_BUFFER, which leaves the
             // indices 0, 1, 2.
             gl.bufferSubData(ctx, GL_COPY_WRITE_BUFFER, 2, test.evaluate("new Uint16Array([1])"), 0, 0);
             gl.drawElements(GL_TRIANGLES, 3, GL_UNSIGNED_SHORT, 0);
             EXPECT_EQ(test.error(), GLenum(GL_NO_ERROR));
             // Three vertices give three instances at a divisor of 1.
             gl.vertexAttribDivisorANGLE(0, 1);
             // With a divisor of 1, attribute 0 advances once per instance, so a fourth instance
             // would read a fourth vertex.
             gl.drawArraysInstanced(GL_TRIANGLES, 0, 3, 4);
             EXPECT_EQ(test.error(), GLenum(GL_INVALID_OPERATION));
             gl.drawArraysInstanced(GL_TRIANGLES, 0, 3, 3);
             EXPECT_EQ(test.error(), GLenum(GL_NO_ERROR));
         }},
    };
    // Every case runs once for each version it lists, and each run gets a new context.
    for (const Case& test : cases) {
        for (uint64_t version : test.versions) {
            SCOPED_TRACE(test.name + ", version " + std::to_string(version));
            onJSThread([&] {
                makeDrawing(version);
                test.run(*this, *context, ctx());
            });
            if (!test.then)
                continue;
            // This runs after the first JS-thread block has returned, so none of the `run`
            // lambda's locals are still in scope.
            collectGarbage();
            onJSThread([&] { test.then(*this, *context, ctx()); });
        }
    }
}

} // namespace
