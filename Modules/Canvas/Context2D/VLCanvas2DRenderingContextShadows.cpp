// Shadows of VLCanvas2DRenderingContext: the shadow's path, the hard shadow, and the blurred one, drawn
// into a framebuffer of reduced resolution (or, for a rectangle, found without drawing) and blurred by a
// separable Gaussian on the CPU.

#include "Modules/Canvas/Context2D/VLCanvas2DRenderingContext.h"

#include "Modules/Canvas/Context2D/VLCanvasShadowBlur.h"
#include "Modules/Canvas/Context2D/VLGLProgram2DShaders.h"
#include "Modules/Canvas/Context2D/VLGLProgram2DShadow.h"
#include "Modules/Canvas/Context2D/VLPath.h"
#include "Modules/Canvas/GL/VLGLFrameBufferObject.h"
#include "Modules/Canvas/GL/VLGLPixelStore.h"
#include "Modules/Canvas/GL/VLGLTexture.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Below this, an offset or a blur counts as none.
constexpr float kVLShadowThreshold = 0.01f;

} // namespace

bool VLCanvas2DRenderingContext::shouldDrawShadow() const {
    const VLCanvasState& state = *_state;
    if (state.shadowColor.alpha == 0)
        return false;
    return std::fabs(state.shadowOffsetX) >= kVLShadowThreshold ||
           std::fabs(state.shadowOffsetY) >= kVLShadowThreshold || !(state.shadowBlur < kVLShadowThreshold);
}

void VLCanvas2DRenderingContext::updateShadow() {
    if (!shouldDrawShadow()) {
        _shadowPath.reset();
        _shadowFbo.reset();
        _rectShadowTexture.reset();
        _shadowTexture.reset();
        return;
    }
    const VLVector2 offset(_state->shadowOffsetX, _state->shadowOffsetY);
    if (_path && (!_shadowPath || !(offset == _shadowPathOffset))) {
        // What the path holds already casts the shadow too, at the offset now in force.
        _shadowPath = std::make_unique<VLPath>(_path->copyWithZone());
        _shadowPath->offsetBy(offset);
        _shadowPathOffset = offset;
    }
    if (!_shadowPath)
        return;
    VLAffineTransform transform = _state->transform;
    transform.tx += double(offset.x);
    transform.ty += double(offset.y);
    _shadowPath->setTransform(transform);
}

const std::shared_ptr<VLGLProgram2DShadow>& VLCanvas2DRenderingContext::programShadow() {
    if (!_programShadow)
        _programShadow = VLGLProgram2D::create<VLGLProgram2DShadow>(VLCanvas2DVertexShader,
                                                                    VLCanvas2DShadowFragmentShader);
    return _programShadow;
}

void VLCanvas2DRenderingContext::drawShadow(const std::function<void()>& block, const FilledRect* rect) {
    flushBuffers();
    if (_state->shadowBlur < kVLShadowThreshold)
        drawPureShadow(block);
    else
        drawBlurShadow(block, rect);
}

VLColorRGBA VLCanvas2DRenderingContext::shadowColorOver(VLColorRGBA style) const {
    VLColorRGBA shadow = _state->shadowColor;
    shadow.alpha = uint8_t((uint32_t(shadow.alpha) * style.alpha + 127) / 255);
    return shadow;
}

uint8_t VLCanvas2DRenderingContext::rectShadowAlpha() const {
    return uint8_t(vertexColor(shadowColorOver(_state->fillColor)) >> 24);
}

void VLCanvas2DRenderingContext::drawPureShadow(const std::function<void()>& block) {
    VLCanvasState saved = *_state;
    const auto putBack = [&] {
        *_state = std::move(saved);
        _castingShadow = false;
    };
    try {
        VLCanvasState& state = *_state;
        // The shape casts the shadow's colour under its style's alpha: a colour's here; a gradient or a
        // pattern, which stays, gives its own at each pixel while _castingShadow holds.
        state.fillColor = shadowColorOver(state.fillColor);
        state.strokeColor = shadowColorOver(state.strokeColor);
        state.transform = _shadowPath ? _shadowPath->transform() : VLAffineTransform(0, 0, 0, 0, 0, 0);
        _castingShadow = true;
        block();
        flushBuffers();
    } catch (...) {
        putBack();
        throw;
    }
    putBack();
}

