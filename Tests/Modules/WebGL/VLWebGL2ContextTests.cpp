/*
 * Drives a version 2 context through buffer uploads and read-backs, the twenty-one uniform
 * setters, clearBuffer calls, instanced and range draws, and default-framebuffer names. Results
 * are checked with raw GL queries, pixel reads, the context's error and its console warnings. Each
 * test runs on the JS thread and starts with make2. Raw GL reads such as arrayBufferBytes see
 * whatever buffer the context last bound. Refused arguments are expected to warn or set the
 * context's error without disturbing GL state. A call counter and the GL error checks confirm
 * that.
 */
#include "Tests/Modules/WebGL/VLWebGLContextTest.h"
#include "Tests/Support/VLGLCallCounter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace {

using testing::ElementsAre;

constexpr GLenum kClearColorBuffer = 0x1800;
constexpr GLenum kClearDepthBuffer = 0x1801;

// A triangle that covers the whole drawing buffer from gl_VertexID alone, at depth 0, in a colour of
// its uniform.
constexpr const char* kCoverVertex = "#version 300 es\n"
                                     "void main() {\n"
                                     "  gl_Position = vec4(gl_VertexID == 1 ? 3.0 : -1.0,\n"
                                     "                     gl_VertexID == 2 ? 3.0 : -1.0, 0.0, 1.0);\n"
                                     "}\n";
// useCover sets color through uniformv selector 3, the vec4 setter in the uniform table below.
constexpr const char* kColorFragment = "#version 300 es\n"
                                       "precision mediump float;\n"
                                       "uniform vec4 color;\n"
                                       "out vec4 fragment;\n"
                                       "void main() { fragment = color; }\n";

