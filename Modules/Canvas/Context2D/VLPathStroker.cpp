/*
 * Strokes a path by building triangles in user space and pushing them through the context with the
 * path's transform, so they land back in device space. strokeAll decides whether the stroke goes
 * through a stencil bit. It then hands each dashed piece, or else each subpath plus a current path
 * of two or more points, to strokeSubpath. strokeSubpath maps the points back, drops repeats, and
 * walks the segments. For each segment it pushes a quad, with joinAt and pushJoinPiece filling
 * each corner and caps closing open ends. beginStencil and finishStencil bracket those pushes; for
 * a stroke object they only mark pixels, then cover a box that widenBounds keeps large enough.
 */
#include "Modules/Canvas/Context2D/VLPathStroker.h"

#include "Modules/Canvas/Context2D/VLCanvas2DRenderingContext.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr int32_t kVLLineCapRound = 1;
constexpr int32_t kVLLineCapSquare = 2;
constexpr int32_t kVLLineJoinMiter = 0;
constexpr int32_t kVLLineJoinRound = 2;
// The sweep of a fan between two exactly opposite directions.
constexpr double kVLHalfTurnSweep = 3.14;
// Device pixels of arc per fan triangle.
constexpr double kVLFanArcPerTriangle = 5;

// A zero or NaN length returns the default vector, since `!(length > 0)` is true for both.
VLVector2 VLNormalized(VLVector2 v) {
    const double length = std::hypot(double(v.x), double(v.y));
    if (!(length > 0))
        return {};
    return {VLFloatFromDouble(v.x / length), VLFloatFromDouble(v.y / length)};
}

// A quarter turn: the direction of a segment's + side.
VLVector2 VLQuarterTurn(VLVector2 v) {
    // Maps (x, y) to (-y, x): for example (1, 0) becomes (0, 1), and a unit input stays unit.
    return {-v.y, v.x};
}

// Projects p onto ab and clamps t to [0, 1], so past either end the distance is to that endpoint;
// a zero-length segment measures to a. For example, p (2, 1), a (0, 0) and b (1, 0) give t 1 and a
// result of 2.
double VLSquaredDistanceToSegment(VLVector2 p, VLVector2 a, VLVector2 b) {
    const double abx = double(b.x) - a.x;
    const double aby = double(b.y) - a.y;
    const double apx = double(p.x) - a.x;
    const double apy = double(p.y) - a.y;
    const double length2 = abx * abx + aby * aby;
    const double t = length2 > 0 ? std::clamp((apx * abx + apy * aby) / length2, 0.0, 1.0) : 0.0;
    const double dx = apx - t * abx;
    const double dy = apy - t * aby;
    return dx * dx + dy * dy;
}

std::array<float, 2> VLPoint2(VLVector2 v) {
    return {v.x, v.y};
}

} // namespace

// _inverse is empty when the path transform cannot be inverted. _halfWidth is in user units, and
// the bounds start from the path's device-space extremes.
VLPathStroker::VLPathStroker(const VLPath& path, VLCanvas2DRenderingContext& context)
    : _path(path), _context(context), _state(*context.state()), _inverse(path.transform().inverted()),
      _halfWidth(_state.lineWidth / 2), _scale(VLPathScaleOf(_state.transform)),
      _color(context.vertexColor(_state.strokeColor)), _minPos(path.minPos()), _maxPos(path.maxPos()) {}

void VLPathStroker::strokeAll() {
    // Geometry is made in user space: a transform that cannot be undone leaves none.
    if (!_inverse)
        return;
    // The alpha sits in the top byte of the vertex colour; only 255 counts as opaque.
    const bool opaque = (_color >> 24) == 255;
    // An opaque source-over stroke can cover a pixel twice without changing it, so only that case,
    // without a stroke object, skips the stencil.
    _usesStencil = !(opaque && _state.globalCompositeOperation == 0 && !_state.strokeObject);
    // With a stroke object, the triangles only mark the stencil; finishStencil then paints the
    // object through those marks.
    _stencilOnly = bool(_state.strokeObject);
    if (_usesStencil)
        beginStencil();
    std::vector<subpath_t> pieces;
    // When dashing yields no pieces (returns false), the plain subpaths are stroked instead.
    if (!_state.lineDash.empty() && _path.createLineDashPath(_state, pieces)) {
        for (const subpath_t& piece : pieces)
            strokeSubpath(piece);
    } else {
        for (const subpath_t& subpath : _path.paths())
            strokeSubpath(subpath);
        if (_path.currentPath().points.size() >= 2)
            strokeSubpath(_path.currentPath());
    }
    if (_usesStencil)
        finishStencil();
}

