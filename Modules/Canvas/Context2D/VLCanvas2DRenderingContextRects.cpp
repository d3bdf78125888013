// Rectangles of VLCanvas2DRenderingContext, and the clip's reset.

#include "Modules/Canvas/Context2D/VLCanvas2DRenderingContext.h"

namespace {

// "destination-out": the source's alpha takes away from the canvas.
constexpr int32_t kCanvasClearOperation = 5;

} // namespace

void VLCanvas2DRenderingContext::fillRectX(float x, float y, float w, float h) {
    const FilledRect rect{x, y, w, h};
    drawShape(
        [this, x, y, w, h](bool shadowPass) {
            if (_state->fillObject) {
                pushFilledRectX(x, y, w, h, _state->fillObject, textureVertexColor(), _state->transform);
                return;
            }
            const uint32_t color = vertexColor(_state->fillColor);
            if (shadowPass || !fillOverShadow(x, y, w, h, color)) {
                setProgram(programFlat());
                pushRectX(x, y, w, h, color, _state->transform);
            }
        },
        &rect);
}

void VLCanvas2DRenderingContext::clearRectX(float x, float y, float w, float h) {
    makeContextCurrent();
    setProgram(programFlat());
    // The composite operation is saved and restored around the clear. Opaque white under
    // destination-out removes everything inside the rectangle, and no shadow is drawn.
    const int32_t operation = globalCompositeOperation();
    setGlobalCompositeOperation(kCanvasClearOperation);
    pushRectX(x, y, w, h, VLColorRGBA(255, 255, 255, 255).packed(), _state->transform);
    setGlobalCompositeOperation(operation);
}

void VLCanvas2DRenderingContext::resetClip() {
    makeContextCurrent();
    // Without a clip this does nothing. Otherwise batched draws are flushed under the old clip,
    // then the depth buffer is cleared with writes enabled just for the clear.
    if (!_state->clipPaths)
        return;
    flushBuffers();
    _state->clipPaths = nullptr;
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    glDepthMask(GL_FALSE);
    glDepthFunc(GL_ALWAYS);
    useDepthTestForClip();
}
