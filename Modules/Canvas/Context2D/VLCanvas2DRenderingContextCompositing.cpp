// Composite operations of VLCanvas2DRenderingContext.

#include "Modules/Canvas/Context2D/VLCanvas2DRenderingContext.h"

#include "Core/Engine/RunLoop/VLTimer.h"
#include "Core/Engine/Support/VLWeakObjectProxy.h"
#include "Modules/Canvas/Context2D/VLGLProgram2DBlend.h"
#include "Modules/Canvas/Context2D/VLGLProgram2DShaders.h"
#include "Modules/Canvas/GL/VLEGLContextScope.h"
#include "Modules/Canvas/GL/VLGLFrameBufferObject.h"
#include "Modules/Canvas/GL/VLGLMultisampleResolve.h"
#include "Modules/Canvas/GL/VLGLTexture.h"
#include "Platform/Foundation/VLClock.h"

#include <glib.h>

#include <cmath>

namespace {

// Layers are kept this long after their last use, so that an animation using a layered operation every
// frame makes them once.
constexpr uint64_t kLayerReleaseDelay = 2'000'000'000;

enum class VLCompositeKind { direct, wholeLayer, blendMode };

VLCompositeKind compositeKindOf(int32_t operation) {
    if ((operation >= 2 && operation <= 4) || operation >= 14)
        return VLCompositeKind::blendMode;
    if (operation >= 9)
        return VLCompositeKind::wholeLayer;
    return VLCompositeKind::direct;
}

// The blend program's mode of a blend-mode operation: "darker" blends as "darken".
int32_t blendModeOf(int32_t operation) {
    constexpr int32_t kLightenDarkerDarken[] = {0, 1, 1};
    return operation < 14 ? kLightenDarkerDarken[operation - 2] : operation - 12;
}

} // namespace

// Colours are premultiplied, so the direct rows are the Porter-Duff operators on premultiplied colour;
// the rows of the operations drawn through a layer composite that layer.
const std::array<VLCompositeOperationFunc, 27> VLCompositeOperationFuncs = {{
    {GL_ONE, GL_ONE_MINUS_SRC_ALPHA},                 // source-over
    {GL_ONE, GL_ONE},                                 // lighter
    {GL_ONE, GL_ZERO},                                // lighten
    {GL_ONE, GL_ZERO},                                // darker
    {GL_ONE, GL_ZERO},                                // darken
    {GL_ZERO, GL_ONE_MINUS_SRC_ALPHA},                // destination-out
    {GL_ONE_MINUS_DST_ALPHA, GL_ONE},                 // destination-over
    {GL_DST_ALPHA, GL_ONE_MINUS_SRC_ALPHA},           // source-atop
    {GL_ONE_MINUS_DST_ALPHA, GL_ONE_MINUS_SRC_ALPHA}, // xor
    {GL_ONE, GL_ZERO},                                // copy
    {GL_DST_ALPHA, GL_ZERO},                          // source-in
    {GL_ZERO, GL_SRC_ALPHA},                          // destination-in
    {GL_ONE_MINUS_DST_ALPHA, GL_ZERO},                // source-out
    {GL_ONE_MINUS_DST_ALPHA, GL_SRC_ALPHA},           // destination-atop
    {GL_ONE, GL_ZERO},                                // multiply
    {GL_ONE, GL_ZERO},                                // screen
    {GL_ONE, GL_ZERO},                                // overlay
    {GL_ONE, GL_ZERO},                                // color-dodge
    {GL_ONE, GL_ZERO},                                // color-burn
    {GL_ONE, GL_ZERO},                                // hard-light
    {GL_ONE, GL_ZERO},                                // soft-light
    {GL_ONE, GL_ZERO},                                // difference
    {GL_ONE, GL_ZERO},                                // exclusion
    {GL_ONE, GL_ZERO},                                // hue
    {GL_ONE, GL_ZERO},                                // saturation
    {GL_ONE, GL_ZERO},                                // color
    {GL_ONE, GL_ZERO},                                // luminosity
}};

void VLCanvas2DRenderingContext::setGlobalCompositeOperation(int32_t operation) {
    flushBuffers();
    const VLCompositeOperationFunc& blend = VLCompositeOperationFuncs[size_t(operation)];
    glBlendFunc(blend.source, blend.destination);
    _state->globalCompositeOperation = operation;
}

void VLCanvas2DRenderingContext::drawComposited(const std::function<void()>& block) {
    const int32_t operation = globalCompositeOperation();
    // Inside a layer, drawing is plain source-over into it.
    if (_drawingLayer || compositeKindOf(operation) == VLCompositeKind::direct) {
        block();
        return;
    }
    flushBuffers();
    scheduleLayerRelease(kLayerReleaseDelay);
    if (!_layerFbo || _layerFbo->width() != _bufferWidth || _layerFbo->height() != _bufferHeight)
        _layerFbo = std::make_unique<VLGLFrameBufferObject>(_bufferWidth, _bufferHeight);
    // Every layered draw starts from a transparent layer: what the last one drew is cleared.
    clearForDrawing(*_layerFbo);
    _drawingLayer = true;
    _layerBounds = VLRectNull;
    _layerBoundsOpen = false;
    prepare();
    block();
    flushBuffers();
    _drawingLayer = false;
    markDrawnIn(*_layerFbo, _layerBounds, _layerBoundsOpen, 0);

    const VLRect canvas(0, 0, _bufferWidth, _bufferHeight);
    VLRect rect = canvas;
    if (compositeKindOf(operation) == VLCompositeKind::blendMode) {
        // Only what was drawn, with a pixel around it.
        rect =
            _layerBounds.isNull() ? VLRectNull : _layerBounds.insetBy(-1, -1).integral().intersection(canvas);
    }
    if (rect.isEmpty())
        prepare();
    else
        compositeLayerInRect(rect, operation);
    _layerLastUsed = VLClock::shared()->nanoseconds();
}

