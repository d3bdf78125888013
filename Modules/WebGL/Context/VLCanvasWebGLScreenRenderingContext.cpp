/*
 * Drives the on-screen WebGL canvas. present resolves a multisampled buffer into the view
 * framebuffer, presents the view renderbuffer, then clears the drawing buffer for the next frame.
 * Work started from outside the script, such as a resize or a block, is bracketed by saveBindings
 * and restoreBindings, so the script's framebuffer and renderbuffer bindings outlast the view
 * buffers being bound. texture() builds a picture from the surface presented last when no frame is
 * pending, else reads the drawing buffer back, then makes the previously current context current
 * again.
 */
#include "Modules/WebGL/Context/VLCanvasWebGLScreenRenderingContext.h"

#include "Modules/Canvas/GL/ScopedGLCapability.h"
#include "Modules/Canvas/GL/ScopedGLColorBuffer.h"
#include "Modules/Canvas/GL/VLEGLContext.h"
#include "Modules/Canvas/GL/VLEGLLayer.h"
#include "Modules/Canvas/GL/VLGLMultisampleResolve.h"
#include "Modules/Canvas/GL/VLGLPixelStore.h"
#include "Modules/Canvas/GL/VLGLTexture.h"
#include "Modules/Canvas/GL/VLGLTexturePixels.h"
#include "Modules/WebGL/Objects/VLWebGLObjectJSBindingBase.h"
#include "Platform/Graphics/VLPixelSource.h"
#include "Platform/Graphics/VLSurface.h"

#include <algorithm>
#include <new>
#include <optional>
#include <vector>

VLCanvasWebGLScreenRenderingContext::VLCanvasWebGLScreenRenderingContext(
    const std::shared_ptr<VLJSBindingContext>& bindingContext, int16_t width, int16_t height,
    uint64_t version)
    : VLCanvasWebGLRenderingContext(bindingContext, width, height, version),
      VLCanvasScreenContext(static_cast<VLCanvasRenderingContext&>(*this)) {}

// Presenting

bool VLCanvasWebGLScreenRenderingContext::needsPresenting() {
    // A lost context reports nothing to present even when the flag is set.
    return VLCanvasRenderingContext::needsPresenting() && !isContextLost();
}

bool VLCanvasWebGLScreenRenderingContext::present() {
    // Made current first, since every GL call below acts on the current context.
    makeContextCurrent();
    // Nothing drawn, or the context is lost: the flag is cleared either way, so the loop stops
    // asking.
    if (!VLCanvasRenderingContext::needsPresenting() || checkContextLost()) {
        setNeedsPresenting(false);
        return false;
    }
    // The resolve copies from the read framebuffer (the multisampled one) to the draw framebuffer
    // (the view), so both are bound before it.
    if (msaaEnabled()) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, msaaFrameBuffer());
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, viewFrameBuffer());
        glBindRenderbuffer(GL_RENDERBUFFER, msaaRenderBuffer());
        glResolveMultisampleFramebufferAPPLE();
    }
    // presentRenderbuffer shows the renderbuffer bound to GL_RENDERBUFFER, so the view's is bound
    // first.
    bindViewBuffers();
    const bool presented = glContext()->presentRenderbuffer(GL_RENDERBUFFER);
    // Cleared only after the present, so the frame shown is what the script drew.
    clearDrawingBuffer();
    prepare();
    // A frame that found no surface is dropped, not kept for the next present.
    setNeedsPresenting(false);
    return presented;
}

