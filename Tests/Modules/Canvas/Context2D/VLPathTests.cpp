/*
 * Checks how VLPath turns canvas drawing commands into stored device-space points. Each subpath is
 * a point list with closed and tangent flags, and bounds and the longest subpath are tracked as
 * points arrive. The describe helpers print every finished subpath and then the current one, so
 * whole path states can be compared as strings. arcPoints draws a single arc into a fresh path so
 * that its point count and placement can be measured. Tests cover moves and closes, arcs and
 * arcTo, round rectangles, curve flattening, copying and point containment under both fill rules.
 */
#include "Modules/Canvas/Context2D/VLPath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

namespace {

// "(x,y) (x,y) ..." with two decimals, and " closed" for a closed subpath.
std::string describe(const subpath_t& subpath) {
    std::string text;
    for (const VLVector2& point : subpath.points) {
        char item[64];
        // Adding 0.0 turns a negative zero into positive zero, so a coordinate that lands on -0
        // still prints as "0.00".
        std::snprintf(item, sizeof item, "%s(%.2f,%.2f)", text.empty() ? "" : " ", double(point.x) + 0.0,
                      double(point.y) + 0.0);
        text += item;
    }
    return subpath.isClosed ? text + " closed" : text;
}

// Every finished subpath, then the current one, one a line.
std::string describe(const VLPath& path) {
    std::string text;
    for (const subpath_t& subpath : path.paths())
        text += describe(subpath) + "\n";
    // The current subpath is always printed last, even when it is empty, which gives the bare
    // "current " of a reset path.
    return text + "current " + describe(path.currentPath());
}

// Twice the signed area of the polygon: its sign gives the direction the points run.
double signedArea(const std::vector<VLVector2>& points) {
    // Shoelace sum: for (0,0) (10,0) (10,10) (0,10) the terms are 0, 100, 100 and 0, giving 200.
    // Reversing the order gives -200.
    double area = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        const VLVector2 a = points[i];
        // The modulo wraps the last point back to the first, so the closing edge is counted even
        // when the first point is not repeated.
        const VLVector2 b = points[(i + 1) % points.size()];
        area += double(a.x) * b.y - double(b.x) * a.y;
    }
    return area;
}

