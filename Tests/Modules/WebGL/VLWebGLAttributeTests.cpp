#include "Tests/Modules/WebGL/VLWebGLContextTest.h"
#include "Tests/Support/VLGLCallCounter.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace {

using Pixel = std::array<uint8_t, 4>;

constexpr const char* kAttributeVertexShader =
    "attribute vec2 position;\n"
    "attribute vec2 offset;\n"
    "void main() { gl_Position = vec4(position + offset, 0.0, 1.0); }\n";
constexpr const char* kAttributeFragmentShader = "precision mediump float;\n"
                                                 "void main() { gl_FragColor = vec4(1.0, 0.0, 0.0, 1.0); }\n";

class VLWebGLAttributeTest : public VLWebGLContextTest {
public:
    // A fresh context drawing with the red program, its attributes "position" at 0 and "offset" at 1.
    void makeDrawing(uint64_t version = 1) {
        context = make({.version = version});
        JSValueRef program = context->createProgram(ctx());
        context->attachShader(ctx(), program, shader(GL_VERTEX_SHADER, kAttributeVertexShader));
        context->attachShader(ctx(), program, shader(GL_FRAGMENT_SHADER, kAttributeFragmentShader));
        context->bindAttribLocation(ctx(), program, 0, string("position"));
        context->bindAttribLocation(ctx(), program, 1, string("offset"));
        context->linkProgram(ctx(), program);
        context->useProgram(ctx(), program);
    }

    // A new array buffer of the floats, bound.
    JSValueRef arrayBuffer(const std::string& floats) {
        JSValueRef buffer = context->createBuffer(ctx());
        context->bindBuffer(ctx(), GL_ARRAY_BUFFER, buffer);
        context->bufferData(ctx(), GL_ARRAY_BUFFER, GL_STATIC_DRAW, 0,
                            evaluate("new Float32Array([" + floats + "])"), false);
        return buffer;
    }

    // The attribute read from the bound array buffer, two floats a vertex.
    void pointAt(GLuint index) { context->vertexAttribPointer(index, 2, GL_FLOAT, GL_FALSE, 0, 0); }

    // The error the context answers now.
    GLenum error() { return GLenum(number(context->getError(ctx()))); }

    // Objects a sequence of steps keeps between them.
    JSValueRef first = nullptr;
    JSValueRef second = nullptr;
};

TEST_F(VLWebGLAttributeTest, AttributeRowsOffsetsAndTheVectorRule) {
    onJSThread([&] {
        makeDrawing();
        VLCanvasWebGLRenderingContext& gl = *context;
        JSValueRef buffer = arrayBuffer("0, 0, 0, 0, 0, 0, 0, 0");
        gl.vertexAttribPointer(1, 3, GL_FLOAT, GL_TRUE, 12, 16);
        EXPECT_TRUE(JSValueIsStrictEqual(
            ctx(), gl.getVertexAttrib(ctx(), 1, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING), buffer));
        EXPECT_EQ(json(gl.getVertexAttrib(ctx(), 0, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING)), "undefined");
        for (auto [pname, value] :
             std::vector<std::pair<GLenum, std::string>>{{GL_VERTEX_ATTRIB_ARRAY_SIZE, "3"},
                                                         {GL_VERTEX_ATTRIB_ARRAY_STRIDE, "12"},
                                                         {GL_VERTEX_ATTRIB_ARRAY_TYPE, "5126"},
                                                         {GL_VERTEX_ATTRIB_ARRAY_NORMALIZED, "1"},
                                                         {GL_VERTEX_ATTRIB_ARRAY_ENABLED, "0"}})
            EXPECT_EQ(json(gl.getVertexAttrib(ctx(), 1, pname)), value) << pname;
        EXPECT_EQ(json(gl.getVertexAttribOffset(ctx(), 1, GL_VERTEX_ATTRIB_ARRAY_POINTER)), "16");

        const auto current = [&] {
            JSValueRef value = gl.getVertexAttrib(ctx(), 2, GL_CURRENT_VERTEX_ATTRIB);
            EXPECT_EQ(kind(value), "Float32Array");
            return elements(value);
        };
        gl.vertexAttrib4f(2, 1, 2, 3, 4);
        EXPECT_EQ(current(), "[1,2,3,4]");
        gl.vertexAttrib2fv(ctx(), 2, evaluate("[5, 6, 7, 8]")); // a multiple: the first two
        EXPECT_EQ(current(), "[5,6,0,1]");
        VLGLCallCounter<glVertexAttrib3fv> threes;
        VLGLCallCounter<glVertexAttrib1fv> ones;
        gl.vertexAttrib3fv(ctx(), 2, evaluate("[1, 2]"));
        gl.vertexAttrib1fv(ctx(), 2, evaluate("[]"));
        gl.vertexAttrib1fv(ctx(), 2, string("7"));
        EXPECT_EQ(threes.calls() + ones.calls(), 0);
        gl.vertexAttrib4fv(ctx(), 2, evaluate("new Float32Array([9, 8, 7, 6])"));
        EXPECT_EQ(current(), "[9,8,7,6]");
        gl.vertexAttrib1f(2, 0.5f);
        EXPECT_EQ(current(), "[0.5,0,0,1]");
        EXPECT_EQ(error(), GLenum(GL_NO_ERROR));
    });
}