class VLWebGL2ContextTest : public VLWebGLContextTest {
protected:
    // make2 replaces context with a version 2 one. It then calls keepConsole before any call whose
    // warnings later takeConsole checks read.
    void make2() {
        context = make({.version = 2});
        keepConsole();
    }
    // A new buffer bound to the target.
    JSValueRef boundBuffer(GLenum target) {
        JSValueRef buffer = context->createBuffer(ctx());
        context->bindBuffer(ctx(), target, buffer);
        return buffer;
    }
    // The bytes of the buffer bound to ARRAY_BUFFER, read with raw GL.
    static std::vector<uint8_t> arrayBufferBytes() {
        // The size is read as 64 bits. An empty buffer returns before any mapping is tried.
        GLint64 size = 0;
        glGetBufferParameteri64v(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
        std::vector<uint8_t> bytes(static_cast<size_t>(size));
        if (size == 0)
            return bytes;
        // Mapping for read and then unmapping leaves the store unchanged, so this can run between
        // checks without disturbing the buffer.
        const void* mapped = glMapBufferRange(GL_ARRAY_BUFFER, 0, GLsizeiptr(size), GL_MAP_READ_BIT);
        std::memcpy(bytes.data(), mapped, bytes.size());
        glUnmapBuffer(GL_ARRAY_BUFFER);
        return bytes;
    }
    // The program that covers the buffer in a colour, in use.
    void useCover(std::array<float, 4> color) {
        // A new program is linked on each call. std::to_string writes six decimals, so 0.5 reaches
        // the script as 0.500000. Offset 0 with length 0 takes the whole array.
        JSValueRef cover = program(kCoverVertex, kColorFragment);
        context->useProgram(ctx(), cover);
        context->uniformv(ctx(), 3, context->getUniformLocation(ctx(), cover, string("color")), GL_FALSE,
                          evaluate("new Float32Array([" + std::to_string(color[0]) + "," +
                                   std::to_string(color[1]) + "," + std::to_string(color[2]) + "," +
                                   std::to_string(color[3]) + "])"),
                          0, 0);
    }
};

TEST_F(VLWebGL2ContextTest, BufferRangesUploadAndReadBackPartsOfViews) {
    onJSThread([&] {
        make2();
        boundBuffer(GL_ARRAY_BUFFER);
        // The last two of four floats.
        context->bufferData(ctx(), GL_ARRAY_BUFFER, evaluate("new Float32Array([1, 2, 3, 4])"),
                            GL_STATIC_DRAW, 2, 0);
        // Source offset 2 counts floats, so the upload starts at byte 8, and length 0 takes the 2
        // floats left: 8 bytes.
        std::vector<uint8_t> uploaded = arrayBufferBytes();
        ASSERT_EQ(uploaded.size(), 8u);
        float floats[2];
        std::memcpy(floats, uploaded.data(), 8);
        EXPECT_THAT(floats, ElementsAre(3.0f, 4.0f));
        EXPECT_THAT(takeConsole(), ElementsAre());
        // Offset 5 of 4 elements, and a bare number as data, are each refused with one console
        // warning and nothing uploaded.
        context->bufferData(ctx(), GL_ARRAY_BUFFER, evaluate("new Float32Array(4)"), GL_STATIC_DRAW, 5, 0);
        context->bufferSubData(ctx(), GL_ARRAY_BUFFER, 0, evaluate("5"), 0, 0);
        EXPECT_THAT(
            takeConsole(),
            ElementsAre("warn: `WebGL2RenderingContext.bufferData` srcData is not an ArrayBuffer or "
                        "ArrayBufferView, or srcOffset/length is out of bounds",
                        "warn: `WebGL2RenderingContext.bufferSubData` srcData is not an ArrayBuffer or "
                        "ArrayBufferView, or srcOffset/length is out of bounds"));
        EXPECT_EQ(arrayBufferBytes().size(), 8u) << "a refused range uploads nothing";
        // Bytes 1 to 12, then the sub-data of an ArrayBuffer's middle.
        context->bufferData(
            ctx(), GL_ARRAY_BUFFER,
            evaluate("new Uint8Array([1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16])"),
            GL_STATIC_DRAW, 0, 0);
        // With an ArrayBuffer source, offset 1 and length 2 count bytes, so 90 and 91 land on
        // buffer bytes 14 and 15.
        context->bufferSubData(ctx(), GL_ARRAY_BUFFER, 14, evaluate("new Uint8Array([0, 90, 91, 0]).buffer"),
                               1, 2);
        EXPECT_EQ(arrayBufferBytes()[14], 90);
        EXPECT_EQ(arrayBufferBytes()[15], 91);
        // Into a 16-byte view from byte 4 on: 12 bytes.
        JSValueRef view = evaluate("globalThis.view = new Uint8Array(16)");
        // Destination offset 4 with length 0 fills the rest of the 16-element view, 12 bytes, from
        // buffer offset 0.
        context->getBufferSubData(ctx(), GL_ARRAY_BUFFER, 0, view, 4, 0);
        EXPECT_EQ(elements(view), "[0,0,0,0,1,2,3,4,5,6,7,8,9,10,11,12]");
        // A mapping GL refuses (past the buffer's end) leaves the view as it was.
        evaluate("view.fill(170)");
        // Buffer offset 12 with 8 bytes ends at 20, but the buffer holds 16. The range fits the
        // view, so no warning is given. GL's refusal leaves INVALID_VALUE and the view untouched.
        context->getBufferSubData(ctx(), GL_ARRAY_BUFFER, 12, view, 0, 8);
        EXPECT_EQ(elements(view), "[170,170,170,170,170,170,170,170,170,170,170,170,170,170,170,170]");
        EXPECT_EQ(glError(), GLenum(GL_INVALID_VALUE));
        EXPECT_THAT(takeConsole(), ElementsAre());
    });
}

// A view over the start of a larger ArrayBuffer: a length that 32 bits would wrap to a small sum reads
// past the view into the rest of the buffer, which must stay as it was.
TEST_F(VLWebGL2ContextTest, BufferRangesNearTwoToTheThirtyTwoWarnInsteadOfWrapping) {
    onJSThread([&] {
        make2();
        boundBuffer(GL_ARRAY_BUFFER);
        context->bufferData(ctx(), GL_ARRAY_BUFFER, evaluate("new Uint8Array(64).fill(7)"), GL_STATIC_DRAW, 0,
                            0);
        JSValueRef view =
            evaluate("globalThis.whole = new Uint8Array(64).fill(85); new Uint8Array(whole.buffer, 0, 16)");
        // Offset 8 plus 2^32 − 4 is 2^32 + 4. 32 bits would wrap that to 4, which would fit the
        // 16-byte view.
        context->getBufferSubData(ctx(), GL_ARRAY_BUFFER, 0, view, 8, (1ull << 32) - 4);
        // 2^30 + 1 floats are 2^32 + 4 bytes, which 32 bits wrap to 4.
        context->getBufferSubData(ctx(), GL_ARRAY_BUFFER, 0, evaluate("new Float32Array(whole.buffer, 0, 4)"),
                                  0, (1ull << 30) + 1);
        // A bare ArrayBuffer as the destination is refused too, giving the third warning.
        context->getBufferSubData(ctx(), GL_ARRAY_BUFFER, 0, evaluate("whole.buffer"), 0, 0);
        // Every byte of whole still holding 85 shows none of the three calls wrote past the view
        // into the rest of its buffer.
        EXPECT_EQ(apply("(value => String(whole.every(byte => byte === 85)))", nullptr), "true");
        EXPECT_EQ(takeConsole().size(), 3u);
        // The same wrapped ranges as sources: bufferData and bufferSubData both warn, and the
        // buffer keeps its 64 sevens, size included.
        context->bufferData(ctx(), GL_ARRAY_BUFFER, view, GL_STATIC_DRAW, 8, (1ull << 32) - 4);
        context->bufferSubData(ctx(), GL_ARRAY_BUFFER, 0, view, 1ull << 32, 0);
        EXPECT_EQ(takeConsole().size(), 2u);
        EXPECT_EQ(arrayBufferBytes(), std::vector<uint8_t>(64, 7));
    });
}

// Every uniform type of version 2 in one program, active.
constexpr const char* kUniformsVertex =
    "#version 300 es\n"
    "uniform float f1; uniform vec2 f2; uniform vec3 f3; uniform vec4 f4;\n"
    "uniform int i1; uniform ivec2 i2; uniform ivec3 i3; uniform ivec4 i4;\n"
    "uniform uint u1; uniform uvec2 u2; uniform uvec3 u3; uniform uvec4 u4;\n"
    "uniform mat2 m2; uniform mat3 m3; uniform mat4 m4; uniform mat2x3 m23; uniform mat2x4 m24;\n"
    "uniform mat3x2 m32[2]; uniform mat3x4 m34; uniform mat4x2 m42; uniform mat4x3 m43;\n"
    "void main() {\n"
    "  float s = f1 + f2.x + f3.x + f4.x + float(i1 + i2.x + i3.x + i4.x) + float(u1 + u2.x + u3.x + u4.x)\n"
    "    + m2[0][0] + m3[0][0] + m4[0][0] + m23[0][0] + m24[0][0] + m32[0][0][0] + m32[1][0][0]\n"
    "    + m34[0][0] + m42[0][0] + m43[0][0];\n"
    "  gl_Position = vec4(s);\n"
    "}\n";
constexpr const char* kPlainFragment = "#version 300 es\n"
                                       "precision mediump float;\n"
                                       "out vec4 fragment;\n"
                                       "void main() { fragment = vec4(1.0); }\n";

// A list of values that is no whole non-empty number of groups of the components.
std::string uneven(size_t components) {
    // For one component, only an empty list is uneven. For n components, n + 1 values are, for
    // example 5 values for 4.
    if (components == 1)
        return "[]";
    std::string values = "[5";
    for (size_t index = 0; index < components; ++index)
        values += ",5";
    return values + "]";
}

TEST_F(VLWebGL2ContextTest, EachOfTheTwentyOneUniformCallsSetsItsType) {
    // function is the uniformv selector: 0 to 3 set float vectors, 4 to 7 ints, 8 to 11 uints and
    // 12 to 20 matrices. components is the number of values in one element.
    struct Row {
        GLuint function;
        const char* uniform;
        size_t components;
    };
    const std::vector<Row> rows = {
        {0, "f1", 1},    {1, "f2", 2},   {2, "f3", 3},    {3, "f4", 4},   {4, "i1", 1},   {5, "i2", 2},
        {6, "i3", 3},    {7, "i4", 4},   {8, "u1", 1},    {9, "u2", 2},   {10, "u3", 3},  {11, "u4", 4},
        {12, "m2", 4},   {13, "m3", 9},  {14, "m4", 16},  {15, "m23", 6}, {16, "m24", 8}, {17, "m32", 6},
        {18, "m34", 12}, {19, "m42", 8}, {20, "m43", 12},
    };
    // getUniform2 answers a number for a scalar and an array-like otherwise. This turns both into
    // a JSON array.
    const std::string asList =
        "(value => JSON.stringify(typeof value === 'number' ? [value] : Array.from(value)))";
    onJSThread([&] {
        make2();
        JSValueRef linked = program(kUniformsVertex, kPlainFragment);
        context->useProgram(ctx(), linked);
        for (const Row& row : rows) {
            SCOPED_TRACE(row.uniform);
            JSValueRef location = context->getUniformLocation(ctx(), linked, string(row.uniform));
            // 9, then the values 1 … n, then 9: the offset and length pick the values out.
            std::string values = "[9";
            std::string expected = "[";
            for (size_t index = 1; index <= row.components; ++index) {
                values += "," + std::to_string(index);
                expected += (index > 1 ? "," : "") + std::to_string(index);
            }
            // For f3 the list is [9,1,2,3,9], and offset 1 with length 3 sets [1,2,3].
            context->uniformv(ctx(), row.function, location, GL_FALSE, evaluate(values + ",9]"), 1,
                              row.components);
            EXPECT_EQ(apply(asList, context->getUniform2(ctx(), linked, location)), expected + "]");
            // Not a whole number of values: nothing.
            context->uniformv(ctx(), row.function, location, GL_FALSE, evaluate(uneven(row.components)), 0,
                              0);
            // The value read back is still the previous one, so the uneven list was refused.
            EXPECT_EQ(apply(asList, context->getUniform2(ctx(), linked, location)), expected + "]");
        }
        // None of the forty-two calls above, refused or not, left a GL error.
        EXPECT_EQ(glError(), GLenum(GL_NO_ERROR));
        // Two 3 × 2 matrices from 12 values; 10 set nothing.
        JSValueRef m32 = context->getUniformLocation(ctx(), linked, string("m32"));
        // m32 is two 3 × 2 matrices of 6 values each, so 12 values fill both. 10 is no multiple of
        // 6, so that list sets nothing.
        context->uniformv(ctx(), 17, m32, GL_FALSE, evaluate("[1,2,3,4,5,6,7,8,9,10,11,12]"), 0, 0);
        JSValueRef second = context->getUniformLocation(ctx(), linked, string("m32[1]"));
        EXPECT_EQ(elements(context->getUniform2(ctx(), linked, second)), "[7,8,9,10,11,12]");
        context->uniformv(ctx(), 17, m32, GL_FALSE, evaluate("[0,0,0,0,0,0,0,0,0,0]"), 0, 0);
        EXPECT_EQ(elements(context->getUniform2(ctx(), linked, second)), "[7,8,9,10,11,12]");
        // Transposed; an unknown function does nothing.
        JSValueRef m2 = context->getUniformLocation(ctx(), linked, string("m2"));
        // With transpose, the four values are taken as rows, so reading back by columns gives
        // [1,3,2,4].
        context->uniformv(ctx(), 12, m2, GL_TRUE, evaluate("[1, 2, 3, 4]"), 0, 0);
        EXPECT_EQ(elements(context->getUniform2(ctx(), linked, m2)), "[1,3,2,4]");
        // 21 is past the last selector.
        context->uniformv(ctx(), 21, m2, GL_FALSE, evaluate("[5, 5, 5, 5]"), 0, 0);
        EXPECT_EQ(elements(context->getUniform2(ctx(), linked, m2)), "[1,3,2,4]");
        // Unsigned scalars by their count; another count does nothing.
        JSValueRef u2 = context->getUniformLocation(ctx(), linked, string("u2"));
        // The count picks how many of the four values are set. u2 takes 1 and 2 and ignores 3 and
        // 4.
        context->uniformui(ctx(), 2, u2, 1, 2, 3, 4);
        EXPECT_EQ(elements(context->getUniform2(ctx(), linked, u2)), "[1,2]");
        for (GLuint count : {0u, 5u})
            context->uniformui(ctx(), count, u2, 7, 7, 7, 7);
        EXPECT_EQ(elements(context->getUniform2(ctx(), linked, u2)), "[1,2]");
        JSValueRef u4 = context->getUniformLocation(ctx(), linked, string("u4"));
        // The largest 32-bit value reads back whole.
        context->uniformui(ctx(), 4, u4, 4294967295u, 0, 1, 2);
        EXPECT_EQ(elements(context->getUniform2(ctx(), linked, u4)), "[4294967295,0,1,2]");
        EXPECT_EQ(glError(), GLenum(GL_NO_ERROR));
        // A number given as the output name answers −1.
        EXPECT_EQ(number(context->getFragDataLocation(ctx(), linked, evaluate("5"))), -1);
    });
}

TEST_F(VLWebGL2ContextTest, ClearBufferCallsNeedTheirValuesAndSetNeedsPresenting) {
    onJSThread([&] {
        make2();
        // Cleared first, so that each call's effect on needsPresenting can be seen.
        context->setNeedsPresenting(false);
        // Three values for a colour clear: nothing at all.
        context->clearBufferfv(ctx(), kClearColorBuffer, 0, evaluate("[1, 0, 0]"), 0);
        EXPECT_FALSE(context->needsPresenting());
        EXPECT_EQ(context->pixel(0, 0), (std::array<uint8_t, 4>{0, 0, 0, 0}));
        // Offset 1 skips the 9 and takes 0, 1, 0, 1. The pixel turns opaque green and the context
        // needs presenting.
        context->clearBufferfv(ctx(), kClearColorBuffer, 0, evaluate("[9, 0, 1, 0, 1]"), 1);
        EXPECT_TRUE(context->needsPresenting());
        EXPECT_EQ(context->pixel(0, 0), (std::array<uint8_t, 4>{0, 255, 0, 255}));
        // Three unsigned values, an empty stencil list, and offset 1 of a one-element list all
        // fall short of the values needed. None of them leaves a GL error.
        context->clearBufferuiv(ctx(), kClearColorBuffer, 0, evaluate("[1, 2, 3]"), 0);
        context->clearBufferiv(ctx(), GL_STENCIL, 0, evaluate("[]"), 0);
        context->clearBufferiv(ctx(), GL_STENCIL, 0, evaluate("[1]"), 1);
        EXPECT_EQ(glError(), GLenum(GL_NO_ERROR));
        // Depth 0.25 keeps a triangle at depth 0.5 out; depth 1 lets it in.
        useCover({1, 0, 0, 1});
        context->enable(GL_DEPTH_TEST);
        // The cover triangle lies at z 0, which the depth range maps to 0.5. Against 0.25 the
        // depth test fails and green stays. Against 1 it passes and red is drawn.
        context->clearBufferfv(ctx(), kClearDepthBuffer, 0, evaluate("[0.25]"), 0);
        context->drawArrays(GL_TRIANGLES, 0, 3);
        EXPECT_EQ(context->pixel(0, 0), (std::array<uint8_t, 4>{0, 255, 0, 255}));
        context->clearBufferfv(ctx(), kClearDepthBuffer, 0, evaluate("new Float32Array([1])"), 0);
        context->drawArrays(GL_TRIANGLES, 0, 3);
        EXPECT_EQ(context->pixel(0, 0), (std::array<uint8_t, 4>{255, 0, 0, 255}));
        // clearBufferfi takes its values as plain arguments, so there is no list to check.
        context->clearBufferfi(GL_DEPTH_STENCIL, 0, 0.25f, 0);
        EXPECT_EQ(glError(), GLenum(GL_NO_ERROR));
    });
}

TEST_F(VLWebGL2ContextTest, InstancedAndRangeDrawsDrawAndTheClientArrayCheckCoversThem) {
    onJSThread([&] {
        make2();
        // Red 0.5 added with ONE, ONE makes each covering draw add 128. A second draw reaches 255
        // by clamping, as two instances in one call do.
        useCover({0.5f, 0, 0, 0.5f});
        context->enable(GL_BLEND);
        context->blendFunc(GL_ONE, GL_ONE);
        context->drawArraysInstanced(GL_TRIANGLES, 0, 3, 1);
        EXPECT_EQ(context->pixel(3, 3)[0], 128);
        context->drawArraysInstanced(GL_TRIANGLES, 0, 3, 1);
        EXPECT_EQ(context->pixel(3, 3)[0], 255);
        context->clear(GL_COLOR_BUFFER_BIT);
        context->drawArraysInstanced(GL_TRIANGLES, 0, 3, 2);
        EXPECT_EQ(context->pixel(3, 3)[0], 255) << "two instances";
        // Element draws need an element buffer: none is refused without a GL call.
        context->clear(GL_COLOR_BUFFER_BIT);
        {
            // The counter stands in for glDrawRangeElements only inside this block. Its zero shows
            // the refusal came before GL was called.
            VLGLCallCounter<glDrawRangeElements> calls;
            context->drawRangeElements(GL_TRIANGLES, 0, 2, 3, GL_UNSIGNED_BYTE, 0);
            EXPECT_EQ(calls.calls(), 0);
        }
        // The refusal is recorded as the context's own error, which getError returns.
        EXPECT_EQ(number(context->getError(ctx())), GL_INVALID_OPERATION);
        boundBuffer(GL_ELEMENT_ARRAY_BUFFER);
        context->bufferData(ctx(), GL_ELEMENT_ARRAY_BUFFER, evaluate("new Uint8Array([0, 1, 2])"),
                            GL_STATIC_DRAW, 0, 0);
        // Indices 0, 1 and 2 draw the cover triangle once after the clear, so red is 128.
        context->drawRangeElements(GL_TRIANGLES, 0, 2, 3, GL_UNSIGNED_BYTE, 0);
        EXPECT_EQ(context->pixel(3, 3)[0], 128);
        context->drawElementsInstanced(GL_TRIANGLES, 3, GL_UNSIGNED_BYTE, 0, 1);
        EXPECT_EQ(context->pixel(3, 3)[0], 255);
        EXPECT_EQ(number(context->getError(ctx())), GL_NO_ERROR);
        // An integer attribute with an offset and no array buffer would read client memory.
        context->bindBuffer(ctx(), GL_ARRAY_BUFFER, nullptr);
        // Offset 16 with no ARRAY_BUFFER bound is refused, leaving INVALID_OPERATION.
        context->vertexAttribIPointer(0, 1, GL_INT, 0, 16);
        EXPECT_EQ(number(context->getError(ctx())), GL_INVALID_OPERATION);
        // Integer attribute values: four of them at least.
        context->vertexAttribI4iv(ctx(), 1, evaluate("[1, -2, 3]"));
        context->vertexAttribI4iv(ctx(), 1, evaluate("[1, -2, 3, 4]"));
        context->vertexAttribI4uiv(ctx(), 2, evaluate("new Uint32Array([5, 6, 7, 4294967295])"));
        GLint ints[4] = {};
        glGetVertexAttribIiv(1, GL_CURRENT_VERTEX_ATTRIB, ints);
        EXPECT_THAT(ints, ElementsAre(1, -2, 3, 4));
        GLuint uints[4] = {};
        glGetVertexAttribIuiv(2, GL_CURRENT_VERTEX_ATTRIB, uints);
        EXPECT_THAT(uints, ElementsAre(5u, 6u, 7u, 4294967295u));
    });
}

TEST_F(VLWebGL2ContextTest, DefaultFramebufferNamesReachGLAsItsAttachments) {
    onJSThread([&] {
        make2();
        // The name given for the default framebuffer reaches GL as COLOR_ATTACHMENT0, as BACK does
        // for readBuffer, as the raw GL reads show.
        context->drawBuffers(ctx(), evaluate("[0x0405]"));
        GLint drawBuffer = 0;
        glGetIntegerv(GL_DRAW_BUFFER0, &drawBuffer);
        EXPECT_EQ(drawBuffer, GL_COLOR_ATTACHMENT0);
        context->readBuffer(GL_BACK);
        GLint readBuffer = 0;
        glGetIntegerv(GL_READ_BUFFER, &readBuffer);
        EXPECT_EQ(readBuffer, GL_COLOR_ATTACHMENT0);
        // The default framebuffer's names are accepted for invalidation without any GL error.
        context->invalidateFramebuffer(ctx(), GL_FRAMEBUFFER, evaluate("[0x1800, 0x1801]"));
        context->invalidateSubFramebuffer(ctx(), GL_FRAMEBUFFER, evaluate("[0x1802]"), 0, 0, 2, 2);
        EXPECT_EQ(glError(), GLenum(GL_NO_ERROR));
        // A framebuffer of the page's own takes the names as GL does: COLOR is no attachment of it.
        JSValueRef framebuffer = context->createFramebuffer(ctx());
        // On a framebuffer the page created, the COLOR name reaches GL unchanged and gets
        // INVALID_ENUM. Binding null afterwards returns to the default framebuffer for the rest of
        // the test.
        context->bindFramebuffer(ctx(), 0, GL_FRAMEBUFFER, framebuffer, true);
        context->invalidateFramebuffer(ctx(), GL_FRAMEBUFFER, evaluate("[0x1800]"));
        EXPECT_EQ(glError(), GLenum(GL_INVALID_ENUM));
        context->bindFramebuffer(ctx(), 0, GL_FRAMEBUFFER, nullptr, true);
        // Blits draw.
        context->setNeedsPresenting(false);
        // A blit counts as drawing, so needsPresenting turns true.
        context->blitFramebuffer(0, 0, 1, 1, 1, 1, 2, 2, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        EXPECT_TRUE(context->needsPresenting());
        // Discards whatever GL error the blit left, so the checks below start clean.
        glError();
        // The sample counts come back as a list, here [4]. NUM_SAMPLE_COUNTS answers null.
        EXPECT_EQ(elements(context->getInternalformatParameter(ctx(), GL_RENDERBUFFER, GL_RGBA8, GL_SAMPLES)),
                  "[4]");
        EXPECT_EQ(
            json(context->getInternalformatParameter(ctx(), GL_RENDERBUFFER, GL_RGBA8, GL_NUM_SAMPLE_COUNTS)),
            "null");
        JSValueRef renderbuffer = context->createRenderbuffer(ctx());
        context->bindRenderbuffer(ctx(), 0, GL_RENDERBUFFER, renderbuffer, true);
        // A multisampled DEPTH_STENCIL renderbuffer reads back with DEPTH24_STENCIL8 as its
        // internal format.
        context->renderbufferStorageMultisample(GL_RENDERBUFFER, 4, GL_DEPTH_STENCIL, 4, 4);
        EXPECT_EQ(number(context->getRenderbufferParameter(ctx(), GL_RENDERBUFFER,
                                                           GL_RENDERBUFFER_INTERNAL_FORMAT)),
                  GL_DEPTH24_STENCIL8);
        EXPECT_EQ(glError(), GLenum(GL_NO_ERROR));
    });
}

} // namespace
