/*
 * Implements rectangle geometry in which a negative size swaps the edges and an infinite origin
 * marks the null rectangle. The accessors normalise through min, max and fabs, and offsetBy and
 * insetBy standardize first, so their results have non-negative sizes. An operation on a null
 * rectangle answers VLRectNull, false, infinity or zero, except unionWith, which returns the other
 * side.
 */
#include "Platform/Foundation/VLRect.h"

#include <algorithm>
#include <cmath>
#include <limits>

// Any infinite origin coordinate makes a rectangle null; this constant is the one the operations
// return.
const VLRect VLRectNull(std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(), 0,
                        0);
const VLRect VLRectZero(0, 0, 0, 0);

double VLRect::minX() const {
    // min and max of the two edges let a negative width count: origin.x 10 with width -4 gives
    // minX 6 and maxX 10.
    return isNull() ? INFINITY : std::min(origin.x, origin.x + size.width);
}
double VLRect::maxX() const {
    return isNull() ? INFINITY : std::max(origin.x, origin.x + size.width);
}
double VLRect::midX() const {
    // The midpoint needs no swap: 10 + (-4) / 2 = 8 whichever way the width points.
    return isNull() ? INFINITY : origin.x + size.width / 2;
}
double VLRect::minY() const {
    return isNull() ? INFINITY : std::min(origin.y, origin.y + size.height);
}
double VLRect::maxY() const {
    return isNull() ? INFINITY : std::max(origin.y, origin.y + size.height);
}
double VLRect::midY() const {
    return isNull() ? INFINITY : origin.y + size.height / 2;
}
double VLRect::width() const {
    return isNull() ? 0 : std::fabs(size.width);
}
double VLRect::height() const {
    return isNull() ? 0 : std::fabs(size.height);
}

bool VLRect::isNull() const {
    // Either coordinate infinite, of either sign, makes the rectangle null; the size is not looked
    // at.
    return std::isinf(origin.x) || std::isinf(origin.y);
}

bool VLRect::isFinite() const {
    return std::isfinite(origin.x) && std::isfinite(origin.y) && std::isfinite(size.width) &&
           std::isfinite(size.height);
}

bool VLRect::isEmpty() const {
    // A zero or NaN width or height has no area; the NaN tests are separate because NaN != 0 is
    // true. A negative size still has area.
    return isNull() || !(size.width != 0) || !(size.height != 0) || std::isnan(size.width) ||
           std::isnan(size.height);
}

VLRect VLRect::standardized() const {
    if (isNull())
        return VLRectNull;
    // For example (10, 5, -4, -2) standardizes to (6, 3, 4, 2).
    return {minX(), minY(), width(), height()};
}

VLRect VLRect::offsetBy(double dx, double dy) const {
    if (isNull())
        return VLRectNull;
    VLRect rect = standardized();
    return {rect.origin.x + dx, rect.origin.y + dy, rect.size.width, rect.size.height};
}

VLRect VLRect::insetBy(double dx, double dy) const {
    if (isNull())
        return VLRectNull;
    VLRect rect = standardized();
    // The amounts apply to both sides: a 10-wide rectangle inset by 3 is 4 wide, and inset by 6 it
    // would be -2 wide, so null. Inset by exactly 5 it is 0 wide and not null.
    const double width = rect.size.width - 2 * dx;
    const double height = rect.size.height - 2 * dy;
    if (width < 0 || height < 0)
        return VLRectNull;
    return {rect.origin.x + dx, rect.origin.y + dy, width, height};
}

VLRect VLRect::insetBy(const VLEdgeInsets& insets) const {
    if (isNull())
        return VLRectNull;
    VLRect rect = standardized();
    const double width = rect.size.width - insets.left - insets.right;
    const double height = rect.size.height - insets.top - insets.bottom;
    // As in the two-amount form, only a negative remaining width or height yields null.
    if (width < 0 || height < 0)
        return VLRectNull;
    // Insets are measured in a y-down sense: top is the edge at minY.
    return {rect.origin.x + insets.left, rect.origin.y + insets.top, width, height};
}

VLRect VLRect::integral() const {
    if (isNull())
        return VLRectNull;
    const double x0 = std::floor(minX());
    const double y0 = std::floor(minY());
    // Each edge is rounded outward on its own: (0.5, 0.5, 1, 1) spans 0.5 to 1.5 and becomes (0,
    // 0, 2, 2).
    return {x0, y0, std::ceil(maxX()) - x0, std::ceil(maxY()) - y0};
}

VLRect VLRect::intersection(const VLRect& other) const {
    if (isNull() || other.isNull())
        return VLRectNull;
    const double x0 = std::max(minX(), other.minX());
    const double y0 = std::max(minY(), other.minY());
    const double x1 = std::min(maxX(), other.maxX());
    const double y1 = std::min(maxY(), other.maxY());
    // Rectangles that only touch give x1 == x0 and a zero-width result, not null; intersects
    // treats that as no overlap because it is empty.
    if (x1 < x0 || y1 < y0)
        return VLRectNull;
    return {x0, y0, x1 - x0, y1 - y0};
}

VLRect VLRect::unionWith(const VLRect& other) const {
    // Null is the identity of union, so the other side is returned, standardized.
    if (isNull())
        return other.standardized();
    if (other.isNull())
        return standardized();
    const double x0 = std::min(minX(), other.minX());
    const double y0 = std::min(minY(), other.minY());
    return {x0, y0, std::max(maxX(), other.maxX()) - x0, std::max(maxY(), other.maxY()) - y0};
}

bool VLRect::intersects(const VLRect& other) const {
    const VLRect common = intersection(other);
    return !common.isNull() && !common.isEmpty();
}

bool VLRect::contains(const VLRect& other) const {
    if (isNull() || other.isNull())
        return false;
    return other.minX() >= minX() && other.maxX() <= maxX() && other.minY() >= minY() &&
           other.maxY() <= maxY();
}

bool VLRectContainsPoint(const VLRect& rect, VLPoint point) {
    if (rect.isNull())
        return false;
    // Half-open on both axes: a point on maxX or maxY is outside, so rectangles sharing an edge
    // never both hold a point on it.
    return point.x >= rect.minX() && point.x < rect.maxX() && point.y >= rect.minY() && point.y < rect.maxY();
}

bool VLMouseInRect(VLPoint point, const VLRect& rect, bool flipped) {
    // The edges come from origin plus size without min and max, so a rectangle with a negative
    // width holds no point, its maxX being below its minX.
    const double minX = rect.origin.x, maxX = rect.origin.x + rect.size.width;
    const double minY = rect.origin.y, maxY = rect.origin.y + rect.size.height;
    if (!(point.x >= minX && point.x < maxX))
        return false;
    return flipped ? point.y >= minY && point.y < maxY : point.y > minY && point.y <= maxY;
}

bool VLPointInRect(VLPoint point, const VLRect& rect) {
    return VLMouseInRect(point, rect, true);
}

VLRect VLRectEnclosingPoints(std::span<const VLPoint> points) {
    if (points.empty())
        return VLRectNull;
    // Seeded from the first point so that no infinity is needed; a single point gives a zero-size
    // rectangle at that point.
    double minX = points[0].x, maxX = minX, minY = points[0].y, maxY = minY;
    for (const VLPoint& point : points) {
        minX = std::min(minX, point.x);
        maxX = std::max(maxX, point.x);
        minY = std::min(minY, point.y);
        maxY = std::max(maxY, point.y);
    }
    return {minX, minY, maxX - minX, maxY - minY};
}