void VLPathStroker::beginStencil() {
    // Flushes first so triangles already batched are drawn under the old stencil state, not the
    // one set below.
    _context.flushBuffers();
    _context.createStencilBufferOnce();
    // A layer's or a shadow's stencil is all clear for each stroke: the canvas's own bits rotate only
    // with the strokes drawn on it, whose old bits stay in its stencil until the rotation clears it.
    _onCanvas = _context.drawsOnCanvas();
    // A layer or shadow always uses bit 1; the canvas uses whichever bit the context is rotating
    // through.
    _stencilBit = _onCanvas ? _context.stencilMask() : 1;
    glEnable(GL_STENCIL_TEST);
    glStencilMask(_stencilBit);
    glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
    // A fragment passes only where this stroke's bit is unset and then sets it, so each pixel
    // takes the stroke's colour once, however many triangles overlap there.
    glStencilFunc(GL_NOTEQUAL, _stencilBit, _stencilBit);
    if (_stencilOnly)
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
}

void VLPathStroker::finishStencil() {
    // Every stroke triangle must reach the stencil before the test flips to painting the object.
    _context.flushBuffers();
    if (_stencilOnly) {
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        // From here, only pixels the stroke marked pass.
        glStencilFunc(GL_EQUAL, _stencilBit, _stencilBit);
        // Mitred corners may reach past the points: the box grows by the most a corner of the line can.
        const VLRect device(_minPos.x, _minPos.y, double(_maxPos.x) - _minPos.x,
                            double(_maxPos.y) - _minPos.y);
        // Worked example: a half width of 5 grows the box by about 7.07 on every side.
        const double grow = double(_halfWidth) * std::numbers::sqrt2;
        // The device box is mapped to user space before growing, since _halfWidth is a user-space
        // length; the rect is then pushed with the path transform back to device space.
        const VLRect box = _inverse->apply(device).insetBy(-grow, -grow);
        _context.pushFilledRectX(VLFloatFromDouble(box.minX()), VLFloatFromDouble(box.minY()),
                                 VLFloatFromDouble(box.width()), VLFloatFromDouble(box.height()),
                                 _state.strokeObject, _context.textureVertexColor(), _path.transform());
        _context.flushBuffers();
    }
    glDisable(GL_STENCIL_TEST);
    // A layer's or shadow's stencil is left as it is; only the canvas's bit rotates.
    if (!_onCanvas)
        return;
    // 0x80 is the last of eight bits: after it the whole stencil is cleared and rotation restarts
    // at bit 1.
    if (_stencilBit == 0x80) {
        _context.setStencilMask(1);
        glStencilMask(0xFF);
        glClearStencil(0);
        glClear(GL_STENCIL_BUFFER_BIT);
    } else {
        // Moves to the next bit, 1, 2, 4 … 0x80, so up to eight strokes share the stencil between
        // clears.
        _context.setStencilMask(uint8_t(_stencilBit * 2));
    }
}

// Relies on strokeAll having returned early when _inverse is empty.
VLVector2 VLPathStroker::toUser(VLVector2 device) const {
    const VLPoint user = _inverse->apply(VLPoint(device.x, device.y));
    return {VLFloatFromDouble(user.x), VLFloatFromDouble(user.y)};
}

// Expects a unit direction and gives the + side offset of length _halfWidth; for example (1, 0)
// with half width 2 gives (0, 2).
VLVector2 VLPathStroker::normalOf(VLVector2 direction) const {
    return VLQuarterTurn(direction) * _halfWidth;
}