// What crashes a process on Mesa, whose contexts read client memory where WebGL has none.
TEST_F(VLWebGLAttributeTest, ClientMemoryIsNeverReadAndTheCallsAreRefused) {
    struct Case {
        std::string name;
        std::function<void(VLCanvasWebGLRenderingContext&, JSContextRef)> run;
    };
    const std::vector<Case> cases = {
        {"a pointer with an offset and no array buffer, then a draw",
         [](VLCanvasWebGLRenderingContext& gl, JSContextRef) {
             gl.enableVertexAttribArray(0);
             VLGLCallCounter<glVertexAttribPointer> pointers;
             gl.vertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, 16);
             EXPECT_EQ(pointers.calls(), 0);
             gl.drawArrays(GL_TRIANGLES, 0, 3);
         }},
        {"elements with no element buffer at offset 0",
         [](VLCanvasWebGLRenderingContext& gl, JSContextRef) {
             gl.drawElements(GL_TRIANGLES, 3, GL_UNSIGNED_SHORT, 0);
         }},
        {"elements with no element buffer at offset 64, a vertex array bound",
         [](VLCanvasWebGLRenderingContext& gl, JSContextRef ctx) {
             gl.bindVertexArrayOES(ctx, gl.createVertexArrayOES(ctx));
             gl.drawElements(GL_TRIANGLES, 3, GL_UNSIGNED_SHORT, 64);
             gl.drawElementsInstancedANGLE(GL_TRIANGLES, 3, GL_UNSIGNED_SHORT, 64, 2);
         }},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        onJSThread([&] {
            makeDrawing();
            VLGLCallCounter<glDrawArrays> arrays;
            VLGLCallCounter<glDrawElements> elements;
            context->setNeedsPresenting(false);
            test.run(*context, ctx());
            EXPECT_EQ(arrays.calls() + elements.calls(), 0);
            EXPECT_FALSE(context->needsPresenting());
            EXPECT_EQ(error(), GLenum(GL_INVALID_OPERATION));
            EXPECT_EQ(error(), GLenum(GL_NO_ERROR));
        });
    }
}