// Orders points by x and then y and drops exact repeats, so two outlines with the same points
// compare equal whatever their start, direction or repeated closing point.
std::vector<VLVector2> sortedPoints(std::vector<VLVector2> points) {
    std::sort(points.begin(), points.end(),
              [](VLVector2 a, VLVector2 b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    // std::unique only removes adjacent equal elements, so it must follow the sort.
    points.erase(std::unique(points.begin(), points.end()), points.end());
    return points;
}

// The points of one arc drawn into a fresh path with the given transform and precision.
std::vector<VLVector2> arcPoints(float radius, float start, float end, bool antiClockwise,
                                 VLAffineTransform transform = {}, bool precise = false) {
    VLPath path;
    path.setTransform(transform);
    path.setPrecise(precise);
    // The fresh path has no current point, so the subpath begins at the arc's own first point.
    path.arcX(0, 0, radius, start, end, antiClockwise);
    return path.currentPath().points;
}

TEST(VLPathTests, PointsAreStoredOnceAndLoneMovesLeaveNoSubpath) {
    VLPath path;
    // A move followed by another move leaves nothing behind, and so does the final move, which
    // only becomes the current path.
    path.moveToX(5, 5);
    path.moveToX(1, 1);
    // A line to the point the path is already at is not stored, nor is the second line to (2, 2).
    path.lineToX(1, 1);
    path.lineToX(2, 2);
    path.lineToX(2, 2);
    path.moveToX(7, 7);
    EXPECT_EQ(describe(path), "(1.00,1.00) (2.00,2.00)\ncurrent (7.00,7.00)");
    EXPECT_EQ(path.longestSubpath(), 2u);
    EXPECT_EQ(path.minPos(), VLVector2(1, 1));
    // The bounds include (7, 7) from the pending move, not only the finished subpath.
    EXPECT_EQ(path.maxPos(), VLVector2(7, 7));

    path.reset();
    EXPECT_EQ(describe(path), "current ");
    // An emptied path has inverted infinite bounds, so the first point added sets both the minimum
    // and the maximum.
    EXPECT_EQ(path.minPos().x, std::numeric_limits<float>::infinity());
    EXPECT_EQ(path.maxPos().y, -std::numeric_limits<float>::infinity());
}

TEST(VLPathTests, PointsAreTransformedIntoDeviceSpace) {
    VLPath path;
    // The scale is applied before the translation: (1, 1) becomes (1·2 + 10, 1·3 + 20) = (12, 23),
    // and (2, 0) becomes (14, 20).
    path.setTransform(VLAffineTransform::translation(10, 20).scaledBy(2, 3));
    path.moveToX(1, 1);
    path.lineToX(2, 0);
    EXPECT_EQ(describe(path), "current (12.00,23.00) (14.00,20.00)");
}

TEST(VLPathTests, ACommandAfterCloseStartsAtTheClosedSubpathsFirstPoint) {
    VLPath path;
    path.moveToX(0, 0);
    path.lineToX(10, 0);
    path.lineToX(10, 10);
    // Closing appends the first point (0, 0) again and marks the subpath closed.
    path.close();
    path.lineToX(20, 20);
    EXPECT_EQ(describe(path), "(0.00,0.00) (10.00,0.00) (10.00,10.00) (0.00,0.00) closed\n"
                              "current (0.00,0.00) (20.00,20.00)");
    EXPECT_EQ(path.currentPos(), VLVector2(20, 20));

    // A move forgets the closed subpath; closing an empty subpath does nothing.
    path.close();
    path.moveToX(5, 5);
    // The subpath holds only the moved-to point, so neither close changes it and the line still
    // continues from (5, 5).
    path.close();
    path.close();
    path.lineToX(6, 6);
    EXPECT_EQ(describe(path.currentPath()), "(5.00,5.00) (6.00,6.00)");
}

TEST(VLPathTests, ArcToDrawsALineWhenThereIsNoCornerToRound) {
    struct Case {
        const char* name;
        float x2, y2, radius;
        const char* expected;
    };
    // With a corner that has no turn, a corner that doubles back, or a zero radius, only a
    // straight line to (x1, y1) is added.
    for (const Case& c : {Case{"collinear", 20, 0, 5, "(0.00,0.00) (10.00,0.00)"},
                          Case{"backwards", -5, 0, 5, "(0.00,0.00) (10.00,0.00)"},
                          Case{"radius 0", 10, 10, 0, "(0.00,0.00) (10.00,0.00)"}}) {
        VLPath path;
        path.moveToX(0, 0);
        path.arcToX1(10, 0, c.x2, c.y2, c.radius);
        EXPECT_EQ(describe(path.currentPath()), c.expected) << c.name;
    }
}

TEST(VLPathTests, ArcToRoundsTheCornerBetweenItsTangentPoints) {
    VLPath path;
    path.setTransform(VLAffineTransform::scale(2, 2));
    path.moveToX(0, 0);
    // The corner (10, 0) between the edges towards (0, 0) and (10, 10), with radius 5, has its
    // circle centred at (5, 5) in user space.
    path.arcToX1(10, 0, 10, 10, 5);
    const std::vector<VLVector2>& points = path.currentPath().points;
    ASSERT_GT(points.size(), 3u);
    // Device space: the tangent points (5, 0) and (10, 5) are doubled; every arc point lies 10 from (10, 10).
    EXPECT_NEAR(points[1].x, 10, 1e-4);
    EXPECT_NEAR(points[1].y, 0, 1e-4);
    EXPECT_NEAR(points.back().x, 20, 1e-4);
    EXPECT_NEAR(points.back().y, 10, 1e-4);
    for (size_t i = 1; i < points.size(); ++i)
        EXPECT_NEAR(std::hypot(points[i].x - 10, points[i].y - 10), 10, 1e-4);
    EXPECT_TRUE(path.currentPath().hasEndTangent);
}

TEST(VLPathTests, ArcSweepsFollowTheirDirection) {
    // A full circle closes exactly on its first point; so does any sweep of a whole turn or more.
    const std::vector<VLVector2> circle = arcPoints(10, 0, 2 * std::numbers::pi_v<float>, false);
    // 21 points mean 20 segments, and the last point is compared exactly, not within a tolerance.
    ASSERT_EQ(circle.size(), 21u);
    EXPECT_EQ(circle.front(), circle.back());
    // A sweep of 4π is cut to one turn and gives the very same points.
    EXPECT_EQ(arcPoints(10, 0, 4 * std::numbers::pi_v<float>, false), circle);

    struct Case {
        const char* name;
        float start, end;
        bool antiClockwise;
        VLVector2 first, last;
        float middleY;
    };
    // "Clockwise" runs with the angle rising. From π to 0 it passes 3π/2, where y = -10.
    // Anticlockwise from 0 to π it passes -π/2, also y = -10. Clockwise from 0 to π passes π/2,
    // where y = 10.
    for (const Case& c :
         {Case{"clockwise pi to 0", std::numbers::pi_v<float>, 0, false, {-10, 0}, {10, 0}, -10},
          Case{"anticlockwise 0 to pi", 0, std::numbers::pi_v<float>, true, {10, 0}, {-10, 0}, -10},
          Case{"clockwise 0 to pi", 0, std::numbers::pi_v<float>, false, {10, 0}, {-10, 0}, 10}}) {
        const std::vector<VLVector2> points = arcPoints(10, c.start, c.end, c.antiClockwise);
        ASSERT_EQ(points.size(), 21u) << c.name;
        EXPECT_NEAR(points.front().x, c.first.x, 1e-4) << c.name;
        EXPECT_NEAR(points.front().y, c.first.y, 1e-4) << c.name;
        EXPECT_NEAR(points.back().x, c.last.x, 1e-4) << c.name;
        EXPECT_NEAR(points.back().y, c.last.y, 1e-4) << c.name;
        // With 20 segments, index 10 is halfway along the sweep.
        EXPECT_NEAR(points[10].y, c.middleY, 1e-4) << c.name;
    }
}

TEST(VLPathTests, ArcSegmentCountsFollowSizeAndPrecision) {
    // Even a sliver of an arc gets the 20 segments; a large circle gets at most 64.
    EXPECT_EQ(arcPoints(10, 0, 0.001f, false).size(), 21u);
    EXPECT_EQ(arcPoints(1e4f, 0, 2 * std::numbers::pi_v<float>, false).size(), 64u);
    // A zero sweep leaves only the start point.
    EXPECT_EQ(arcPoints(10, 1, 1, false).size(), 1u);

    for (const float radius : {0.001f, 5.0f, 100.0f, 2000.0f}) {
        // In precise mode a step is the angle whose chord strays at most 0.01 from the arc. For
        // radius 100 the step is 2·acos(0.9999) ≈ 0.02828, and π/0.02828 ≈ 111.07 rounds up to 112
        // segments, so 113 points. Radii up to 0.01 use a step of π.
        const double step = radius > 0.01 ? 2 * std::acos(1 - 0.01 / radius) : std::numbers::pi;
        const double wanted = std::ceil(double(std::numbers::pi_v<float>) / step);
        // Segment counts are clamped to between 20 and 16384.
        const size_t expected = size_t(std::min(16384.0, std::max(20.0, wanted)));
        EXPECT_EQ(arcPoints(radius, 0, std::numbers::pi_v<float>, false, {}, true).size(), expected + 1)
            << radius;
    }
    // A full turn at radius 1e6 would want about 22214 segments, so it hits the 16384 cap and
    // gives 16385 points.
    EXPECT_EQ(arcPoints(1e6f, 0, 2 * std::numbers::pi_v<float>, false, {}, true).size(), 16385u);
}

TEST(VLPathTests, AbsurdRadiiAndScalesEndWithBoundedPoints) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        float radius;
        VLAffineTransform transform;
        size_t fewest, most;
    };
    // Every command runs with the bad radius or transform in both precision modes. Only the
    // separate arc's point count is measured; the other commands just have to finish.
    for (const bool precise : {false, true}) {
        for (const Case& c :
             {Case{"radius 1e30", 1e30f, {}, 2, 16385},
              Case{"infinite radius", std::numeric_limits<float>::infinity(), {}, 1, 1},
              Case{"NaN radius", nan, {}, 1, 1},
              Case{"NaN scale", 10, VLAffineTransform(std::nan(""), 0, 0, 1, 0, 0), 1, 1},
              Case{"infinite scale", 10, VLAffineTransform(infinity, 0, 0, 1, 0, 0), 1, 1},
              Case{"negative infinite scale", 10, VLAffineTransform(-infinity, 0, 0, 1, 0, 0), 1, 1},
              Case{"huge scale", 10, VLAffineTransform(1e300, 0, 0, 1e300, 0, 0), 1, 16385}}) {
            VLPath path;
            path.setTransform(c.transform);
            path.setPrecise(precise);
            path.moveToX(1, 1);
            path.arcX(0, 0, c.radius, 0, 2 * std::numbers::pi_v<float>, false);
            path.ellipseX(0, 0, c.radius, 1, 0.5f, 0, 2 * std::numbers::pi_v<float>, true);
            path.bezierCurveToCpx1(0, c.radius, c.radius, c.radius, c.radius, 0, float(c.transform.a));
            path.quadraticCurveToCpx(c.radius, c.radius, 0, c.radius, float(c.transform.a));
            path.arcToX1(c.radius, 0, c.radius, c.radius, c.radius);
            const VLVector2 radii[4] = {{c.radius, c.radius}, {nan, 1}, {1, 1}, {c.radius, 0}};
            path.roundRectX(0, 0, c.radius, -c.radius, radii);
            const size_t count =
                arcPoints(c.radius, 0, 2 * std::numbers::pi_v<float>, false, c.transform, precise).size();
            EXPECT_GE(count, c.fewest) << c.name << (precise ? ", precise" : "");
            EXPECT_LE(count, c.most) << c.name << (precise ? ", precise" : "");
        }
    }
}

