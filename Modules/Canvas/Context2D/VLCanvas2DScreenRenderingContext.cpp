/*
 * Presents, resizes and snapshots the on-screen 2D context. present flushes queued drawing. With
 * multisampling it resolves the multisampled framebuffer into the view framebuffer, then presents
 * the view renderbuffer through the GL context. resizeToWidth binds the view's framebuffer and
 * renderbuffer, gives the renderbuffer storage tied to the layer and records the size GL actually
 * stored. texture keeps a snapshot keyed by the content version and afterwards restores the
 * context that was current before.
 */
#include "Modules/Canvas/Context2D/VLCanvas2DScreenRenderingContext.h"

#include "Modules/Canvas/Context2D/VLCanvasImageData.h"
#include "Modules/Canvas/GL/VLEGLContext.h"
#include "Modules/Canvas/GL/VLEGLLayer.h"
#include "Modules/Canvas/GL/VLGLMultisampleResolve.h"
#include "Modules/Canvas/GL/VLGLTexture.h"

VLCanvas2DScreenRenderingContext::VLCanvas2DScreenRenderingContext(
    const std::shared_ptr<VLJSBindingContext>& bindingContext, int16_t width, int16_t height)
    : VLCanvas2DRenderingContext(bindingContext, width, height),
      VLCanvasScreenContext(static_cast<VLCanvasRenderingContext&>(*this)) {}

// Presenting

bool VLCanvas2DScreenRenderingContext::needsPresenting() {
    // Vertices still queued count as pending even when the base flag is not yet set, because
    // present flushes them first.
    return (VLCanvasRenderingContext::needsPresenting() || vertexBufferIndex() > 0) && !isContextLost();
}

bool VLCanvas2DScreenRenderingContext::present() {
    makeContextCurrent();
    flushBuffers();
    // The flush comes before this test, so queued vertices are in the buffer before the flag is
    // read. A lost context clears the flag so the loop stops asking.
    if (!VLCanvasRenderingContext::needsPresenting() || checkContextLost()) {
        setNeedsPresenting(false);
        return false;
    }
    bool presented;
    if (msaaEnabled()) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, msaaFrameBuffer());
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, viewFrameBuffer());
        // The multisampled pixels are resolved into the view framebuffer, whose renderbuffer is
        // the one that is presented.
        glResolveMultisampleFramebufferAPPLE();
        glBindRenderbuffer(GL_RENDERBUFFER, viewRenderBuffer());
        presented = glContext()->presentRenderbuffer(GL_RENDERBUFFER);
        // Drawing goes on into the multisampled buffer.
        glBindFramebuffer(GL_FRAMEBUFFER, msaaFrameBuffer());
    } else {
        presented = glContext()->presentRenderbuffer(GL_RENDERBUFFER);
    }
    // A frame that found no surface is dropped, not kept for the next present.
    setNeedsPresenting(false);
    return presented;
}

void VLCanvas2DScreenRenderingContext::didLoseContext(int reset) {
    // The base context handles the loss first, and only then is the delegate told of it.
    VLCanvas2DRenderingContext::didLoseContext(reset);
    tellDelegateOfLoss();
}

// The view and its size

void VLCanvas2DScreenRenderingContext::resizeToWidth(int16_t width, int16_t height) {
    flushBuffers();
    storeSizeWidth(width, height);
    const std::shared_ptr<VLEGLLayer> layer = _updateView();
    glBindFramebuffer(GL_FRAMEBUFFER, viewFrameBuffer());
    glBindRenderbuffer(GL_RENDERBUFFER, viewRenderBuffer());
    glContext()->renderbufferStorage(GL_RENDERBUFFER, layer, width, height, viewPixelOrder());
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, viewRenderBuffer());
    GLint storedWidth = 0;
    GLint storedHeight = 0;
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &storedWidth);
    // The size is read back because storage tied to a layer may differ from the size that was
    // asked for.
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, &storedHeight);
    // Storage that GL refused keeps the size asked for rather than an empty canvas.
    if (storedWidth > 0 && storedHeight > 0)
        storeSizeWidth(int16_t(storedWidth), int16_t(storedHeight));
    // The presented rows are written top first from GL's last row: the canvas's first row goes there.
    setUpsideDown(true);
    // The framebuffer is reset after the new storage and orientation, so drawing starts on the
    // resized buffer.
    resetFramebuffer();
}

// Snapshot

std::shared_ptr<VLGLTexture> VLCanvas2DScreenRenderingContext::texture() {
    // The cached texture is reused only when the version is unchanged and nothing is queued, since
    // queued vertices would be missing from it.
    if (cachedTexture() && cachedTextureVersion() == contentVersion() && vertexBufferIndex() == 0)
        return cachedTexture();
    // The caller's current context is restored afterwards, because a snapshot can be taken while
    // another context is drawing.
    const std::shared_ptr<VLCanvasRenderingContext> previous = VLCanvasRenderingContextGetCurrent();
    makeContextCurrent();
    flushBuffers();
    setCachedTexture(imageDataWithSx(0, 0, bufferWidth(), bufferHeight())->texture(), contentVersion());
    if (previous)
        previous->makeContextCurrent();
    return cachedTexture();
}
