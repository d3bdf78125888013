/*
 * Builds a 2D canvas context for tests whose drawing lands in a renderbuffer it allocates itself,
 * and reads single pixels back from it. make sets orientation and multisampling, then creates the
 * context and makes it current, so a test can draw at once. resizeToWidth supplies the view
 * storage in place of a presented one, and pixel reads a 1×1 image-data region.
 */
#include "Tests/Support/VLOffscreenCanvas2DContext.h"

#include "Modules/Canvas/Context2D/VLCanvasImageData.h"
#include "Modules/Canvas/GL/VLEGLContext.h"

std::shared_ptr<VLOffscreenCanvas2DContext>
VLOffscreenCanvas2DContext::make(const std::shared_ptr<VLJSBindingContext>& bindingContext, int16_t width,
                                 int16_t height, Options options) {
    auto context = std::make_shared<VLOffscreenCanvas2DContext>(bindingContext, width, height);
    context->setUpsideDown(options.upsideDown);
    // A sample count of 0 leaves MSAA off and the sample count unset.
    context->setMsaaEnabled(options.samples > 0);
    if (options.samples > 0)
        context->setMsaaSamples(options.samples);
    context->create();
    context->makeContextCurrent();
    return context;
}

void VLOffscreenCanvas2DContext::resizeToWidth(int16_t width, int16_t height) {
    storeSizeWidth(width, height);
    // Both are bound so that renderbufferStorage and the attachment act on the view's own buffers.
    glBindFramebuffer(GL_FRAMEBUFFER, viewFrameBuffer());
    glBindRenderbuffer(GL_RENDERBUFFER, viewRenderBuffer());
    glContext()->renderbufferStorage(GL_RENDERBUFFER, width, height, viewPixelOrder());
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, viewRenderBuffer());
    resetFramebuffer();
}

std::array<uint8_t, 4> VLOffscreenCanvas2DContext::pixel(int32_t x, int32_t y) {
    std::shared_ptr<VLCanvasImageData> data = imageDataWithSx(x, y, 1, 1);
    const std::vector<uint8_t>& bytes = data->pixels();
    // The 1×1 region holds exactly one pixel, so its first four bytes are that pixel's channels.
    return {bytes[0], bytes[1], bytes[2], bytes[3]};
}