TEST(VLPathTests, RoundRectWithANegativeWidthMirrorsItsRadiiAndRunsTheOtherWay) {
    const VLVector2 radii[4] = {{1, 1}, {2, 2}, {3, 3}, {4, 4}};
    // The mirrored radii swap each neighbouring pair, 0 with 1 and 2 with 3, which is what
    // reflecting across a vertical axis does to the corners.
    const VLVector2 mirrored[4] = {radii[1], radii[0], radii[3], radii[2]};
    VLPath forwards;
    forwards.roundRectX(0, 0, 10, 10, mirrored);
    VLPath backwards;
    backwards.roundRectX(10, 0, -10, 10, radii);

    ASSERT_EQ(backwards.paths().size(), 1u);
    const subpath_t& shape = backwards.paths()[0];
    EXPECT_TRUE(shape.isClosed);
    // After sorting, the negative-width rectangle covers the same points as the positive one drawn
    // with swapped radii. Its signed area has the opposite sign, so it runs the other way.
    EXPECT_EQ(sortedPoints(shape.points), sortedPoints(forwards.paths()[0].points));
    EXPECT_GT(signedArea(forwards.paths()[0].points), 0);
    EXPECT_LT(signedArea(shape.points), 0);
    // The rectangle is followed by a move to the corner given, before normalising.
    EXPECT_EQ(describe(backwards.currentPath()), "(10.00,0.00)");
    // Both negative: mirrored twice, and the same direction again.
    VLPath both;
    both.roundRectX(10, 10, -10, -10, radii);
    EXPECT_GT(signedArea(both.paths()[0].points), 0);
}

