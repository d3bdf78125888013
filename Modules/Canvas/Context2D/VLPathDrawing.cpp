// Filling and clipping with VLPath: the polygons are counted into the stencil, then one rectangle over
// their bounds draws every pixel whose count says inside, once, and resets its stencil.

#include "Modules/Canvas/Context2D/VLPath.h"

#include "Modules/Canvas/Context2D/VLCanvas2DRenderingContext.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int32_t kVLPathEvenOdd = 1;
constexpr int32_t kVLPathClipTarget = 1;

void VLPathSetColorWrites(bool on) {
    const GLboolean mask = on ? GL_TRUE : GL_FALSE;
    glColorMask(mask, mask, mask, mask);
}

// The triangle fan of one polygon into the stencil, counted as the stencil operations set up say.
void VLPathDrawStencilFan(VLCanvas2DRenderingContext& context, const subpath_t& subpath) {
    if (subpath.points.size() < 3)
        return;
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, context.positionsForDraw(subpath.points));
    glDrawArrays(GL_TRIANGLE_FAN, 0, GLsizei(subpath.points.size()));
}

// An empty clip: the depth buffer holds nothing inside, so every later draw fails its test.
void VLPathClipEverythingAway(VLCanvas2DRenderingContext& context) {
    context.flushBuffers();
    context.createStencilBufferOnce();
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    glDepthMask(GL_FALSE);
    glDepthFunc(GL_EQUAL);
}

// The only polygon a fill would draw (3 points or more), or nullptr when there are more or none.
const subpath_t* VLPathSolePolygon(const std::vector<subpath_t>& paths, const subpath_t& current) {
    const subpath_t* sole = nullptr;
    const auto consider = [&sole](const subpath_t& candidate) {
        if (candidate.points.size() < 3)
            return true;
        if (sole)
            return false;
        sole = &candidate;
        return true;
    };
    for (const subpath_t& subpath : paths) {
        if (!consider(subpath))
            return nullptr;
    }
    return consider(current) ? sole : nullptr;
}

double VLPathTwiceArea(VLVector2 a, VLVector2 b, VLVector2 c) {
    return (double(b.x) - a.x) * (double(c.y) - a.y) - (double(b.y) - a.y) * (double(c.x) - a.x);
}

int VLPathSign(double value) {
    return (value > 0) - (value < 0);
}

// The turns of a polygon's edges and the sign changes of their directions along each axis.
struct VLPathTurns {
    int turn = 0;
    bool doublesBack = false;
    int flips[2] = {0, 0};
    int firstSigns[2] = {0, 0};
    int lastSigns[2] = {0, 0};

    // The turn from one edge to the next, which must go the way of the others.
    void turnFrom(double x0, double y0, double x1, double y1) {
        const int sign = VLPathSign(x0 * y1 - y0 * x1);
        if (sign == 0)
            doublesBack = doublesBack || x0 * x1 + y0 * y1 < 0;
        else if (turn == 0)
            turn = sign;
        else if (sign != turn)
            doublesBack = true;
    }
    void signsOf(double x, double y) {
        const int signs[2] = {VLPathSign(x), VLPathSign(y)};
        for (int axis = 0; axis < 2; ++axis) {
            if (signs[axis] == 0)
                continue;
            if (firstSigns[axis] == 0)
                firstSigns[axis] = signs[axis];
            else if (signs[axis] != lastSigns[axis])
                ++flips[axis];
            lastSigns[axis] = signs[axis];
        }
    }
};

// Whether the polygon, closed, is convex and goes round once: every turn one way, no edge doubling back
// on the one before, and the edges' directions changing sign at most twice along each axis, the way round
// included. Such a polygon's fan covers each pixel inside exactly once, as the stencil would count it.
// Edges of no length are passed over; a polygon with no turn at all has no area and is refused.
bool VLPathIsConvexPolygon(const std::vector<VLVector2>& points) {
    VLPathTurns turns;
    double firstX = 0;
    double firstY = 0;
    double previousX = 0;
    double previousY = 0;
    bool any = false;
    const size_t count = points.size();
    for (size_t i = 0; i < count; ++i) {
        const VLVector2 from = points[i];
        const VLVector2 to = points[(i + 1) % count];
        if (!std::isfinite(from.x) || !std::isfinite(from.y))
            return false;
        const double x = double(to.x) - double(from.x);
        const double y = double(to.y) - double(from.y);
        if (x == 0 && y == 0)
            continue;
        if (any) {
            turns.turnFrom(previousX, previousY, x, y);
        } else {
            firstX = x;
            firstY = y;
            any = true;
        }
        turns.signsOf(x, y);
        previousX = x;
        previousY = y;
    }
    if (!any)
        return false;
    turns.turnFrom(previousX, previousY, firstX, firstY);
    for (int axis = 0; axis < 2; ++axis) {
        if (turns.lastSigns[axis] != turns.firstSigns[axis])
            ++turns.flips[axis];
        if (turns.flips[axis] > 2)
            return false;
    }
    return !turns.doublesBack && turns.turn != 0;
}