// The check kept between draws follows every call that can change its answer: each step runs, then a
// draw shows whether it may read what it needs.
TEST_F(VLWebGLAttributeTest, TheKeptCheckFollowsEveryChange) {
    struct Step {
        std::string name;
        std::function<void(VLWebGLAttributeTest&, VLCanvasWebGLRenderingContext&, JSContextRef)> run;
        bool arrays;   // drawArrays may run
        bool elements; // drawElements may run
    };
    using Steps = std::vector<Step>;
    const std::vector<std::pair<std::string, Steps>> sequences = {
        {"pointer then enable",
         {{"nothing enabled", [](auto&, auto&, auto) {}, true, false},
          {"a buffered pointer",
           [](auto& test, auto&, auto) {
               test.arrayBuffer("-1,-1, 1,-1, -1,1");
               test.pointAt(0);
           },
           true, false},
          {"enabled", [](auto&, auto& gl, auto) { gl.enableVertexAttribArray(0); }, true, false},
          {"a pointer without a buffer",
           [](auto&, auto& gl, auto ctx) {
               gl.bindBuffer(ctx, GL_ARRAY_BUFFER, JSValueMakeNull(ctx));
               gl.vertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, 0);
           },
           false, false}}},
        {"enable, disable",
         {{"enabled without a buffer", [](auto&, auto& gl, auto) { gl.enableVertexAttribArray(1); }, false,
           false},
          {"disabled", [](auto&, auto& gl, auto) { gl.disableVertexAttribArray(1); }, true, false}}},
        {"vertex arrays",
         {{"one with a buffered attribute",
           [](auto& test, auto& gl, auto ctx) {
               test.first = gl.createVertexArrayOES(ctx);
               gl.bindVertexArrayOES(ctx, test.first);
               test.arrayBuffer("-1,-1, 1,-1, -1,1");
               test.pointAt(0);
               gl.enableVertexAttribArray(0);
           },
           true, false},
          {"another with an unbuffered one",
           [](auto& test, auto& gl, auto ctx) {
               test.second = gl.createVertexArrayOES(ctx);
               gl.bindVertexArrayOES(ctx, test.second);
               gl.enableVertexAttribArray(0);
           },
           false, false},
          {"the first again", [](auto& test, auto& gl, auto ctx) { gl.bindVertexArrayOES(ctx, test.first); },
           true, false},
          {"the second again",
           [](auto& test, auto& gl, auto ctx) { gl.bindVertexArrayOES(ctx, test.second); }, false, false},
          {"the second deleted while bound",
           [](auto& test, auto& gl, auto ctx) { gl.deleteVertexArrayOES(ctx, test.second); }, true, false}}},
        {"deleting the buffer of an enabled attribute",
         {{"buffered and enabled",
           [](auto& test, auto& gl, auto) {
               test.first = test.arrayBuffer("-1,-1, 1,-1, -1,1");
               test.pointAt(0);
               gl.enableVertexAttribArray(0);
           },
           true, false},
          {"its buffer deleted",
           [](auto& test, auto& gl, auto ctx) { gl.deleteBufferObject(ctx, test.first); }, false, false}}},
        {"element buffers",
         {{"one bound",
           [](auto&, auto& gl, auto ctx) {
               gl.bindBuffer(ctx, GL_ELEMENT_ARRAY_BUFFER, gl.createBuffer(ctx));
               gl.bufferData(ctx, GL_ELEMENT_ARRAY_BUFFER, GL_STATIC_DRAW, 6, nullptr, true);
           },
           true, true},
          {"a fresh vertex array, which has none",
           [](auto&, auto& gl, auto ctx) { gl.bindVertexArrayOES(ctx, gl.createVertexArrayOES(ctx)); }, true,
           false},
          {"the default vertex array again",
           [](auto&, auto& gl, auto ctx) { gl.bindVertexArrayOES(ctx, nullptr); }, true, true},
          {"none bound",
           [](auto&, auto& gl, auto ctx) {
               gl.bindBuffer(ctx, GL_ELEMENT_ARRAY_BUFFER, JSValueMakeNull(ctx));
           },
           true, false}}},
    };
    for (const auto& sequence : sequences) {
        SCOPED_TRACE(sequence.first);
        onJSThread([&] {
            makeDrawing();
            for (const Step& step : sequence.second) {
                SCOPED_TRACE(step.name);
                step.run(*this, *context, ctx());
                context->drawArrays(GL_TRIANGLES, 0, 3);
                EXPECT_EQ(error(), step.arrays ? GLenum(GL_NO_ERROR) : GLenum(GL_INVALID_OPERATION));
                context->drawElements(GL_TRIANGLES, 3, GL_UNSIGNED_SHORT, 0);
                EXPECT_EQ(error(), step.elements ? GLenum(GL_NO_ERROR) : GLenum(GL_INVALID_OPERATION));
            }
        });
    }
}