TEST(VLPathTests, RoundRectRadiiShrinkToFitAndZeroRadiiGiveARectangle) {
    // All four radii are zero, so the outline is the four corners plus the repeated closing point.
    const VLVector2 none[4] = {};
    VLPath path;
    path.roundRectX(0, 0, 10, 5, none);
    EXPECT_EQ(describe(path), "(0.00,0.00) (10.00,0.00) (10.00,5.00) (0.00,5.00) (0.00,0.00) closed\n"
                              "current (0.00,0.00)");

    // Radii of 10 on a 10-wide square scale by a half: the top edge is a single point.
    const VLVector2 large[4] = {{10, 10}, {10, 10}, {10, 10}, {10, 10}};
    path.reset();
    // The top edge needs 10 + 10 = 20 but is only 10 long, so every radius scales by 10/20 to 5.
    // The four corners then form one circle of radius 5 centred at (5, 5).
    path.roundRectX(0, 0, 10, 10, large);
    for (const VLVector2& point : path.paths()[0].points)
        EXPECT_NEAR(std::hypot(point.x - 5, point.y - 5), 5, 1e-4);
}

TEST(VLPathTests, CurvesGainPointsWithScaleAndPrecision) {
    // Returns the point counts of one cubic and one quadratic curve from (0, 0) to (100, 0), each
    // flattened with the given scale and precision.
    const auto countFor = [](float scale, bool precise) {
        VLPath path;
        path.setPrecise(precise);
        path.moveToX(0, 0);
        path.bezierCurveToCpx1(0, 100, 100, 100, 100, 0, scale);
        const size_t cubic = path.currentPath().points.size();
        path.reset();
        path.moveToX(0, 0);
        path.quadraticCurveToCpx(50, 100, 100, 0, scale);
        return std::make_pair(cubic, path.currentPath().points.size());
    };
    const auto coarse = countFor(0.25f, false);
    const auto plain = countFor(1, false);
    const auto zoomed = countFor(4, false);
    const auto precise = countFor(1, true);
    EXPECT_GT(coarse.first, 2u);
    // Each comparison is strict: a larger scale, and then precise mode, must each add points.
    EXPECT_LT(coarse.first, plain.first);
    EXPECT_LT(plain.first, zoomed.first);
    EXPECT_LT(zoomed.first, precise.first);
    EXPECT_LT(coarse.second, plain.second);
    EXPECT_LT(plain.second, zoomed.second);
    EXPECT_LT(zoomed.second, precise.second);
}

