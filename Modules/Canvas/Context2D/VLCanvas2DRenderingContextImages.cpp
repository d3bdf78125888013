// Images of VLCanvas2DRenderingContext.

#include "Modules/Canvas/Context2D/VLCanvas2DRenderingContext.h"

#include "Modules/Canvas/Context2D/VLColorRGBA.h"
#include "Modules/Canvas/GL/VLGLTexture.h"

#include <cmath>

namespace {

constexpr uint32_t kOpaqueWhite = VLColorRGBA(255, 255, 255, 255).packed();

bool VLIsWhole(double value) {
    return std::isfinite(value) && std::floor(value) == value;
}

// Whether each pixel's centre falls on a texel's centre, one texel to a pixel: filtering then gives the
// texel itself, which llvmpipe finds far cheaper unfiltered.
bool VLMapsTexelsToPixels(const VLAffineTransform& transform, float sx, float sy, float sw, float sh,
                          float dx, float dy, float dw, float dh) {
    if (!transform.isTranslation())
        return false;
    return sw > 0 && sh > 0 && dw == sw && dh == sh && VLIsWhole(sx) && VLIsWhole(sy) && VLIsWhole(sw) &&
           VLIsWhole(sh) && VLIsWhole(double(dx) + transform.tx) && VLIsWhole(double(dy) + transform.ty);
}

} // namespace

const std::shared_ptr<VLGLProgram2D>& VLCanvas2DRenderingContext::imageProgram(const VLGLTexture& texture,
                                                                               uint32_t color) {
    // A white vertex colour changes no texel, yet llvmpipe would interpolate and multiply it on every
    // pixel: at full opacity the texture is drawn as it is, and an opaque one over source-over replaces
    // what is under it without blending.
    if (!_fastPathsEnabled || color != kOpaqueWhite)
        return programTexture();
    if (texture.isOpaque() && globalCompositeOperation() == kVLSourceOverOperation)
        return programOpaqueImage();
    return programPlainTexture();
}

void VLCanvas2DRenderingContext::drawImage(const std::shared_ptr<VLGLTexture>& texture, float sx, float sy,
                                           float sw, float sh, float dx, float dy, float dw, float dh) {
    if (!texture)
        return;
    drawShape([&](bool shadowPass) {
        const uint32_t color = shadowPass ? vertexColor(_state->fillColor) : textureVertexColor();
        setProgram(shadowPass ? programAlphaTexture() : imageProgram(*texture, color));
        const bool unfiltered = _fastPathsEnabled && !shadowPass &&
                                VLMapsTexelsToPixels(_state->transform, sx, sy, sw, sh, dx, dy, dw, dh);
        setTexture(texture, unfiltered ? GLenum(GL_NEAREST) : _textureFilter);
        // Past the image's edges the coordinates leave 0...1 and the texture's wrap mode decides.
        const auto width = float(texture->width());
        const auto height = float(texture->height());
        pushTexturedRectX(dx, dy, dw, dh, sx / width, sy / height, sw / width, sh / height, color,
                          _state->transform);
    });
}