void VLCanvasWebGLScreenRenderingContext::clearDrawingBuffer() {
    // The next frame starts from the script's clear values and masks, over the whole buffer: neither the
    // scissor box nor a draw buffer of NONE or a discard of every fragment that the script left keeps it.
    glBindFramebuffer(GL_FRAMEBUFFER, defaultFramebuffer());
    const ScopedGLCapability scissor(GL_SCISSOR_TEST, false);
    std::optional<ScopedGLCapability> discard;
    if (version() == 2)
        discard.emplace(GL_RASTERIZER_DISCARD, false);
    const ScopedGLColorBuffer drawBuffer(ScopedGLColorBuffer::Side::Draw);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

void VLCanvasWebGLScreenRenderingContext::didLoseContext(int reset) {
    VLCanvasWebGLRenderingContext::didLoseContext(reset);
    // The base class handles the loss first, and the delegate is told after.
    tellDelegateOfLoss();
}

// Bindings

VLCanvasWebGLScreenRenderingContext::SavedBindings VLCanvasWebGLScreenRenderingContext::saveBindings() const {
    // Default names become kVLWebGLInvalidObjectName, so restoreBindings passes on the marker
    // rather than a raw default name.
    const auto marked = [](GLuint name, GLuint defaultName) {
        return name == defaultName ? kVLWebGLInvalidObjectName : name;
    };
    return {marked(boundFrameBuffer(), defaultFramebuffer()),
            marked(boundReadFrameBuffer(), defaultFramebuffer()),
            marked(boundRenderBuffer(), defaultRenderbuffer())};
}

void VLCanvasWebGLScreenRenderingContext::restoreBindings(const SavedBindings& saved) {
    // The default framebuffer binds the default renderbuffer too: the renderbuffer comes after it.
    bindFramebuffer(nullptr, saved.framebuffer, GL_FRAMEBUFFER, nullptr, false);
    // Binding GL_FRAMEBUFFER already set the read binding, so a separate read binding is made only
    // when the script had a different one.
    if (saved.readFramebuffer != saved.framebuffer)
        bindFramebuffer(nullptr, saved.readFramebuffer, GL_READ_FRAMEBUFFER, nullptr, false);
    bindRenderbuffer(nullptr, saved.renderbuffer, GL_RENDERBUFFER, nullptr, false);
}

void VLCanvasWebGLScreenRenderingContext::bindViewBuffers() const {
    glBindFramebuffer(GL_FRAMEBUFFER, viewFrameBuffer());
    glBindRenderbuffer(GL_RENDERBUFFER, viewRenderBuffer());
}

// Size

void VLCanvasWebGLScreenRenderingContext::resizeToWidth(int16_t width, int16_t height) {
    VLCanvasWebGLRenderingContext::resizeToWidth(width, height);
    const std::shared_ptr<VLEGLLayer> layer = _updateView();
    // Saved before the view storage is attached and restored right after, so the script's bindings
    // outlast the resize.
    const SavedBindings saved = saveBindings();
    attachViewStorage([&] { glContext()->renderbufferStorage(GL_RENDERBUFFER, layer, width, height); });
    restoreBindings(saved);
}

void VLCanvasWebGLScreenRenderingContext::performBlockInRenderingContext(const std::function<void()>& block) {
    // A null block returns before any context switch.
    if (!block)
        return;
    const std::shared_ptr<VLCanvasRenderingContext> previous = VLCanvasRenderingContextGetCurrent();
    makeContextCurrent();
    const SavedBindings saved = saveBindings();
    bindViewBuffers();
    block();
    restoreBindings(saved);
    // With no rendering context current before, this one stays current.
    if (previous)
        previous->makeContextCurrent();
}

// Picture

std::shared_ptr<VLGLTexture> VLCanvasWebGLScreenRenderingContext::texture() {
    // Negative buffer sizes count as 0. For example, 300 by 150 needs 300 × 4 × 150 = 180000
    // bytes.
    const int32_t width = std::max<int32_t>(bufferWidth(), 0);
    const int32_t height = std::max<int32_t>(bufferHeight(), 0);
    std::vector<uint8_t> pixels;
    try {
        pixels.resize(size_t(width) * 4 * size_t(height));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    const std::shared_ptr<VLCanvasRenderingContext> previous = VLCanvasRenderingContextGetCurrent();
    const std::shared_ptr<VLEGLContext> previousGLContext = VLEGLContext::currentContext();
    makeContextCurrent();
    // The frame presented last is on its surface: without multisampling, the view framebuffer was the
    // drawing buffer that the present cleared.
    if (VLCanvasRenderingContext::needsPresenting() || !copyPresentedFrame(width, height, pixels))
        readDrawingBuffer(width, height, pixels);
    // The texture belongs to whoever asked: this context shares its objects with no other.
    if (previous)
        previous->makeContextCurrent();
    else if (previousGLContext)
        VLEGLContext::setCurrentContext(previousGLContext);
    return VLGLTexture::createWithWidth(width, height, pixels);
}

bool VLCanvasWebGLScreenRenderingContext::copyPresentedFrame(int32_t width, int32_t height,
                                                             std::vector<uint8_t>& pixels) const {
    const std::shared_ptr<VLSurface> surface = presentedSurface();
    // With no surface, or one of another size, this returns false and texture() reads the drawing
    // buffer instead.
    if (!surface || surface->width() != uint32_t(width) || surface->height() != uint32_t(height))
        return false;
    surface->lendPixels([&](const VLPixels& shown) {
        // Upright BGRA rows, as the texture wants them but for the byte order.
        for (uint32_t y = 0; y < shown.height; ++y) {
            // Source rows step by rowBytes, which may exceed width × 4, while destination rows are
            // packed at width × 4.
            const uint8_t* source = shown.bytes + y * shown.rowBytes;
            uint8_t* row = pixels.data() + size_t(y) * size_t(width) * 4;
            for (uint32_t x = 0; x < shown.width; ++x, source += 4, row += 4) {
                // Bytes 2, 1, 0 and 3 of each BGRA pixel give R, G, B and A.
                row[0] = source[2];
                row[1] = source[1];
                row[2] = source[0];
                row[3] = source[3];
            }
        }
    });
    return true;
}

void VLCanvasWebGLScreenRenderingContext::readDrawingBuffer(int32_t width, int32_t height,
                                                            std::vector<uint8_t>& pixels) {
    // The read comes from the default framebuffer whatever the script bound, and the script's
    // bindings are put back at the end.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, defaultFramebuffer());
    _readFramebufferWithBlock([&] {
        const ScopedGLColorBuffer readBuffer(ScopedGLColorBuffer::Side::Read);
        VLGLWithDefaultPixelStore(
            [&] { glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data()); });
    });
    // glReadPixels gives the bottom row first, so the rows are flipped to come out upright.
    VLGLTextureFlipPixelsY(pixels.data(), size_t(width) * 4, size_t(height));
    // Draw and read bindings are restored separately, since the script's two may differ.
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, boundFrameBuffer());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, boundReadFrameBuffer());
}