TEST(VLPathTests, DeeplySubdividedCurvesKeepTheirPointsInOrder) {
    // x runs evenly from 0 to 100 along this curve, so its points must come with x rising, however deep the
    // halving goes before a piece is flat.
    for (const float scale : {1.0f, 1000.0f}) {
        VLPath path;
        path.setPrecise(true);
        path.moveToX(0, 0);
        // Control points at x = 100/3 and 200/3 make x(t) = 100t exactly, so any out-of-order
        // subdivision shows up as x falling.
        path.bezierCurveToCpx1(100.0f / 3, 100, 200.0f / 3, 100, 100, 0, scale);
        const std::vector<VLVector2>& points = path.currentPath().points;
        // At scale 1000 in precise mode the curve must split into more than 4000 points.
        ASSERT_GT(points.size(), scale > 1 ? 4000u : 100u) << scale;
        for (size_t i = 1; i < points.size(); ++i)
            ASSERT_GT(points[i].x, points[i - 1].x) << "point " << i << " at scale " << scale;
        // The last point equals the end point exactly, not just approximately.
        EXPECT_EQ(points.back(), VLVector2(100, 0));
    }
}

TEST(VLPathTests, CurvePointsLieOnTheCurveAndCarryItsTangents) {
    VLPath path;
    path.moveToX(0, 0);
    // The first control point equals the start point (0, 0).
    path.bezierCurveToCpx1(0, 0, 100, 100, 100, 0, 1);
    const subpath_t& cubic = path.currentPath();
    // The first control point coincides with the start: the tangent falls to the second.
    EXPECT_TRUE(cubic.hasStartTangent);
    // The start tangent is the second control point minus the start, (100, 100) − (0, 0). The end
    // tangent is the end minus the second control point, (100, 0) − (100, 100) = (0, -100).
    EXPECT_EQ(cubic.startTangent, VLVector2(100, 100));
    EXPECT_TRUE(cubic.hasEndTangent);
    EXPECT_EQ(cubic.endTangent, VLVector2(0, -100));
    EXPECT_EQ(cubic.points.back(), VLVector2(100, 0));
    // Flattened points are points of the curve, whose y = 300·t²(1 − t) peaks at 44.4.
    for (const VLVector2& point : cubic.points)
        EXPECT_LE(point.y, 44.5f);

    // A line after the curve clears the end tangent; a curve that does not open the subpath leaves the
    // start tangent alone.
    path.lineToX(200, 0);
    EXPECT_FALSE(path.currentPath().hasEndTangent);
    path.quadraticCurveToCpx(250, 50, 300, 0, 1);
    EXPECT_EQ(path.currentPath().startTangent, VLVector2(100, 100));
    // The quadratic from (200, 0) through (250, 50) to (300, 0) sets its end tangent to (300, 0) −
    // (250, 50) = (50, -50).
    EXPECT_EQ(path.currentPath().endTangent, VLVector2(50, -50));
}