VLVector2 VLPathStroker::normalOfTangent(VLVector2 tangent) const {
    const VLAffineTransform& inverse = *_inverse;
    // Only the linear part a, b, c, d of the inverse applies, because a tangent is a direction and
    // takes no translation.
    const VLVector2 user(VLFloatFromDouble(inverse.a * tangent.x + inverse.c * tangent.y),
                         VLFloatFromDouble(inverse.b * tangent.x + inverse.d * tangent.y));
    return normalOf(VLNormalized(user));
}

// Grows the device-space box that finishStencil covers, for points that lie outside the path's own
// extent.
void VLPathStroker::widenBounds(VLVector2 user) {
    const VLPoint device = _path.transform().apply(VLPoint(user.x, user.y));
    _minPos = {std::min(_minPos.x, VLFloatFromDouble(device.x)),
               std::min(_minPos.y, VLFloatFromDouble(device.y))};
    _maxPos = {std::max(_maxPos.x, VLFloatFromDouble(device.x)),
               std::max(_maxPos.y, VLFloatFromDouble(device.y))};
}

VLPathStroker::Join VLPathStroker::joinAt(VLVector2 p, VLVector2 previousDirection, VLVector2 direction) {
    Join join;
    if (_state.lineJoin == kVLLineJoinMiter) {
        // For unit directions, 2/|m| is the miter length over the half width. A right angle, (1,
        // 0) then (0, 1), gives m (1, 1) and a ratio of about 1.414: a limit of 10 keeps the
        // miter, a limit of 1 bevels.
        const VLVector2 m = previousDirection + direction;
        const double length2 = double(m.x) * m.x + double(m.y) * m.y;
        // Opposite segments have no miter; a limit below 2/|m| takes the bevel instead.
        if (length2 > 0 && !(_state.miterLimit < 2 / std::sqrt(length2))) {
            // The offset has length lineWidth/|m|. Traced for the right angle at the origin with
            // width 2: k is 1 and offset (-1, 1), which is where both + edges meet.
            const double k = double(_state.lineWidth) / length2;
            const VLVector2 offset(VLFloatFromDouble(-m.y * k), VLFloatFromDouble(m.x * k));
            // Both quads end and begin at the shared miter points, so hasPiece stays false and no
            // gap is left to fill.
            join.previousPlus = join.nextPlus = p + offset;
            join.previousMinus = join.nextMinus = p - offset;
            // Only a stencil-only stroke uses the box, so only it needs the miter tips counted.
            if (_stencilOnly) {
                widenBounds(join.nextPlus);
                widenBounds(join.nextMinus);
            }
            return join;
        }
    }
    const VLVector2 previousNormal = normalOf(previousDirection);
    const VLVector2 normal = normalOf(direction);
    join.previousPlus = p + previousNormal;
    join.previousMinus = p - previousNormal;
    join.nextPlus = p + normal;
    join.nextMinus = p - normal;
    // The outer side lies farther from where the previous segment came from; a tie takes the − side.
    const VLVector2 behind = p - previousDirection;
    const bool plusOuter = VLSquaredDistanceToSegment(join.nextPlus, p, behind) >
                           VLSquaredDistanceToSegment(join.nextMinus, p, behind);
    const float side = plusOuter ? 1.0f : -1.0f;
    join.hasPiece = true;
    join.center = p;
    join.outerPrevious = p + previousNormal * side;
    join.outerNext = p + normal * side;
    // The directions are unit because previousDirection and direction are, and a quarter turn
    // keeps length.
    join.outerPreviousDirection = VLQuarterTurn(previousDirection) * side;
    join.outerNextDirection = VLQuarterTurn(direction) * side;
    return join;
}

void VLPathStroker::pushJoinPiece(const Join& join) {
    if (!join.hasPiece)
        return;
    // A round join fans across the outer gap; any other join that has a piece fills it with one
    // bevel triangle.
    if (_state.lineJoin == kVLLineJoinRound) {
        pushArcFan(join.center, join.outerPrevious, join.outerNext, join.outerPreviousDirection,
                   join.outerNextDirection);
        return;
    }
    _context.pushTriX1(join.center.x, join.center.y, join.outerPrevious.x, join.outerPrevious.y,
                       join.outerNext.x, join.outerNext.y, _color, _path.transform());
}

