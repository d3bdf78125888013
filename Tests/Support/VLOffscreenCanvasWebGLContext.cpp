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
    glBindFramebuffer(GL_FRAMEBUFFER, viewFrameBuffer());
    glBindRenderbuffer(GL_RENDERBUFFER, viewRenderBuffer());
    VLGLRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, viewRenderBuffer());
    GLint bufferWidth = 0;
    GLint bufferHeight = 0;
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &bufferWidth);
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, &bufferHeight);
    setBufferSize(int16_t(bufferWidth), int16_t(bufferHeight));
    resizeAuxiliaryBuffers();
    glViewport(0, 0, bufferWidth, bufferHeight);
    clear();
    prepare();
}

std::array<uint8_t, 4> VLOffscreenCanvasWebGLContext::pixel(int32_t x, int32_t y) {
    makeContextCurrent();
    std::array<uint8_t, 4> rgba{};
    if (msaaEnabled()) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, msaaFrameBuffer());
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, viewFrameBuffer());
        glBindRenderbuffer(GL_RENDERBUFFER, msaaRenderBuffer());
        glResolveMultisampleFramebufferAPPLE();
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, viewFrameBuffer());
    VLGLWithDefaultPixelStore([&] { glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data()); });
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, boundFrameBuffer());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, boundReadFrameBuffer());
    glBindRenderbuffer(GL_RENDERBUFFER, boundRenderBuffer());
    return rgba;
}
