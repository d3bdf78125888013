/*
 * Builds a WebGL context for tests with storage of its own behind the view renderbuffer, and reads
 * pixels from it with direct GL calls. make configures alpha and antialiasing before create, then
 * makes the context current. Each resize counts itself, lets the base class resize, gives the view
 * renderbuffer RGBA8 storage and calls prepare.
 */
#include "Tests/Support/VLOffscreenCanvasWebGLContext.h"

#include "Modules/Canvas/GL/VLGLMultisampleResolve.h"
#include "Modules/Canvas/GL/VLGLPixelStore.h"
#include "Modules/Canvas/GL/VLGLWrappers.h"

std::shared_ptr<VLOffscreenCanvasWebGLContext>
VLOffscreenCanvasWebGLContext::make(const std::shared_ptr<VLJSBindingContext>& bindingContext, int16_t width,
                                    int16_t height, Options options) {
    auto context =
        std::make_shared<VLOffscreenCanvasWebGLContext>(bindingContext, width, height, options.version);
    context->configureWithAlpha(options.alpha, options.antialias);
    context->create();
    context->makeContextCurrent();
    return context;
}

void VLOffscreenCanvasWebGLContext::resizeToWidth(int16_t width, int16_t height) {
    ++_resizeCount;
    VLCanvasWebGLRenderingContext::resizeToWidth(width, height);
    attachViewStorage([&] { VLGLRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height); });
    prepare();
}

std::array<uint8_t, 4> VLOffscreenCanvasWebGLContext::pixel(int32_t x, int32_t y) {
    makeContextCurrent();
    std::array<uint8_t, 4> rgba{};
    // With multisampling the drawing sits in the MSAA renderbuffer, so it is first resolved into
    // the view framebuffer: MSAA is the read side, the view the draw side.
    if (msaaEnabled()) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, msaaFrameBuffer());
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, viewFrameBuffer());
        glBindRenderbuffer(GL_RENDERBUFFER, msaaRenderBuffer());
        glResolveMultisampleFramebufferAPPLE();
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, viewFrameBuffer());
    VLGLWithDefaultPixelStore([&] { glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data()); });
    // The bindings the context has on record are put back, so the script's next call finds the
    // framebuffers and renderbuffer it had bound.
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, boundFrameBuffer());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, boundReadFrameBuffer());
    glBindRenderbuffer(GL_RENDERBUFFER, boundRenderBuffer());
    return rgba;
}