void VLPathStroker::pushQuad(VLVector2 v1, VLVector2 v2, VLVector2 v3, VLVector2 v4) {
    _context.pushQuadV1(VLPoint2(v1), VLPoint2(v2), VLPoint2(v3), VLPoint2(v4), _color, _path.transform());
}

void VLPathStroker::pushStartCap(VLVector2 p, VLVector2 direction, VLVector2 normal) {
    if (_state.lineCap == kVLLineCapSquare) {
        // A square start cap is a quad reaching half the width behind p.
        const VLVector2 back = direction * _halfWidth;
        pushQuad(p + normal - back, p - normal - back, p + normal, p - normal);
    } else if (_state.lineCap == kVLLineCapRound) {
        // From the − side round behind the start to the + side.
        const VLVector2 unit = VLNormalized(normal);
        // unit * -1 is the direction of p - normal, so the fan runs from the − side, behind p, to
        // the + side.
        pushArcFan(p, p - normal, p + normal, unit * -1, unit);
    }
}

void VLPathStroker::pushEndCap(VLVector2 q, VLVector2 direction, VLVector2 normal) {
    if (_state.lineCap == kVLLineCapSquare) {
        // A square end cap is a quad reaching half the width past q; a round one fans from the +
        // side to the − side.
        const VLVector2 ahead = direction * _halfWidth;
        pushQuad(q + normal, q - normal, q + normal + ahead, q - normal + ahead);
    } else if (_state.lineCap == kVLLineCapRound) {
        const VLVector2 unit = VLNormalized(normal);
        pushArcFan(q, q + normal, q - normal, unit, unit * -1);
    }
}

void VLPathStroker::strokeSubpath(const subpath_t& subpath) {
    // Points that meet in user space make no segment.
    _points.clear();
    for (const VLVector2 device : subpath.points) {
        const VLVector2 user = toUser(device);
        // Equal consecutive points are dropped after mapping, so no segment has a zero-length
        // direction.
        if (_points.empty() || !(user == _points.back()))
            _points.push_back(user);
    }
    const bool closed = subpath.isClosed;
    // Closing appends the first point unless the last already equals it.
    if (closed && _points.size() >= 2 && !(_points.back() == _points.front()))
        _points.push_back(_points.front());
    // Fewer than two distinct points draw nothing, not even caps.
    if (_points.size() < 2)
        return;
    const size_t segments = _points.size() - 1;
    _directions.clear();
    for (size_t k = 0; k < segments; ++k)
        _directions.push_back(VLNormalized(_points[k + 1] - _points[k]));

    // Caps only go on open subpaths, and only when the device width exceeds 2: width 1.5 at scale
    // 1 gets none.
    const bool caps = !closed && (_state.lineCap == kVLLineCapRound || _state.lineCap == kVLLineCapSquare) &&
                      double(_state.lineWidth) * _scale > 2;
    // A closed subpath is joined at its first point, between its last segment and its first.
    Join closing;
    VLVector2 startPlus;
    VLVector2 startMinus;
    if (closed) {
        closing = joinAt(_points[0], _directions[segments - 1], _directions[0]);
        startPlus = closing.nextPlus;
        startMinus = closing.nextMinus;
    } else {
        // A curve's own tangent sets the first edge when given; otherwise the first segment's
        // direction does.
        const VLVector2 normal =
            subpath.hasStartTangent ? normalOfTangent(subpath.startTangent) : normalOf(_directions[0]);
        startPlus = _points[0] + normal;
        startMinus = _points[0] - normal;
        if (caps)
            pushStartCap(_points[0], _directions[0], normal);
    }
    // Each interior point gets one join. For example, three points make two segments and one join
    // at point 1. Each quad runs from the previous edge to the join's previous edge, and the next
    // quad starts at the join's next edge.
    for (size_t k = 0; k + 1 < segments; ++k) {
        const Join join = joinAt(_points[k + 1], _directions[k], _directions[k + 1]);
        pushQuad(startPlus, startMinus, join.previousPlus, join.previousMinus);
        pushJoinPiece(join);
        startPlus = join.nextPlus;
        startMinus = join.nextMinus;
    }
    const VLVector2 last = _points[segments];
    if (closed) {
        // The last quad of a closed subpath ends on the closing join, which then fills the corner
        // at point 0.
        pushQuad(startPlus, startMinus, closing.previousPlus, closing.previousMinus);
        pushJoinPiece(closing);
        return;
    }
    const VLVector2 direction = _directions[segments - 1];
    const VLVector2 normal =
        subpath.hasEndTangent ? normalOfTangent(subpath.endTangent) : normalOf(direction);
    pushQuad(startPlus, startMinus, last + normal, last - normal);
    if (caps)
        pushEndCap(last, direction, normal);
}