void VLCanvas2DRenderingContext::drawBlurShadow(const std::function<void()>& block, const FilledRect* rect) {
    const VLCanvasShadowBlur blur =
        VLCanvasShadowBlur::forBlur(_state->shadowBlur, _bufferWidth, _bufferHeight);
    // A rectangle filled in a colour has a silhouette known without drawing it or reading it back.
    std::optional<VLCanvasShadowBlur::Texels> covered;
    if (rect && _fastPathsEnabled && !_state->fillObject)
        covered = rectSilhouette(*rect, blur);
    if (!covered)
        drawShadowSilhouette(block, blur);

    // What the blur can spread over, within the canvas grown by the margin (A), and the part of that on
    // the canvas (I).
    const double m = double(blur.radius) * blur.scale;
    const VLRect grown = _shadowBounds.insetBy(-(blur.scale + m), -(blur.scale + m)).integral();
    const VLRect area = grown.intersection(VLRect(-m, -m, _bufferWidth + 2 * m, _bufferHeight + 2 * m));
    const VLRect visible = area.intersection(VLRect(0, 0, _bufferWidth, _bufferHeight));
    if (visible.isEmpty()) {
        if (!covered)
            prepare();
        return;
    }
    // The texels of A, and one more on every side, which the upscaling filter reads at A's edges.
    const double width = _bufferWidth + 2 * m;
    const double height = _bufferHeight + 2 * m;
    const double x0 = std::floor((area.minX() + m) * blur.width / width) - 1;
    const double y0 = std::floor((area.minY() + m) * blur.height / height) - 1;
    const double x1 = std::ceil((area.maxX() + m) * blur.width / width) + 1;
    const double y1 = std::ceil((area.maxY() + m) * blur.height / height) + 1;
    const VLCanvasShadowBlur::Texels texels{int32_t(x0), int32_t(_upsideDown ? blur.height - y1 : y0),
                                            int32_t(x1 - x0), int32_t(y1 - y0)};
    const std::shared_ptr<VLGLTexture> texture = blurredShadow(blur, texels, covered);
    if (!covered)
        prepare();
    drawBlurredShadow(texture, texels, blur, visible);
}

std::shared_ptr<VLGLTexture>
VLCanvas2DRenderingContext::blurredShadow(const VLCanvasShadowBlur& blur,
                                          const VLCanvasShadowBlur::Texels& texels,
                                          const std::optional<VLCanvasShadowBlur::Texels>& covered) {
    const VLColorRGBA shadow = _state->shadowColor;
    // Away from the edges, a rectangle's shadow is the same wherever it lies.
    std::optional<RectShadowKey> key;
    if (covered && blur.clearOfEdges(*covered)) {
        const VLCanvasShadowBlur::Texels relative{covered->x - texels.x, covered->y - texels.y,
                                                  covered->width, covered->height};
        const uint32_t alpha = rectShadowAlpha();
        key = RectShadowKey{blur.sigma,
                            blur.scale,
                            blur.radius,
                            relative,
                            texels.width,
                            texels.height,
                            (shadow.packed() & 0xffffff) | alpha << 24};
        if (_rectShadowTexture && *key == _rectShadowKey)
            return _rectShadowTexture;
    }
    // Every column a tap of the first pass reaches.
    const int32_t left = std::max(texels.x - blur.radius, 0);
    const int32_t right = std::min(texels.x + texels.width + blur.radius, blur.width);
    VLCanvasShadowBlur::Texels read{left, texels.y, right - left, texels.height};
    const std::vector<uint8_t> silhouette = silhouetteTexels(read, covered, blur);
    const std::vector<float> weights = VLCanvasShadowBlur::weights(blur.radius, blur.sigma / blur.scale);
    const std::vector<uint8_t> blurred =
        blur.blurredTexels(weights, silhouette, read, texels, shadow.red, shadow.green, shadow.blue);
    // A texture for this shadow alone: one that earlier draws still read would have to wait for them
    // before taking new texels. A column of white beside them lets a solid fill drawn next keep the
    // program and texture (see fillOverShadow).
    const size_t rowBytes = size_t(texels.width) * 4;
    std::vector<uint8_t> pixels((rowBytes + 4) * size_t(texels.height), 255);
    for (size_t row = 0; row < size_t(texels.height); ++row)
        std::copy_n(blurred.data() + row * rowBytes, rowBytes, pixels.data() + row * (rowBytes + 4));
    std::shared_ptr<VLGLTexture> texture =
        VLGLTexture::createWithWidth(texels.width + 1, texels.height, pixels);
    if (key) {
        _rectShadowKey = *key;
        _rectShadowTexture = texture;
    }
    return texture;
}

