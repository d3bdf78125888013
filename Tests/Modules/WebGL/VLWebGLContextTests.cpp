/*
 * Tests a WebGL context made by the shared fixture, covering the attributes it reports, its error
 * queue and context loss, and its drawing buffer. Each test runs inside onJSThread and makes a
 * context with make. It then checks the context's own accessors against GL state read directly
 * from the current GL. The small helpers below bind the object they query, which disturbs the
 * bindings the script set. Tests therefore call prepare after using them, because prepare binds
 * the script's objects again.
 */
#include "Modules/Canvas/GL/VLEGLContext.h"
#include "Tests/Modules/WebGL/VLGLGetterStandIn.h"
#include "Tests/Modules/WebGL/VLWebGLContextTest.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

using VLWebGLAttributesTest = VLWebGLContextTest;
using Pixel = std::array<uint8_t, 4>;

// There are three cases. Alpha without antialias gives no multisampling. Antialias with whatever
// GL offers yields 4 samples. Antialias when GL_MAX_SAMPLES reads 1 is reported as antialias false
// and gets no multisampled buffer. An expected sample count of 0 skips the buffer checks.
TEST_F(VLWebGLAttributesTest, NineKeysInOrderFollowTheOptionsAndTheSamplesGLOffers) {
    struct Case {
        bool alpha;
        bool antialias;
        GLint maxSamples; // 0: what llvmpipe offers
        std::string attributes;
        int32_t samples;
    };
    // These are the seven keys shared by every case, including the closing brace. Each case
    // prepends only its opening brace and the alpha and antialias keys. The whole JSON string is
    // compared, so key order is part of what is tested.
    const std::string rest = R"("depth":true,"stencil":true,"premultipliedAlpha":true,)"
                             R"("preserveDrawingBuffer":false,"failIfMajorPerformanceCaveat":false,)"
                             R"("desynchronized":false,"powerPreference":"default"})";
    const Case cases[] = {
        {true, false, 0, R"({"alpha":true,"antialias":false,)" + rest, 0},
        {false, true, 0, R"({"alpha":false,"antialias":true,)" + rest, 4},
        {false, true, 1, R"({"alpha":false,"antialias":false,)" + rest, 0},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.attributes);
        onJSThread([&] {
            // A getter for GL_MAX_SAMPLES is built only when the case sets a value. It is reset
            // straight after make, so it affects context creation but not the real GL queries that
            // follow.
            std::optional<VLGLGetterStandIn<glGetIntegerv>> maxSamples;
            if (test.maxSamples)
                maxSamples.emplace(GL_MAX_SAMPLES, std::vector<GLint>{test.maxSamples});
            context = make({.alpha = test.alpha, .antialias = test.antialias});
            maxSamples.reset();
            EXPECT_EQ(json(context->getContextAttributes(ctx())), test.attributes);
            // Opacity is the inverse of the alpha attribute.
            EXPECT_EQ(context->isOpaque(), !test.alpha);
            if (test.samples) {
                EXPECT_EQ(context->msaaSamples(), test.samples);
                GLint samples = 0;
                // The renderbuffer is queried through GL so the check covers the real storage and
                // not just the count the context keeps. Binding it disturbs the script's
                // renderbuffer binding, which is why prepare follows.
                glBindRenderbuffer(GL_RENDERBUFFER, context->msaaRenderBuffer());
                glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_SAMPLES, &samples);
                EXPECT_EQ(samples, test.samples);
                context->prepare();
            }
        });
    }
}