void VLCanvas2DRenderingContext::compositeLayerInRect(const VLRect& rect, int32_t operation) {
    const std::shared_ptr<VLGLTexture>& layer = _layerFbo->texture();
    // A layer that could not be made composites nothing.
    if (!layer || !layer->textureId()) {
        prepare();
        return;
    }
    const bool blends = compositeKindOf(operation) == VLCompositeKind::blendMode;
    std::shared_ptr<VLGLTexture> destination;
    if (blends) {
        copyCanvasToDestination(rect);
        destination = _destinationFbo->texture();
    }
    // Back on the canvas, with the operation's blend factors and the clip's depth test.
    prepare();
    if (blends) {
        if (!destination || !destination->textureId())
            return;
        const std::shared_ptr<VLGLProgram2DBlend>& program = programBlend();
        setProgram(program);
        program->setSize(_bufferWidth, _bufferHeight);
        program->setMode(blendModeOf(operation));
        glActiveTexture(GL_TEXTURE1);
        destination->bindWithFilter(GL_NEAREST);
        glActiveTexture(GL_TEXTURE0);
    } else {
        setProgram(programTexture());
    }
    // The layer's rows lie as the canvas's do: drawn flipped exactly when the canvas is drawn upside down.
    layer->setDrawFlippedY(_upsideDown);
    setTexture(layer);
    layer->bindWithFilter(GL_NEAREST);
    const double width = _bufferWidth;
    const double height = _bufferHeight;
    pushTexturedRectX(float(rect.minX()), float(rect.minY()), float(rect.width()), float(rect.height()),
                      float(rect.minX() / width), float(rect.minY() / height), float(rect.width() / width),
                      float(rect.height() / height), VLColorRGBA(255, 255, 255, 255).packed(),
                      VLAffineTransform());
    flushBuffers();
    if (blends) {
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, 0);
        glActiveTexture(GL_TEXTURE0);
    }
}

void VLCanvas2DRenderingContext::copyCanvasToDestination(const VLRect& rect) {
    if (!_destinationFbo || _destinationFbo->width() != _bufferWidth ||
        _destinationFbo->height() != _bufferHeight) {
        _destinationFbo = std::make_unique<VLGLFrameBufferObject>(_bufferWidth, _bufferHeight);
        _destinationFbo->prepare();
    }
    const std::shared_ptr<VLGLTexture>& destination = _destinationFbo->texture();
    const auto x = GLint(rect.minX());
    const auto y = GLint(_upsideDown ? _bufferHeight - GLint(rect.maxY()) : GLint(rect.minY()));
    const auto w = GLsizei(rect.width());
    const auto h = GLsizei(rect.height());
    if (msaaEnabled()) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, _msaaFrameBuffer);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, _viewFrameBuffer);
        glResolveMultisampleFramebufferAPPLE();
    }
    glBindFramebuffer(GL_FRAMEBUFFER, _viewFrameBuffer);
    if (destination && destination->textureId()) {
        destination->bindWithFilter(GL_NEAREST);
        glCopyTexSubImage2D(GL_TEXTURE_2D, 0, x, y, x, y, w, h);
    }
    _currentTexture = nullptr;
}

const std::shared_ptr<VLGLProgram2DBlend>& VLCanvas2DRenderingContext::programBlend() {
    if (!_programBlend)
        _programBlend =
            VLGLProgram2D::create<VLGLProgram2DBlend>(VLCanvas2DVertexShader, VLCanvas2DBlendFragmentShader);
    return _programBlend;
}

// Idle release.

void VLCanvas2DRenderingContext::scheduleLayerRelease(uint64_t delay) {
    if (_layerReleaseTimer)
        return;
    // The timer reaches the context only weakly: a context that goes away ends the cycle.
    auto proxy = VLWeakObjectProxy<VLCanvas2DRenderingContext>::proxyWithTarget(
        std::static_pointer_cast<VLCanvas2DRenderingContext>(weak_from_this().lock()));
    _layerReleaseTimer = VLTimer::create(
        double(delay) / 1e9, false, [proxy] { proxy->call(&VLCanvas2DRenderingContext::releaseIdleLayers); },
        nullptr);
    GMainContext* runLoop = g_main_context_get_thread_default();
    _layerReleaseTimer->startInRunloop(runLoop ? runLoop : g_main_context_default());
}

void VLCanvas2DRenderingContext::releaseIdleLayers() {
    _layerReleaseTimer = nullptr;
    if (!_layerFbo && !_destinationFbo)
        return;
    const uint64_t now = VLClock::shared()->nanoseconds();
    const uint64_t idle = now > _layerLastUsed ? now - _layerLastUsed : 0;
    if (idle < kLayerReleaseDelay) {
        scheduleLayerRelease(kLayerReleaseDelay - idle);
        return;
    }
    const bool released = VLGLEnterContextWithBlockScope(glContext(), [this] {
        // Nothing queued samples a layer (each composite draws at once), so the binding cache can let go.
        for (const std::unique_ptr<VLGLFrameBufferObject>* layer : {&_layerFbo, &_destinationFbo}) {
            if (*layer && _currentTexture == (*layer)->texture())
                _currentTexture = nullptr;
        }
        _layerFbo.reset();
        _destinationFbo.reset();
    });
    // In use on another thread: try again later.
    if (!released)
        scheduleLayerRelease(kLayerReleaseDelay);
}
