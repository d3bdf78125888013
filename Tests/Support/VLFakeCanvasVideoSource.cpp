/*
 * Builds a fake video source that holds one 2×2 frame in two forms. The first is a BGRA surface
 * filled at creation and handed out by frameSurfaceTexture. The second is an RGBA texture built
 * anew on each newFrameTexture call. Each path counts its calls, so a test can tell which one a
 * canvas took.
 */
#include "Tests/Support/VLFakeCanvasVideoSource.h"

#include "Modules/Canvas/GL/VLGLSurfaceTexture.h"
#include "Modules/Canvas/GL/VLGLTexture.h"
#include "Platform/Graphics/VLSurface.h"

#include <span>
#include <vector>

JSObjectRef VLFakeCanvasVideoSource::makeJSObject(JSContextRef ctx,
                                                  const std::shared_ptr<VLJSBindingContext>& bindingContext,
                                                  const Frame& frame, bool hasVideoSize) {
    auto source = std::make_shared<VLFakeCanvasVideoSource>();
    source->_frame = frame;
    source->_hasVideoSize = hasVideoSize;
    source->_surface = VLSurface::create(2, 2);
    for (size_t index = 0; index < frame.size(); ++index) {
        // Pixel index maps row-major to row index/2 and column index%2, four bytes per pixel,
        // using the surface's row stride.
        uint8_t* pixel =
            source->_surface->baseAddress() + (index / 2) * source->_surface->bytesPerRow() + (index % 2) * 4;
        const std::array<uint8_t, 4>& rgba = frame[index];
        // Reorders the RGBA bytes to BGRA for the surface.
        pixel[0] = rgba[2];
        pixel[1] = rgba[1];
        pixel[2] = rgba[0];
        pixel[3] = rgba[3];
    }
    return createJSObjectWithContext(ctx, bindingContext, source);
}

std::shared_ptr<VLGLSurfaceTexture> VLFakeCanvasVideoSource::frameSurfaceTexture() {
    ++_frameSurfaceTextureCount;
    return VLGLSurfaceTexture::textureWithPixelBuffer(_surface);
}

std::shared_ptr<VLGLTexture> VLFakeCanvasVideoSource::newFrameTexture() {
    ++_newFrameTextureCount;
    std::vector<uint8_t> pixels;
    for (const std::array<uint8_t, 4>& rgba : _frame)
        pixels.insert(pixels.end(), rgba.begin(), rgba.end());
    return VLGLTexture::createWithWidth(2, 2, std::span<const uint8_t>(pixels));
}