// The context's own recorded error must be read before the one GL holds. A forced reset must read
// as kVLWebGLContextLost exactly once, followed by GL_NO_ERROR.
TEST_F(VLWebGLAttributesTest, TheContextsOwnErrorComesBeforeGLsAndALossReadsContextLostWebGL) {
    onJSThread([&] {
        context = make();
        const auto error = [&] { return number(context->getError(ctx())); };
        // A renderbuffer is bound so that renderbufferStorage has a target. Without it, GL would
        // report a different error.
        context->bindRenderbuffer(ctx(), 0, GL_RENDERBUFFER, context->createRenderbuffer(ctx()), true);
        context->bindBuffer(ctx(), GL_PIXEL_PACK_BUFFER, context->createBuffer(ctx())); // refused here
        context->renderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, -1, 1);                 // refused by GL
        // The errors come from two layers. The context's own INVALID_ENUM comes first, then GL's
        // INVALID_VALUE for the width of -1, then the queue is empty.
        EXPECT_EQ(error(), GL_INVALID_ENUM);
        EXPECT_EQ(error(), GL_INVALID_VALUE);
        EXPECT_EQ(error(), GL_NO_ERROR);
        // The next getError sees this status and reports the loss. After that the queue is empty
        // and the context stays lost.
        context->glContext()->setResetStatusForTesting(GL_GUILTY_CONTEXT_RESET);
        EXPECT_EQ(error(), kVLWebGLContextLost);
        EXPECT_EQ(error(), GL_NO_ERROR);
        EXPECT_TRUE(context->isContextLost());
    });
}

using VLWebGLDrawingBufferTest = VLWebGLContextTest;

// Binds the renderbuffer as a side effect and leaves it bound.
GLint renderbufferParameter(GLuint renderbuffer, GLenum pname) {
    GLint value = 0;
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, pname, &value);
    return value;
}

// Binds the framebuffer to GL_FRAMEBUFFER, changing both the draw and read bindings, and leaves it
// bound.
GLint attachedName(GLuint framebuffer, GLenum attachment) {
    GLint name = 0;
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, attachment, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME,
                                          &name);
    return name;
}

// Reads one integer of GL state without binding anything.
GLint binding(GLenum pname) {
    GLint value = 0;
    glGetIntegerv(pname, &value);
    return value;
}

// The context is made at 16 × 8 and resized to 20 × 12. This checks that every buffer follows the
// new size in both the single-sampled and multisampled layouts.
TEST_F(VLWebGLDrawingBufferTest, BuffersFollowTheSizeWithDepthStencilAttachedAndReadBackResolved) {
    for (bool antialias : {false, true}) {
        SCOPED_TRACE(antialias ? "multisampled" : "single-sampled");
        onJSThread([&] {
            context = make({.antialias = antialias}, 16, 8);
            context->setWidth(20);
            context->setHeight(12);
            EXPECT_EQ(context->bufferWidth(), 20);
            EXPECT_EQ(context->bufferHeight(), 12);
            // When antialiased, the script draws into the multisampled framebuffer, and reads go
            // through a resolve into the view framebuffer.
            EXPECT_EQ(context->defaultFramebuffer(),
                      antialias ? context->msaaFrameBuffer() : context->viewFrameBuffer());
            for (GLuint renderbuffer : {context->viewRenderBuffer(), context->depthStencilBuffer()}) {
                EXPECT_EQ(renderbufferParameter(renderbuffer, GL_RENDERBUFFER_WIDTH), 20);
                EXPECT_EQ(renderbufferParameter(renderbuffer, GL_RENDERBUFFER_HEIGHT), 12);
            }
            // The depth-stencil buffer shares the colour buffer's sample count, 4 when
            // multisampled and 0 otherwise, so that the framebuffer can be complete.
            EXPECT_EQ(renderbufferParameter(context->depthStencilBuffer(), GL_RENDERBUFFER_SAMPLES),
                      antialias ? 4 : 0);
            // A single renderbuffer serves as both the depth and the stencil attachment.
            for (GLenum attachment : {GL_DEPTH_ATTACHMENT, GL_STENCIL_ATTACHMENT})
                EXPECT_EQ(GLuint(attachedName(context->defaultFramebuffer(), attachment)),
                          context->depthStencilBuffer());
            // The helpers above changed the bindings, so prepare restores the script's bindings
            // before the status check.
            context->prepare();
            EXPECT_EQ(number(context->checkFramebufferStatus(ctx(), GL_FRAMEBUFFER)),
                      GL_FRAMEBUFFER_COMPLETE);

            // Red drawn into the default framebuffer reads back through the resolve.
            glClearColor(1, 0, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT);
            Pixel read{};
            // Pixel (19, 11) is the last one of the 20 × 12 buffer. Reading red there shows that
            // the resolve covers the resized area.
            context->_readFramebufferWithBlock(
                [&] { glReadPixels(19, 11, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, read.data()); });
            EXPECT_EQ(read, (Pixel{255, 0, 0, 255}));
            EXPECT_EQ(glError(), GLenum(GL_NO_ERROR));
            // After the block, the read binding is back on the default framebuffer and not on the
            // resolve target.
            EXPECT_EQ(GLuint(binding(GL_READ_FRAMEBUFFER_BINDING)), context->defaultFramebuffer());

            // The clear after a present leaves transparent black and the script's clear colour.
            context->clear();
            EXPECT_EQ(context->pixel(3, 3), (Pixel{0, 0, 0, 0}));
            // The internal clear uses its own colour, yet the clear colour the script reads is
            // still the red set earlier.
            EXPECT_EQ(elements(context->getParameter(ctx(), GL_COLOR_CLEAR_VALUE)), "[1,0,0,1]");
        });
    }
}

