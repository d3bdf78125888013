// Images of VLCanvas2DRenderingContext.

#include "Modules/Canvas/Context2D/VLCanvas2DRenderingContext.h"

#include "Modules/Canvas/Context2D/VLCanvasSpan.h"
#include "Modules/Canvas/Context2D/VLColorRGBA.h"
#include "Modules/Canvas/GL/VLGLTexture.h"

#include <algorithm>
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

// One axis of a draw: the source span from `start` on, `length` long (negative reaching back), drawn over
// the destination span. Both are made to run forward, then the source is cut to the image's `size` and the
// destination in proportion, so that nothing is drawn where the source has no pixels. False when no part
// of the source lies on the image.
bool VLClipImageSpan(float& start, float& length, float& to, float& toLength, float size) {
    VLCanvasNormalizeSpan(start, length);
    VLCanvasNormalizeSpan(to, toLength);
    const double from = std::max(double(start), 0.0);
    const double end = std::min(double(start) + length, double(size));
    if (!(from < end))
        return false;
    // A source within the image keeps both spans exactly as given.
    if (from == start && end == double(start) + length)
        return true;
    const double scale = double(toLength) / length;
    to = float(to + (from - start) * scale);
    toLength = float((end - from) * scale);
    start = float(from);
    length = float(end - from);
    return true;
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
    const auto width = float(texture->width());
    const auto height = float(texture->height());
    if (!VLClipImageSpan(sx, sw, dx, dw, width) || !VLClipImageSpan(sy, sh, dy, dh, height))
        return;
    drawShape([&](bool shadowPass) {
        // The image's alpha casts the shadow, in the shadow's colour whatever the fill style.
        const uint32_t color = shadowPass ? vertexColor(_state->shadowColor) : textureVertexColor();
        setProgram(shadowPass ? programAlphaTexture() : imageProgram(*texture, color));
        const bool unfiltered = _fastPathsEnabled && !shadowPass &&
                                VLMapsTexelsToPixels(_state->transform, sx, sy, sw, sh, dx, dy, dw, dh);
        setTexture(texture, unfiltered ? GLenum(GL_NEAREST) : _textureFilter);
        pushTexturedRectX(dx, dy, dw, dh, sx / width, sy / height, sw / width, sh / height, color,
                          _state->transform);
    });
}