TEST(VLPathTests, ACopyKeepsItsPointsAndState) {
    VLPath path;
    path.setTransform(VLAffineTransform::translation(1, 1));
    path.setPrecise(true);
    path.moveToX(0, 0);
    path.lineToX(10, 0);
    path.lineToX(10, 10);
    path.close();
    path.moveToX(-1, -1);
    path.lineToX(0, 0);
    path.close();

    // The copy has to carry the fill rule, precision, transform, bounds and longest subpath as
    // well as the points.
    VLPath copy = path.copyWithZone();
    EXPECT_EQ(describe(copy), describe(path));
    EXPECT_EQ(copy.fillRule(), 0);
    EXPECT_TRUE(copy.precise());
    EXPECT_EQ(copy.transform(), path.transform());
    EXPECT_EQ(copy.minPos(), path.minPos());
    EXPECT_EQ(copy.maxPos(), path.maxPos());
    // The first square holds three corners plus its closing point, 4 in all. The second subpath
    // holds 3.
    EXPECT_EQ(copy.longestSubpath(), 4u);
    // The copy continues from the closed subpath's start, as the original does, and still recognises its
    // last point.
    copy.lineToX(5, 5);
    // The copy still knows the point it is at, so the repeated line adds nothing, just as the
    // single line does on the original.
    copy.lineToX(5, 5);
    path.lineToX(5, 5);
    EXPECT_EQ(describe(copy), describe(path));
    // The second subpath began at (-1, -1), which is (0, 0) in device space after the (1, 1)
    // translation; (5, 5) becomes (6, 6).
    EXPECT_EQ(describe(copy.currentPath()), "(0.00,0.00) (6.00,6.00)");
}

TEST(VLPathTests, PointsOnEdgesAreInsideAndFillRulesCountWindings) {
    // Adds a closed square from its top-left corner, running one way, or the other way when
    // reversed.
    const auto square = [](VLPath& path, float left, float top, float size, bool reversed) {
        path.moveToX(left, top);
        if (reversed) {
            path.lineToX(left, top + size);
            path.lineToX(left + size, top + size);
            path.lineToX(left + size, top);
        } else {
            path.lineToX(left + size, top);
            path.lineToX(left + size, top + size);
            path.lineToX(left, top + size);
        }
        path.close();
    };
    VLPath single;
    square(single, 0, 0, 10, false);
    VLPath nested;
    square(nested, 0, 0, 30, false);
    // Both squares run the same way, so the centre has winding 2: inside under nonzero, outside
    // under evenodd.
    square(nested, 10, 10, 10, false);
    VLPath hole;
    square(hole, 0, 0, 30, false);
    // The reversed inner square cancels the outer one, so the centre has winding 0 under both
    // rules.
    square(hole, 10, 10, 10, true);
    // A figure eight, left open: the closing edge counts all the same.
    VLPath eight;
    eight.moveToX(0, 0);
    eight.lineToX(10, 10);
    eight.lineToX(10, 0);
    eight.lineToX(0, 10);

    struct Case {
        const char* name;
        const VLPath& path;
        VLVector2 point;
        bool nonzero, evenodd;
    };
    for (const Case& c :
         {Case{"square inside", single, {5, 5}, true, true},
          Case{"square outside", single, {15, 5}, false, false},
          Case{"square top edge", single, {5, 0}, true, true},
          Case{"square right edge", single, {10, 5}, true, true},
          Case{"square corner", single, {0, 0}, true, true},
          Case{"square closing edge", single, {0, 5}, true, true},
          Case{"nested centre", nested, {15, 15}, true, false},
          Case{"nested ring", nested, {5, 15}, true, true},
          Case{"nested inner edge", nested, {10, 15}, true, true},
          Case{"hole centre", hole, {15, 15}, false, false}, Case{"hole ring", hole, {25, 25}, true, true},
          Case{"eight left lobe", eight, {2, 5}, true, true},
          Case{"eight right lobe", eight, {8, 5}, true, true},
          Case{"eight between the lobes", eight, {5, 1}, false, false},
          Case{"eight crossing", eight, {5, 5}, true, true}}) {
        // Fill rule 0 is nonzero and 1 is evenodd.
        EXPECT_EQ(c.path.containsPoint(c.point, 0), c.nonzero) << c.name << ", nonzero";
        EXPECT_EQ(c.path.containsPoint(c.point, 1), c.evenodd) << c.name << ", evenodd";
    }
    // A path with no points contains nothing.
    EXPECT_FALSE(VLPath().containsPoint({0, 0}, 0));
}

} // namespace