void VLPathStroker::pushArcFan(VLVector2 center, VLVector2 from, VLVector2 to, VLVector2 u1, VLVector2 u2) {
    // Exactly opposite directions take the fixed sweep; their cross term below is zero.
    const bool opposite = u1 == u2 * -1;
    const double dot = double(u1.x) * u2.x + double(u1.y) * u2.y;
    // The dot is clamped because rounding can push it just outside acos's domain.
    const double sweep = opposite ? kVLHalfTurnSweep : std::acos(std::clamp(dot, -1.0, 1.0));
    // A width or scale that is NaN, negative or infinite makes no fan; a huge one a bounded fan.
    const double size = double(_halfWidth) * _scale;
    if (!(size > 0) || !std::isfinite(size))
        return;
    // The count comes from device-space arc length: half width 10, scale 2 and sweep π/2 give
    // ceil(6.28), or 7 triangles.
    const double wanted = std::ceil(size * sweep / kVLFanArcPerTriangle);
    if (!(wanted > 0))
        return;
    int count = int(std::min(wanted, double(kMaxFanTriangles)));
    const VLAffineTransform& transform = _path.transform();
    // One triangle uses from and to directly. Larger fans place each point at _halfWidth from
    // center, so from and to matter only through u1 and u2.
    if (count == 1) {
        _context.pushTriX1(center.x, center.y, from.x, from.y, to.x, to.y, _color, transform);
        return;
    }
    if (count == 3 && sweep > std::numbers::pi / 2)
        count = 4;
    // Chosen so that pointAt(0) is center + _halfWidth * u1: for u1 (1, 0) the start is 0, giving
    // (center.x + h, center.y).
    const double start = std::numbers::pi / 2 - std::atan2(double(u1.x), -double(u1.y));
    double step = sweep / count;
    // The cross-term sign picks the turn that goes from u1 toward u2; a zero term keeps the
    // positive step.
    if (double(u2.x) * u1.y - double(u1.x) * u2.y < 0)
        step = -step;
    const auto pointAt = [&](int i) {
        const double angle = start + i * step;
        return VLVector2(VLFloatFromDouble(center.x + _halfWidth * std::cos(angle)),
                         VLFloatFromDouble(center.y - _halfWidth * std::sin(angle)));
    };
    VLVector2 previous = pointAt(0);
    for (int i = 1; i <= count; ++i) {
        const VLVector2 next = pointAt(i);
        _context.pushTriX1(center.x, center.y, previous.x, previous.y, next.x, next.y, _color, transform);
        previous = next;
    }
}

void VLPath::drawLinesToContext(VLCanvas2DRenderingContext& context) const {
    // Each stroke builds its own stroker from the context's current state.
    VLPathStroker(*this, context).strokeAll();
}

void VLPath::drawArcToContext(VLCanvas2DRenderingContext& context, VLVector2 center, VLVector2 from,
                              VLVector2 to, uint32_t color) const {
    VLPathStroker stroker(*this, context);
    stroker.setColor(color);
    // The fan's directions come from the given points, and the colour overrides the state's stroke
    // colour.
    stroker.pushArcFan(center, from, to, VLNormalized(from - center), VLNormalized(to - center));
}
