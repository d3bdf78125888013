/*
 * Checks VLRect geometry: negative sizes are read through their standardized edges, null is told
 * apart from empty, and intersection, union, inset and rounding work at the boundaries. Point
 * containment is tested under three rules that differ only on the edges.
 */
#include "Platform/Foundation/VLRect.h"

#include <cmath>
#include <gtest/gtest.h>

TEST(VLRect, EdgesOfNegativeSizesNullAndEmpty) {
    const VLRect flipped(10, 20, -4, -6);
    // The origin moves back by the negative size: 10-4=6 and 20-6=14, giving a width of 4 and a
    // height of 6.
    EXPECT_EQ(VLRect(6, 14, 4, 6), flipped.standardized());
    EXPECT_EQ(6, flipped.minX());
    EXPECT_EQ(20, flipped.maxY());
    EXPECT_EQ(4, flipped.width());

    EXPECT_TRUE(VLRectNull.isNull());
    EXPECT_TRUE(VLRectNull.isEmpty());
    EXPECT_TRUE(VLRect(1, 1, 0, 5).isEmpty());
    // A zero width makes a rectangle empty but leaves it non-null.
    EXPECT_FALSE(VLRect(1, 1, 0, 5).isNull());

    // Touching rectangles meet in a line; apart ones in nothing.
    EXPECT_EQ(VLRect(10, 0, 0, 10), VLRect(0, 0, 10, 10).intersection(VLRect(10, 0, 10, 10)));
    EXPECT_FALSE(VLRect(0, 0, 10, 10).intersects(VLRect(10, 0, 10, 10)));
    EXPECT_TRUE(VLRect(0, 0, 10, 10).intersection(VLRect(11, 0, 10, 10)).isNull());
    EXPECT_EQ(VLRect(0, 0, 5, 5), VLRectNull.unionWith(VLRect(0, 0, 5, 5)));
    EXPECT_EQ(VLRect(0, 0, 20, 15), VLRect(0, 0, 5, 5).unionWith(VLRect(10, 10, 10, 5)));
    EXPECT_TRUE(VLRect(0, 0, 4, 4).insetBy(3, 0).isNull());
    // The insets read as top 2, left 1, bottom 4, right 3: the width is 10-1-3=6 and the height is
    // 10-2-4=4.
    EXPECT_EQ(VLRect(1, 2, 6, 4), VLRect(0, 0, 10, 10).insetBy(VLEdgeInsets{2, 1, 4, 3}));
}

TEST(VLRect, TheThreePointRulesDifferOnlyAtTheEdges) {
    const VLRect rect(0, 0, 10, 10);
    struct Case {
        VLPoint point;
        bool coreGraphics, flippedMouse, unflippedMouse;
    } cases[] = {
        {{0, 0}, true, true, false},     // bottom-left corner: on y = minY
        {{0, 10}, false, false, true},   // y = maxY
        {{10, 5}, false, false, false},  // x = maxX
        {{0, 5}, true, true, true},      // x = minX
        {{5, 5}, true, true, true},      // inside
        {{-1, 5}, false, false, false},  // outside
        {{5, NAN}, false, false, false}, // not a point
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.point.x << "," << c.point.y);
        EXPECT_EQ(c.coreGraphics, VLRectContainsPoint(rect, c.point));
        EXPECT_EQ(c.flippedMouse, VLMouseInRect(c.point, rect, true));
        EXPECT_EQ(c.flippedMouse, VLPointInRect(c.point, rect));
        EXPECT_EQ(c.unflippedMouse, VLMouseInRect(c.point, rect, false));
    }
    // Only the CoreGraphics rule reads a negative size the other way round.
    EXPECT_TRUE(VLRectContainsPoint(VLRect(10, 10, -10, -10), {5, 5}));
    EXPECT_FALSE(VLPointInRect({5, 5}, VLRect(10, 10, -10, -10)));
}

TEST(VLRect, IntegralRoundsEachEdgeOutward) {
    // The edges go from -1.5 to -2 and from 4.8 to 5 in x (width 5), and from 1.2 to 1 and from
    // 4.3 to 5 in y (height 4).
    EXPECT_EQ(VLRect(-2, 1, 5, 4), VLRect(-1.5, 1.2, 3.6, 3.1).integral());
    EXPECT_EQ(VLRect(2, 3, 4, 5), VLRect(2, 3, 4, 5).integral());
    // Standardized, x spans 1 to 2.5 and rounds out to 1..3; the zero height at 1.5 still widens
    // to 1..2.
    EXPECT_EQ(VLRect(1, 1, 2, 1), VLRect(2.5, 1.5, -1.5, 0).integral());
    EXPECT_TRUE(VLRectNull.integral().isNull());
}