void VLCanvas2DRenderingContext::drawShadowSilhouette(const std::function<void()>& block,
                                                      const VLCanvasShadowBlur& blur) {
    const auto fboWidth = float(blur.width);
    const auto fboHeight = float(blur.height);
    if (!_shadowFbo || _shadowFbo->width() != fboWidth || _shadowFbo->height() != fboHeight)
        _shadowFbo = std::make_unique<VLGLFrameBufferObject>(fboWidth, fboHeight);
    clearForDrawing(*_shadowFbo);
    // Plain source-over into a cleared framebuffer, and no clip: both apply when the result is drawn onto
    // the canvas.
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_DEPTH_TEST);
    _drawingShadow = true;
    _shadowMargin = float(blur.radius * blur.scale);
    _shadowBounds = VLRectNull;
    _shadowBoundsOpen = false;
    _currentProgram = nullptr;
    try {
        drawPureShadow(block);
    } catch (...) {
        endShadowSilhouette();
        prepare();
        throw;
    }
    endShadowSilhouette();
}

void VLCanvas2DRenderingContext::endShadowSilhouette() {
    flushBuffers();
    markDrawnIn(*_shadowFbo, _shadowBounds, _shadowBoundsOpen, _shadowMargin);
    _shadowMargin = 0;
    _currentProgram = nullptr;
    _drawingShadow = false;
}

std::optional<VLCanvasShadowBlur::Texels>
VLCanvas2DRenderingContext::rectSilhouette(const FilledRect& rect, const VLCanvasShadowBlur& blur) {
    if (!_shadowPath)
        return std::nullopt;
    const VLAffineTransform& transform = _shadowPath->transform();
    if (transform.b != 0 || transform.c != 0)
        return std::nullopt;
    // The corners as the batch would hold them.
    const float left = float(transform.a * rect.x + transform.tx);
    const float right = float(transform.a * (rect.x + rect.w) + transform.tx);
    const float top = float(transform.d * rect.y + transform.ty);
    const float bottom = float(transform.d * (rect.y + rect.h) + transform.ty);
    // Drawing would leave a corner with no place out of the bounds.
    if (!std::isfinite(left) || !std::isfinite(right) || !std::isfinite(top) || !std::isfinite(bottom))
        return std::nullopt;
    const float minX = std::min(left, right);
    const float minY = std::min(top, bottom);
    const VLRect bounds(minX, minY, double(std::max(left, right)) - minX,
                        double(std::max(top, bottom)) - minY);
    std::optional<VLCanvasShadowBlur::Texels> covered =
        blur.coveredTexels(bounds, _bufferWidth, _bufferHeight, _upsideDown);
    if (covered) {
        _shadowBounds = bounds;
        _shadowBoundsOpen = false;
    }
    return covered;
}

std::vector<uint8_t>
VLCanvas2DRenderingContext::silhouetteTexels(VLCanvasShadowBlur::Texels& read,
                                             const std::optional<VLCanvasShadowBlur::Texels>& covered,
                                             const VLCanvasShadowBlur& blur) {
    // Rows past the framebuffer's, and those that hold none of the silhouette, transparent as they were
    // cleared, need not be read.
    int32_t bottom = std::max(read.y, 0);
    int32_t top = std::min(read.y + read.height, blur.height);
    if (covered) {
        bottom = std::max(bottom, covered->y);
        top = std::min(top, covered->y + covered->height);
    } else if (_fastPathsEnabled) {
        const VLRect drawn =
            drawnRectIn(*_shadowFbo, _shadowBounds, _shadowBoundsOpen, float(blur.radius * blur.scale));
        bottom = drawn.isNull() ? bottom : std::max(bottom, int32_t(drawn.minY()));
        top = drawn.isNull() ? bottom : std::min(top, int32_t(drawn.maxY()));
    }
    read.y = bottom;
    read.height = std::max(top - bottom, 0);
    std::vector<uint8_t> silhouette(size_t(read.width) * size_t(read.height) * 4);
    if (covered) {
        // Only the alpha is blurred.
        const uint8_t alpha = rectShadowAlpha();
        const int32_t first = std::max(covered->x, read.x) - read.x;
        const int32_t end = std::min(covered->x + covered->width, read.x + read.width) - read.x;
        for (int32_t row = 0; row < read.height; ++row)
            for (int32_t x = first; x < end; ++x)
                silhouette[(size_t(row) * size_t(read.width) + size_t(x)) * 4 + 3] = alpha;
    } else if (read.height > 0) {
        glBindFramebuffer(GL_FRAMEBUFFER, _shadowFbo->fbo());
        VLGLWithDefaultPixelStore([&] {
            glReadPixels(read.x, read.y, read.width, read.height, GL_RGBA, GL_UNSIGNED_BYTE,
                         silhouette.data());
        });
    }
    return silhouette;
}

