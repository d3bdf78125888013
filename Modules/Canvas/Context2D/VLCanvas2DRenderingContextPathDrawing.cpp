// Filling, stroking and clipping with a path, and the two hit tests, of VLCanvas2DRenderingContext.

#include "Modules/Canvas/Context2D/VLCanvas2DRenderingContext.h"

#include "Modules/Canvas/Context2D/VLCanvasPath2D.h"
#include "Modules/Canvas/Context2D/VLPath.h"
#include "Modules/Canvas/Context2D/VLPathFillRule.h"

#include <cmath>

namespace {

// Where drawPolygonsToContext sends the polygons: the visible fill, or the clip that rebuildClip
// replays and resetClip wipes from the depth buffer.
constexpr int32_t kVLFillTarget = 0;
constexpr int32_t kVLClipTarget = 1;

} // namespace

// draw runs once with false and, when shouldDrawShadow holds, once before that with true. rect
// reaches drawShadow so the blurred shadow of a plain rectangle can be worked out without drawing
// it.
void VLCanvas2DRenderingContext::drawShape(const std::function<void(bool shadowPass)>& draw,
                                           const FilledRect* rect) {
    makeContextCurrent();
    // The shadow first, under the shape; each goes through the composite operation on its own.
    if (shouldDrawShadow())
        drawComposited([&] { drawShadow([&] { draw(true); }, rect); });
    drawComposited([&] { draw(false); });
}

void VLCanvas2DRenderingContext::fill(JSContextRef ctx, JSValueRef fillRule, const VLCanvasPath2D* path) {
    const int32_t rule = VLPathFillRuleFromJSValue(ctx, fillRule);
    withPath(path, false, [&] {
        drawShape([&](bool shadowPass) {
            // A fill colour gets a flat program built from its vertex colour; a fill object uses
            // programFlat.
            setProgram(_state->fillObject ? programFlat() : flatProgram(vertexColor(_state->fillColor)));
            (shadowPass ? *_shadowPath : *_path).drawPolygonsToContext(*this, rule, kVLFillTarget);
        });
    });
}

void VLCanvas2DRenderingContext::strokePath(const VLCanvasPath2D* path) {
    withPath(path, false, [&] {
        drawShape([&](bool shadowPass) {
            setProgram(programFlat());
            (shadowPass ? *_shadowPath : *_path).drawLinesToContext(*this);
        });
    });
}

void VLCanvas2DRenderingContext::clip(JSContextRef ctx, JSValueRef fillRule, const VLCanvasPath2D* path) {
    const int32_t rule = VLPathFillRuleFromJSValue(ctx, fillRule);
    withPath(path, false, [&] {
        makeContextCurrent();
        // Batched draws are flushed first so they go out before the clip changes.
        flushBuffers();
        // A new array: a saved level keeps the one it had.
        auto copy = std::make_shared<VLPath>(_path->copyWithZone());
        auto paths = std::make_shared<std::vector<std::shared_ptr<const VLPath>>>();
        if (_state->clipPaths)
            *paths = *_state->clipPaths;
        paths->push_back(copy);
        _state->clipPaths = std::move(paths);
        setProgram(programFlat());
        // The copy stays in the state's clip list; rebuildClip later redraws it with the fill rule
        // the copy keeps.
        copy->drawPolygonsToContext(*this, rule, kVLClipTarget);
    });
}

// Needs a non-null clip list, which it dereferences. It redraws every kept path in order, each
// with its own rule.
void VLCanvas2DRenderingContext::rebuildClip() {
    // The depth buffer holds no clip (cleared, or new): the first path must not be tested against it.
    glDepthFunc(GL_ALWAYS);
    setProgram(programFlat());
    for (const std::shared_ptr<const VLPath>& path : *_state->clipPaths)
        path->drawPolygonsWithoutKeepingRule(*this, path->fillRule(), kVLClipTarget);
}

bool VLCanvas2DRenderingContext::isPointInPath(const VLCanvasPath2D* path, double x, double y,
                                               JSValueRef fillRule, JSContextRef ctx) {
    // A non-finite coordinate gives false before the fill rule or the path is looked at.
    if (!std::isfinite(x) || !std::isfinite(y))
        return false;
    const int32_t rule = VLPathFillRuleFromJSValue(ctx, fillRule);
    if (!path) {
        bool empty = false;
        // With no Path2D the current path is tested; when that one is empty, the answer is false.
        path = currentPathForHitTest(empty);
        if (empty)
            return false;
    }
    bool inside = false;
    withPath(path, true, [&] {
        inside = _path->containsPoint(VLVector2(VLFloatFromDouble(x), VLFloatFromDouble(y)), rule);
    });
    return inside;
}

bool VLCanvas2DRenderingContext::isPointInStroke(const VLCanvasPath2D* path, double x, double y) {
    if (!std::isfinite(x) || !std::isfinite(y))
        return false;
    makeContextCurrent();
    // Draws batched earlier are flushed here, so they are not part of the hit test.
    flushBuffers();
    if (!path) {
        bool empty = false;
        path = currentPathForHitTest(empty);
        if (empty)
            return false;
    }
    bool found = false;
    withPath(path, true, [&] {
        // Plain opaque triangles, tested instead of drawn; the state is put back whole.
        const VLCanvasState saved = *_state;
        _state->strokeColor = VLColorRGBA(0, 0, 0, 255);
        _state->strokeObject = nullptr;
        _state->globalAlpha = 1;
        _state->globalCompositeOperation = 0;
        _hitTesting = true;
        _hitPoint = {VLFloatFromDouble(x), VLFloatFromDouble(y)};
        _hitFound = false;
        _path->drawLinesToContext(*this);
        // This flush has to run while _hitTesting is still set, so the stroke's batched triangles
        // are tested rather than drawn.
        flushBuffers();
        _hitTesting = false;
        found = _hitFound;
        *_state = saved;
    });
    return found;
}

void VLCanvas2DRenderingContext::strokeRectX(float x, float y, float w, float h) {
    // The shadow pass runs this same lambda. Because it reads _state->transform inside, it gets
    // the shadow transform that drawPureShadow puts in place, while _path stays untouched.
    drawShape([&](bool) {
        VLPath path;
        path.setTransform(_state->transform);
        path.moveToX(x, y);
        path.lineToX(x + w, y);
        path.lineToX(x + w, y + h);
        path.lineToX(x, y + h);
        path.close();
        setProgram(programFlat());
        path.drawLinesToContext(*this);
    });
}
