// Shadows of VLCanvas2DRenderingContext: the shadow's path, the hard shadow, and the blurred one, drawn
// into a framebuffer of reduced resolution and blurred by a separable Gaussian on the CPU.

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

void VLCanvas2DRenderingContext::drawShadow(const std::function<void()>& block) {
    flushBuffers();
    if (_state->shadowBlur < kVLShadowThreshold)
        drawPureShadow(block);
    else
        drawBlurShadow(block);
}

void VLCanvas2DRenderingContext::drawPureShadow(const std::function<void()>& block) {
    VLCanvasState saved = *_state;
    try {
        VLCanvasState& state = *_state;
        state.fillColor = state.shadowColor;
        state.strokeColor = state.shadowColor;
        // Gradients and patterns cast the plain shadow colour.
        state.fillObject = nullptr;
        state.strokeObject = nullptr;
        state.transform = _shadowPath ? _shadowPath->transform() : VLAffineTransform(0, 0, 0, 0, 0, 0);
        block();
        flushBuffers();
    } catch (...) {
        *_state = std::move(saved);
        throw;
    }
    *_state = std::move(saved);
}

void VLCanvas2DRenderingContext::drawBlurShadow(const std::function<void()>& block) {
    const VLCanvasShadowBlur blur =
        VLCanvasShadowBlur::forBlur(_state->shadowBlur, _bufferWidth, _bufferHeight);
    const auto fboWidth = float(blur.width);
    const auto fboHeight = float(blur.height);
    if (!_shadowFbo || _shadowFbo->width() != fboWidth || _shadowFbo->height() != fboHeight)
        _shadowFbo = std::make_unique<VLGLFrameBufferObject>(fboWidth, fboHeight);
    const auto margin = float(blur.radius * blur.scale);
    drawShadowSilhouette(block, margin);

    // What the blur can spread over, within the canvas grown by the margin (A), and the part of that on
    // the canvas (I).
    const double m = margin;
    const VLRect grown = _shadowBounds.insetBy(-(blur.scale + m), -(blur.scale + m)).integral();
    const VLRect area = grown.intersection(VLRect(-m, -m, _bufferWidth + 2 * m, _bufferHeight + 2 * m));
    const VLRect visible = area.intersection(VLRect(0, 0, _bufferWidth, _bufferHeight));
    if (visible.isEmpty()) {
        prepare();
        return;
    }
    const double width = _bufferWidth + 2 * m;
    const double height = _bufferHeight + 2 * m;
    const double x0 = std::floor((area.minX() + m) * fboWidth / width);
    const double y0 = std::floor((area.minY() + m) * fboHeight / height);
    const double x1 = std::ceil((area.maxX() + m) * fboWidth / width);
    const double y1 = std::ceil((area.maxY() + m) * fboHeight / height);
    const VLRect texels(x0, _upsideDown ? fboHeight - y1 : y0, x1 - x0, y1 - y0);

    // The first pass leaves rows that hold none of the silhouette transparent, as they were cleared: it
    // need not run there.
    VLRect firstPass = texels;
    if (_fastPathsEnabled) {
        const VLRect silhouette = drawnRectIn(*_shadowFbo, _shadowBounds, _shadowBoundsOpen, margin);
        const double bottom =
            silhouette.isNull() ? texels.minY() : std::max(texels.minY(), silhouette.minY());
        const double top = silhouette.isNull() ? bottom : std::min(texels.maxY(), silhouette.maxY());
        firstPass = VLRect(texels.minX(), bottom, texels.width(), std::max(top - bottom, 0.0));
    }
    const VLRect layerBounds = _layerBounds;
    blurShadow(*_shadowFbo, blur, firstPass, texels);
    _layerBounds = layerBounds;

    prepare();
    setProgram(programTexture());
    // Upscaled from the reduced resolution whatever the context's filter.
    setTexture(_shadowFbo->texture());
    _shadowFbo->texture()->bindWithFilter(GL_LINEAR);
    const VLRect texture((visible.minX() + m) / width, (visible.minY() + m) / height, visible.width() / width,
                         visible.height() / height);
    pushShadowTexturedRect(visible, texture, VLColorRGBA(255, 255, 255, 255).packed());
    flushBuffers();
}

void VLCanvas2DRenderingContext::drawShadowSilhouette(const std::function<void()>& block, float margin) {
    clearForDrawing(*_shadowFbo);
    // Plain source-over into a cleared framebuffer, and no clip: both apply when the result is drawn onto
    // the canvas. The blur passes draw over cleared framebuffers the same way.
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_DEPTH_TEST);
    _drawingShadow = true;
    _shadowMargin = margin;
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

void VLCanvas2DRenderingContext::blurShadow(VLGLFrameBufferObject& framebuffer,
                                            const VLCanvasShadowBlur& blur, const VLRect& firstPass,
                                            const VLRect& texels) {
    const VLCanvasShadowBlur::Texels out{GLint(texels.minX()), GLint(texels.minY()), GLsizei(texels.width()),
                                         GLsizei(texels.height())};
    if (out.width <= 0 || out.height <= 0)
        return;
    // Every column a tap of the first pass reaches, on the rows it runs over.
    const int32_t left = std::max(out.x - blur.radius, 0);
    const int32_t right = std::min(out.x + out.width + blur.radius, blur.width);
    const VLCanvasShadowBlur::Texels read{left, GLint(firstPass.minY()), right - left,
                                          std::max(GLsizei(firstPass.height()), 0)};
    std::vector<uint8_t> silhouette(size_t(read.width) * size_t(read.height) * 4);
    if (read.height > 0) {
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer.fbo());
        VLGLWithDefaultPixelStore([&] {
            glReadPixels(read.x, read.y, read.width, read.height, GL_RGBA, GL_UNSIGNED_BYTE,
                         silhouette.data());
        });
    }
    const std::vector<float> weights = VLCanvasShadowBlur::weights(blur.radius, blur.sigma / blur.scale);
    const VLColorRGBA shadow = _state->shadowColor;
    const std::vector<uint8_t> blurred =
        blur.blurredTexels(weights, silhouette, read, out, shadow.red, shadow.green, shadow.blue);
    // The silhouette lies within the texels written over: nothing of it stays.
    framebuffer.texture()->updateWithPixels(blurred, out.x, out.y, out.width, out.height);
    framebuffer.markDrawn(out.x, out.y, out.width, out.height);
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

void VLCanvas2DRenderingContext::pushShadowTexturedRect(const VLRect& rect, const VLRect& texture,
                                                        uint32_t color) {
    // The shadow framebuffers get their rows from the canvas's mapping, bottom-up only while the canvas
    // is upside down, yet their textures say they are drawn flipped: the flip is undone otherwise.
    float ty = float(texture.origin.y);
    float th = float(texture.size.height);
    if (!_upsideDown) {
        ty = 1 - ty;
        th = -th;
    }
    pushTexturedRectX(float(rect.origin.x), float(rect.origin.y), float(rect.size.width),
                      float(rect.size.height), float(texture.origin.x), ty, float(texture.size.width), th,
                      color, VLAffineTransform::identity());
}