void VLCanvas2DRenderingContext::drawBlurredShadow(const std::shared_ptr<VLGLTexture>& texture,
                                                   const VLCanvasShadowBlur::Texels& texels,
                                                   const VLCanvasShadowBlur& blur, const VLRect& visible) {
    setProgram(programTexture());
    // Upscaled from the reduced resolution whatever the context's filter; at full resolution each pixel
    // samples a texel's centre, which needs no filter.
    setTexture(texture, blur.scale == 1 ? GL_NEAREST : GL_LINEAR);
    _shadowTexture = texture;
    _shadowWhiteTexel = {float((texels.width + 0.5) / (texels.width + 1)), float(0.5 / texels.height)};
    // Where the canvas's pixels fall among the texels: the framebuffer's rows run as the canvas's, or
    // from its last row when upside down.
    const double m = double(blur.radius) * blur.scale;
    const double scaleX = blur.width / (_bufferWidth + 2 * m);
    const double scaleY = blur.height / (_bufferHeight + 2 * m);
    const auto u = [&](double x) { return float(((x + m) * scaleX - texels.x) / (texels.width + 1)); };
    const auto v = [&](double y) {
        const double row = (y + m) * scaleY;
        return float(((_upsideDown ? blur.height - row : row) - texels.y) / texels.height);
    };
    const float left = u(visible.minX());
    const float top = v(visible.minY());
    pushTexturedRectX(float(visible.minX()), float(visible.minY()), float(visible.width()),
                      float(visible.height()), left, top, u(visible.maxX()) - left, v(visible.maxY()) - top,
                      VLColorRGBA(255, 255, 255, 255).packed(), VLAffineTransform::identity());
    flushBuffers();
}

void VLCanvas2DRenderingContext::clearForDrawing(VLGLFrameBufferObject& framebuffer) {
    if (_fastPathsEnabled)
        framebuffer.prepareClearingDrawn();
    else
        framebuffer.prepare();
}

VLRect VLCanvas2DRenderingContext::drawnRectIn(const VLGLFrameBufferObject& framebuffer, const VLRect& rect,
                                               bool open, float margin) const {
    if (open)
        return VLRect(0, 0, framebuffer.width(), framebuffer.height());
    if (rect.isNull())
        return VLRectNull;
    // The canvas grown by the margin spans the framebuffer; its rows run bottom-up unless upside down.
    const double m = margin;
    const double scaleX = framebuffer.width() / (_bufferWidth + 2 * m);
    const double scaleY = framebuffer.height() / (_bufferHeight + 2 * m);
    const double left = std::floor((rect.minX() + m) * scaleX) - 1;
    const double right = std::ceil((rect.maxX() + m) * scaleX) + 1;
    double bottom = std::floor((rect.minY() + m) * scaleY) - 1;
    double top = std::ceil((rect.maxY() + m) * scaleY) + 1;
    if (_upsideDown) {
        const double flippedBottom = framebuffer.height() - top;
        top = framebuffer.height() - bottom;
        bottom = flippedBottom;
    }
    const VLRect drawn(left, bottom, right - left, top - bottom);
    return drawn.intersection(VLRect(0, 0, framebuffer.width(), framebuffer.height()));
}

void VLCanvas2DRenderingContext::markDrawnIn(VLGLFrameBufferObject& framebuffer, const VLRect& rect,
                                             bool open, float margin) const {
    const VLRect drawn = drawnRectIn(framebuffer, rect, open, margin);
    if (!drawn.isNull())
        framebuffer.markDrawn(GLint(drawn.minX()), GLint(drawn.minY()), GLsizei(drawn.width()),
                              GLsizei(drawn.height()));
}

bool VLCanvas2DRenderingContext::fillOverShadow(float x, float y, float w, float h, uint32_t color) {
    // Drawn with the shadow's program and texture, in white, the fill needs no change of state, which
    // llvmpipe records at some cost for each draw.
    if (!_fastPathsEnabled || !_shadowTexture || _currentTexture != _shadowTexture ||
        _currentProgram != _programTexture)
        return false;
    pushTexturedRectX(x, y, w, h, _shadowWhiteTexel.x, _shadowWhiteTexel.y, 0, 0, color, _state->transform);
    return true;
}