// Whether the attributes have buffers depends on no program: a scene that switches programs between
// draws does not have every attribute asked again.
TEST_F(VLWebGLAttributeTest, AProgramChangeKeepsWhatWasFoundOfTheAttributesBuffers) {
    onJSThread([&] {
        makeDrawing(2);
        VLCanvasWebGLRenderingContext& gl = *context;
        JSValueRef other = program(kAttributeVertexShader, kAttributeFragmentShader);
        arrayBuffer("-1,-1, 1,-1, -1,1");
        pointAt(0);
        gl.enableVertexAttribArray(0);
        gl.drawArrays(GL_TRIANGLES, 0, 3);
        VLGLCallCounter<glGetVertexAttribiv> asked;
        gl.linkProgram(ctx(), other);
        gl.useProgram(ctx(), other);
        gl.drawArrays(GL_TRIANGLES, 0, 3);
        EXPECT_EQ(error(), GLenum(GL_NO_ERROR));
        EXPECT_EQ(0, asked.calls());
        gl.enableVertexAttribArray(1);
        gl.drawArrays(GL_TRIANGLES, 0, 3);
        EXPECT_EQ(error(), GLenum(GL_INVALID_OPERATION));
        EXPECT_LT(0, asked.calls());
    });
}

TEST_F(VLWebGLAttributeTest, TwoInstancesWithADivisorOfOneDrawAtTwoPlaces) {
    onJSThread([&] {
        makeDrawing();
        VLCanvasWebGLRenderingContext& gl = *context;
        // A triangle in the lower left quarter, and a second instance one half to the right.
        arrayBuffer("-1,-1, 0,-1, -1,0");
        pointAt(0);
        gl.enableVertexAttribArray(0);
        arrayBuffer("0,0, 1,0");
        pointAt(1);
        gl.enableVertexAttribArray(1);
        gl.vertexAttribDivisorANGLE(1, 1);
        gl.drawArraysInstancedANGLE(GL_TRIANGLES, 0, 3, 2);
        EXPECT_EQ(error(), GLenum(GL_NO_ERROR));
        EXPECT_EQ(context->pixel(1, 1), (Pixel{255, 0, 0, 255}));
        EXPECT_EQ(context->pixel(9, 1), (Pixel{255, 0, 0, 255}));
        EXPECT_EQ(context->pixel(1, 9), (Pixel{0, 0, 0, 0}));
        EXPECT_EQ(context->pixel(9, 9), (Pixel{0, 0, 0, 0}));
        // The same through indices.
        gl.clearColor(0, 0, 0, 0);
        gl.clear(GL_COLOR_BUFFER_BIT);
        gl.bindBuffer(ctx(), GL_ELEMENT_ARRAY_BUFFER, gl.createBuffer(ctx()));
        gl.bufferData(ctx(), GL_ELEMENT_ARRAY_BUFFER, GL_STATIC_DRAW, 0,
                      evaluate("new Uint16Array([0, 1, 2])"), false);
        gl.drawElementsInstancedANGLE(GL_TRIANGLES, 3, GL_UNSIGNED_SHORT, 0, 2);
        EXPECT_EQ(context->pixel(9, 1), (Pixel{255, 0, 0, 255}));
        EXPECT_EQ(error(), GLenum(GL_NO_ERROR));
    });
}

} // namespace