// Version 2 is needed for separate draw and read framebuffer targets.
TEST_F(VLWebGLDrawingBufferTest, PrepareBindsTheScriptsFramebuffersRenderbufferAndTexturesAgain) {
    onJSThread([&] {
        context = make({.version = 2});
        JSValueRef draw = context->createFramebuffer(ctx());
        JSValueRef read = context->createFramebuffer(ctx());
        JSValueRef renderbuffer = context->createRenderbuffer(ctx());
        JSValueRef texture = context->createTexture(ctx());
        context->bindFramebuffer(ctx(), 0, GL_DRAW_FRAMEBUFFER, draw, true);
        context->bindFramebuffer(ctx(), 0, GL_READ_FRAMEBUFFER, read, true);
        context->bindRenderbuffer(ctx(), 0, GL_RENDERBUFFER, renderbuffer, true);
        context->bindTexture(ctx(), GL_TEXTURE_2D, texture);
        // The texture has no helper that gives its GL name, so the name is read from GL while the
        // texture is freshly bound.
        const GLint textureName = binding(GL_TEXTURE_BINDING_2D);
        // Internal work binds what it needs.
        glBindFramebuffer(GL_FRAMEBUFFER, context->viewFrameBuffer());
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        // prepare restores every binding the internal work replaced, namely both framebuffer
        // targets, the renderbuffer and the 2D texture.
        context->prepare();
        EXPECT_EQ(GLuint(binding(GL_DRAW_FRAMEBUFFER_BINDING)),
                  VLGetWebGLObjectIndexFromJSValue(ctx(), draw));
        EXPECT_EQ(GLuint(binding(GL_READ_FRAMEBUFFER_BINDING)),
                  VLGetWebGLObjectIndexFromJSValue(ctx(), read));
        EXPECT_EQ(GLuint(binding(GL_RENDERBUFFER_BINDING)),
                  VLGetWebGLObjectIndexFromJSValue(ctx(), renderbuffer));
        EXPECT_NE(textureName, 0);
        EXPECT_EQ(binding(GL_TEXTURE_BINDING_2D), textureName);
    });
}

// Only the low 16 bits of a width are compared. For example, 65836 is 0x1012C, its low 16 bits
// give 300, and that matches the current width, so nothing is resized.
TEST_F(VLWebGLDrawingBufferTest, ASizeEqualInItsLowSixteenBitsDoesNotResize) {
    onJSThread([&] {
        context = make({}, 300, 150);
        const int resized = context->resizeCount();
        // What a canvas 65,836 pixels wide hands down.
        context->setWidth(int16_t(uint16_t(65536 + 300)));
        context->setHeight(150);
        EXPECT_EQ(context->resizeCount(), resized);
        // 301 differs in the low bits, so there is exactly one resize and the buffer takes the new
        // width.
        context->setWidth(301);
        EXPECT_EQ(context->resizeCount(), resized + 1);
        EXPECT_EQ(context->bufferWidth(), 301);
    });
}

} // namespace