// A convex polygon's triangles, cut off corner by corner: every other corner at each round, so that the
// triangles stay broad instead of the slivers of a fan, which llvmpipe rasterizes over many more partly
// covered blocks. Any triangles of the corners cover the same pixels, each once.
void VLPathPushConvexPolygon(VLCanvas2DRenderingContext& context, const std::vector<VLVector2>& points,
                             uint32_t color) {
    const VLAffineTransform identity;
    std::vector<uint32_t> corners(points.size());
    for (size_t i = 0; i < corners.size(); ++i)
        corners[i] = uint32_t(i);
    while (corners.size() >= 3) {
        size_t kept = 0;
        size_t i = 0;
        for (; i + 2 < corners.size(); i += 2) {
            const VLVector2 a = points[corners[i]];
            const VLVector2 b = points[corners[i + 1]];
            const VLVector2 c = points[corners[i + 2]];
            // Triangles of no area cover nothing; llvmpipe may lose a batch's rectangles to them.
            if (VLPathTwiceArea(a, b, c) != 0)
                context.pushTriX1(a.x, a.y, b.x, b.y, c.x, c.y, color, identity);
            corners[kept++] = corners[i];
        }
        // The corners past the last triangle stay for the next round.
        for (; i < corners.size(); ++i)
            corners[kept++] = corners[i];
        corners.resize(kept);
    }
}

} // namespace

void VLPath::drawPolygonsToContext(VLCanvas2DRenderingContext& context, int32_t fillRule, int32_t target) {
    _fillRule = fillRule;
    drawPolygonsWithoutKeepingRule(context, fillRule, target);
}

void VLPath::drawPolygonsWithoutKeepingRule(VLCanvas2DRenderingContext& context, int32_t fillRule,
                                            int32_t target) const {
    if (_longestSubpath < 3 && _currentPath.points.size() < 3) {
        // A clip with no area leaves nothing to draw into, rather than the clip before it.
        if (target == kVLPathClipTarget)
            VLPathClipEverythingAway(context);
        return;
    }
    const VLCanvasState& state = *context.state();
    const VLAffineTransform identity;
    if (target != kVLPathClipTarget && !state.fillObject && context.fastPathsEnabled()) {
        // A convex polygon in one colour covers the same pixels drawn straight as triangles of its
        // corners, once each, under either rule: it joins the batch, with neither stencil nor flush.
        const subpath_t* polygon = VLPathSolePolygon(_paths, _currentPath);
        if (polygon && VLPathIsConvexPolygon(polygon->points)) {
            VLPathPushConvexPolygon(context, polygon->points, context.vertexColor(state.fillColor));
            return;
        }
    }
    const bool evenOdd = fillRule == kVLPathEvenOdd;
    context.flushBuffers();
    context.createStencilBufferOnce();
    glDisableVertexAttribArray(1);
    glDisableVertexAttribArray(2);
    glDisable(GL_BLEND);
    glEnable(GL_STENCIL_TEST);
    glStencilMask(0xFF);
    glStencilFunc(GL_ALWAYS, 0, 0xFF);
    VLPathSetColorWrites(false);
    glStencilOp(GL_ZERO, GL_ZERO, GL_ZERO);

    // The stencil over the bounds starts at zero; an active clip's depth test does not keep it from that.
    const VLVector2 size = _maxPos - _minPos;
    context.pushRectX(_minPos.x, _minPos.y, size.x, size.y, 0xFFFFFFFF, identity);
    context.flushBuffers();

    // Under evenodd each cover flips the count. Under nonzero front faces count up and back faces down,
    // so a point's count is its winding: both in one pass, wrapping, in any order.
    if (evenOdd) {
        glStencilOp(GL_KEEP, GL_KEEP, GL_INVERT);
    } else {
        glStencilOpSeparate(GL_FRONT, GL_INCR_WRAP, GL_KEEP, GL_INCR_WRAP);
        glStencilOpSeparate(GL_BACK, GL_DECR_WRAP, GL_KEEP, GL_DECR_WRAP);
    }
    for (const subpath_t& subpath : _paths)
        VLPathDrawStencilFan(context, subpath);
    VLPathDrawStencilFan(context, _currentPath);
    context.bindVertexBuffer();

    if (target == kVLPathClipTarget) {
        glDepthFunc(GL_ALWAYS);
        glDepthMask(GL_TRUE);
        glClear(GL_DEPTH_BUFFER_BIT);
    } else {
        VLPathSetColorWrites(true);
        glEnable(GL_BLEND);
    }
    glStencilFunc(GL_NOTEQUAL, 0, 0xFF);
    glStencilOp(GL_ZERO, GL_ZERO, GL_ZERO);
    if (target != kVLPathClipTarget && state.fillObject) {
        // The style is laid out in user space: the device bounds mapped back, and upright there.
        const std::optional<VLAffineTransform> inverse = _transform.inverted();
        if (inverse) {
            const VLRect box = inverse->apply(VLRect(_minPos.x, _minPos.y, size.x, size.y));
            context.pushFilledRectX(VLFloatFromDouble(box.minX()), VLFloatFromDouble(box.minY()),
                                    VLFloatFromDouble(box.width()), VLFloatFromDouble(box.height()),
                                    state.fillObject, context.textureVertexColor(), _transform);
        }
    } else {
        context.pushRectX(_minPos.x, _minPos.y, size.x, size.y, context.vertexColor(state.fillColor),
                          identity);
    }
    context.flushBuffers();
    glDisable(GL_STENCIL_TEST);
    if (target == kVLPathClipTarget) {
        glDepthMask(GL_FALSE);
        glDepthFunc(GL_EQUAL);
        VLPathSetColorWrites(true);
        glEnable(GL_BLEND);
    }
}
