#include "Modules/Canvas/Context2D/VLPath.h"

#include <cmath>
#include <limits>

namespace {

// Squared distance from p to the segment a-b; a zero-length segment is its end point.
double VLPathSquaredDistanceToSegment(VLVector2 p, VLVector2 a, VLVector2 b) {
    const double abx = double(b.x) - a.x;
    const double aby = double(b.y) - a.y;
    const double apx = double(p.x) - a.x;
    const double apy = double(p.y) - a.y;
    const double length2 = abx * abx + aby * aby;
    double t = 0;
    if (length2 > 0)
        t = std::fmin(1.0, std::fmax(0.0, (apx * abx + apy * aby) / length2));
    const double dx = apx - t * abx;
    const double dy = apy - t * aby;
    return dx * dx + dy * dy;
}

} // namespace

VLPath::VLPath() {
    reset();
}

VLPath VLPath::copyWithZone() const {
    VLPath copy(*this);
    copy._fillRule = 0;
    return copy;
}

void VLPath::offsetBy(VLVector2 offset) {
    for (subpath_t& subpath : _paths) {
        for (VLVector2& point : subpath.points)
            point = point + offset;
    }
    for (VLVector2& point : _currentPath.points)
        point = point + offset;
    _currentPos = _currentPos + offset;
    _lastPushed = _lastPushed + offset;
    _closedSubpathStart = _closedSubpathStart + offset;
    // Infinite while empty, and so they stay.
    _minPos = _minPos + offset;
    _maxPos = _maxPos + offset;
}

void VLPath::reset() {
    _paths.clear();
    _currentPath.points.clear();
    _currentPath.isClosed = false;
    _currentPath.hasStartTangent = false;
    _currentPath.hasEndTangent = false;
    _continuesClosedSubpath = false;
    _longestSubpath = 0;
    _currentPos = VLVector2();
    constexpr float infinity = std::numeric_limits<float>::infinity();
    _minPos = VLVector2(infinity, infinity);
    _maxPos = VLVector2(-infinity, -infinity);
}

void VLPath::push(VLVector2 point) {
    continueClosedSubpath();
    appendPoint(point);
}

void VLPath::continueClosedSubpath() {
    if (_continuesClosedSubpath && _currentPath.points.empty()) {
        _continuesClosedSubpath = false;
        appendPoint(_closedSubpathStart);
    }
}

void VLPath::appendPoint(VLVector2 point) {
    std::vector<VLVector2>& points = _currentPath.points;
    if (!points.empty() && point == _lastPushed)
        return;
    _lastPushed = point;
    _currentPath.hasEndTangent = false;
    widenBounds(point);
    points.push_back(point);
}

void VLPath::widenBounds(VLVector2 point) {
    // Written so that a NaN point leaves the bounds alone.
    _minPos.x = point.x < _minPos.x ? point.x : _minPos.x;
    _minPos.y = point.y < _minPos.y ? point.y : _minPos.y;
    _maxPos.x = point.x > _maxPos.x ? point.x : _maxPos.x;
    _maxPos.y = point.y > _maxPos.y ? point.y : _maxPos.y;
}

void VLPath::endSubPath() {
    const size_t count = _currentPath.points.size();
    if (count >= 2) {
        _paths.push_back(_currentPath);
        if (count > _longestSubpath)
            _longestSubpath = uint32_t(count);
    }
    _currentPath.points.clear();
    _currentPath.isClosed = false;
    _currentPath.hasStartTangent = false;
    _currentPath.hasEndTangent = false;
}

void VLPath::moveToX(float x, float y) {
    endSubPath();
    _continuesClosedSubpath = false;
    _currentPos = transformPoint(x, y);
    push(_currentPos);
}

void VLPath::lineToX(float x, float y) {
    _currentPos = transformPoint(x, y);
    push(_currentPos);
}

void VLPath::close() {
    _currentPath.isClosed = true;
    if (_currentPath.points.empty()) {
        endSubPath();
        return;
    }
    const VLVector2 first = _currentPath.points.front();
    _currentPos = first;
    push(first);
    endSubPath();
    _continuesClosedSubpath = true;
    _closedSubpathStart = first;
}

void VLPath::curveAddedAfter(size_t index, VLVector2 startTangent, VLVector2 endTangent) {
    if (_currentPath.points.size() < index + 2)
        return;
    if (index == 0 && !startTangent.isZero()) {
        _currentPath.startTangent = startTangent;
        _currentPath.hasStartTangent = true;
    }
    if (!endTangent.isZero()) {
        _currentPath.endTangent = endTangent;
        _currentPath.hasEndTangent = true;
    }
}

bool VLPath::containsPoint(VLVector2 point, int32_t fillRule) const {
    int winding = 0;
    bool onEdge = false;
    const auto countSubpath = [&](const subpath_t& subpath) {
        const std::vector<VLVector2>& points = subpath.points;
        if (points.size() < 2)
            return;
        for (size_t i = 0; i < points.size() && !onEdge; ++i) {
            const VLVector2 a = points[i];
            const VLVector2 b = points[(i + 1) % points.size()];
            if (VLPathSquaredDistanceToSegment(point, a, b) < 1e-6) {
                onEdge = true;
                return;
            }
            const double cross =
                (double(b.x) - a.x) * (double(point.y) - a.y) - (double(point.x) - a.x) * (double(b.y) - a.y);
            if (a.y <= point.y) {
                if (b.y > point.y && cross > 0)
                    ++winding;
            } else if (b.y <= point.y && cross < 0) {
                --winding;
            }
        }
    };
    for (const subpath_t& subpath : _paths) {
        countSubpath(subpath);
        if (onEdge)
            return true;
    }
    countSubpath(_currentPath);
    if (onEdge)
        return true;
    return fillRule == 1 ? (winding & 1) != 0 : winding != 0;
}
