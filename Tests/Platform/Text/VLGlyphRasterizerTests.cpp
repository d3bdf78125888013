/*
 * Tests VLGlyphRasterizer's bounds and drawCoverage with DejaVu Sans. Bounds are compared with
 * FreeType's own control box of the unscaled outline, converted to points. Coverage is checked
 * pixel by pixel on the full-block glyph at several scales, with and without an outline width. The
 * tests also check that refused inputs return false and zero the buffer, that rows upward mirror
 * rows downward, and that a skewed style shifts the top of a glyph. The two helpers open the font
 * at a size and map a character to its glyph index.
 */
#include "Platform/Text/VLGlyphRasterizer.h"

#include "Platform/Text/VLTextFont.h"
#include "Tests/Support/VLTestFonts.h"

#include FT_OUTLINE_H

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Uses EXPECT rather than ASSERT because gtest's ASSERT macros only work in functions returning
// void; a failed open is recorded and a null pointer is returned.
std::unique_ptr<VLTextFont> dejaVuSans(double size) {
    auto font = VLTextFont::create(VLPlatformFontDescriptor::createWithFile(VLTestDejaVuSansPath, 0), size);
    EXPECT_TRUE(font);
    return font;
}

uint32_t glyphOf(const VLTextFont& font, char32_t character) {
    // FreeType returns index 0 when the font's character map has no entry for the character.
    return FT_Get_Char_Index(font.face(), FT_ULong(character));
}

} // namespace

TEST(VLGlyphRasterizerTests, BoundsAreTheUnhintedOutlineBoxInPoints) {
    const auto font = dejaVuSans(20);
    const uint32_t h = glyphOf(*font, 'H');
    // The same box read from the file in font units.
    ASSERT_EQ(0, FT_Load_Glyph(font->face(), h, FT_LOAD_NO_SCALE));
    FT_BBox units;
    FT_Outline_Get_CBox(&font->face()->glyph->outline, &units);
    // Points per font unit: with, say, 2048 units per em at size 20, one unit is 20 / 2048 ≈
    // 0.0098 points.
    const double perUnit = 20.0 / font->face()->units_per_EM;
    const std::optional<VLRect> bounds = VLGlyphRasterizer::bounds(*font, h);
    ASSERT_TRUE(bounds);
    // A tolerance of 1/32 point on each side of the box.
    EXPECT_NEAR(units.xMin * perUnit, bounds->minX(), 1.0 / 32);
    EXPECT_NEAR(units.yMin * perUnit, bounds->minY(), 1.0 / 32);
    EXPECT_NEAR(units.xMax * perUnit, bounds->maxX(), 1.0 / 32);
    EXPECT_NEAR(units.yMax * perUnit, bounds->maxY(), 1.0 / 32);

    // A glyph with no outline yields an empty rectangle, while an index past the font's glyphs
    // yields nullopt.
    EXPECT_EQ(VLRectZero, VLGlyphRasterizer::bounds(*font, glyphOf(*font, ' '))) << "a space draws nothing";
    EXPECT_EQ(std::nullopt, VLGlyphRasterizer::bounds(*font, 1000000)) << "no such glyph";
}

TEST(VLGlyphRasterizerTests, CoverageFillsTheBoxAtTheScaleWithRowsDownward) {
    const auto font = dejaVuSans(12);
    // The full block is one upright rectangle: inside it every pixel is covered, outside none.
    const uint32_t block = glyphOf(*font, U'\u2588');
    const std::optional<VLRect> bounds = VLGlyphRasterizer::bounds(*font, block);
    ASSERT_TRUE(bounds && !bounds->isEmpty());
    // Each scale is pixels per point, so the block covers more pixels at each step.
    for (const double scale : {1.0, 2.0, 3.0}) {
        SCOPED_TRACE(scale);
        // Two pixels of margin around the box.
        const VLRect box{bounds->minX() * scale, bounds->minY() * scale, bounds->width() * scale,
                         bounds->height() * scale};
        // The ceiling covers a fractional edge, and 4 adds two pixels on each side; for example, a
        // box 7.3 pixels wide gives 8 + 4 = 12 columns.
        const auto width = uint32_t(std::ceil(box.width())) + 4;
        const auto height = uint32_t(std::ceil(box.height())) + 4;
        // Filled with 7, so any byte left unwritten fails both the inside and the outside check.
        std::vector<uint8_t> coverage(size_t(width) * height, 7);
        // The top-left corner is given in points: two pixels are 2 / scale points, so it sits that
        // far left of minX and above maxY, and rows run downward from there.
        ASSERT_TRUE(
            VLGlyphRasterizer::drawCoverage(*font, block, coverage, width, height, scale,
                                            {bounds->minX() - 2 / scale, bounds->maxY() + 2 / scale}));
        // The box in the buffer's pixels, rows downward.
        const VLRect inBuffer{2, 2, box.width(), box.height()};
        double ink = 0;
        for (uint32_t y = 0; y < height; ++y)
            for (uint32_t x = 0; x < width; ++x) {
                const uint8_t value = coverage[size_t(y) * width + x];
                const VLRect pixel{double(x), double(y), 1, 1};
                ink += value / 255.0;
                // Pixels at least one pixel inside the edge must be full, and pixels wholly
                // outside must be empty; edge pixels that are partly covered are only counted in
                // the ink sum.
                if (inBuffer.insetBy(1, 1).contains(pixel)) {
                    EXPECT_EQ(255, value) << x << ", " << y;
                } else if (!inBuffer.intersects(pixel)) {
                    EXPECT_EQ(0, value) << x << ", " << y;
                }
            }
        // The summed coverage must match the box's area in pixels to within one pixel, which
        // checks the partly covered edges.
        EXPECT_NEAR(box.width() * box.height(), ink, 1);
    }
}

TEST(VLGlyphRasterizerTests, AnOutlineWidthDrawsABandAlongTheEdge) {
    const auto font = dejaVuSans(24);
    const uint32_t block = glyphOf(*font, U'\u2588');
    const VLRect bounds = *VLGlyphRasterizer::bounds(*font, block);
    const double scale = 2;
    const double lineWidth = 2;
    // Four pixels of margin: the band reaches half the line width (two pixels) beyond the edge.
    const auto width = uint32_t(std::ceil(bounds.width() * scale)) + 8;
    const auto height = uint32_t(std::ceil(bounds.height() * scale)) + 8;
    std::vector<uint8_t> coverage(size_t(width) * height);
    // The line width is in points: 2 points at scale 2 is four pixels, so the band reaches two
    // pixels on each side of the edge.
    ASSERT_TRUE(VLGlyphRasterizer::drawCoverage(*font, block, coverage, width, height, scale,
                                                {bounds.minX() - 4 / scale, bounds.maxY() + 4 / scale},
                                                lineWidth));
    // The size_t casts truncate fractional coordinates to the pixel that contains them.
    const auto at = [&](double x, double y) { return coverage[size_t(y) * width + size_t(x)]; };
    // The right edge in pixels is the four-pixel margin plus the scaled width.
    const double right = 4 + bounds.width() * scale;
    const double middleY = height / 2.0;
    EXPECT_EQ(0, at(width / 2.0, middleY)) << "the inside stays clear";
    // Column 4 is the first column inside the left edge.
    EXPECT_EQ(255, at(4, middleY)) << "on the left edge";
    EXPECT_EQ(255, at(right - 1, middleY)) << "on the right edge";
    // Column 0 is four pixels outside, beyond the two-pixel half band; right + 3 is three pixels
    // past the right edge.
    EXPECT_EQ(0, at(0, middleY)) << "beyond half the width";
    EXPECT_EQ(0, at(right + 3, middleY));
    // A negative or NaN line width is refused.
    EXPECT_FALSE(VLGlyphRasterizer::drawCoverage(*font, block, coverage, width, height, scale, {0, 0}, -1));
    EXPECT_FALSE(VLGlyphRasterizer::drawCoverage(*font, block, coverage, width, height, scale, {0, 0}, NAN));
}

TEST(VLGlyphRasterizerTests, FiguresOutOfReachDrawNothingAndClearTheBytes) {
    const auto font = dejaVuSans(12);
    const uint32_t h = glyphOf(*font, 'H');
    // Each row gives inputs that drawCoverage must refuse, and each refusal must leave every byte
    // zero.
    const struct {
        const char* name;
        uint32_t glyph;
        uint32_t width;
        uint32_t height;
        size_t bytes;
        double scale;
        VLPoint topLeft;
    } cases[] = {
        {"no width", h, 0, 16, 256, 1, {0, 12}},
        {"too few bytes", h, 16, 16, 255, 1, {0, 12}},
        {"a side too long", h, 40000, 1, 40000, 1, {0, 12}},
        {"no scale", h, 16, 16, 256, 0, {0, 12}},
        {"a scale that is no number", h, 16, 16, 256, NAN, {0, 12}},
        {"a corner far away", h, 16, 16, 256, 1, {1e7, 12}},
        {"no such glyph", 1000000, 16, 16, 256, 1, {0, 12}},
    };
    for (const auto& test : cases) {
        // Prefilled with 7 so the zeroing is observable.
        std::vector<uint8_t> coverage(test.bytes, 7);
        EXPECT_FALSE(VLGlyphRasterizer::drawCoverage(*font, test.glyph, coverage, test.width, test.height,
                                                     test.scale, test.topLeft))
            << test.name;
        EXPECT_EQ(std::vector<uint8_t>(test.bytes, 0), coverage) << test.name;
    }
}

TEST(VLGlyphRasterizerTests, RowsUpwardReverseTheRowsAndASkewLeansTheOutlineRight) {
    const auto font = dejaVuSans(20);
    const uint32_t t = glyphOf(*font, 'T');
    const std::optional<VLRect> bounds = VLGlyphRasterizer::bounds(*font, t);
    ASSERT_TRUE(bounds);
    const uint32_t width = 24;
    const uint32_t height = 24;
    // Two points of margin left of and above the glyph at scale 1, in a 24 by 24 pixel buffer.
    const VLPoint topLeft{bounds->minX() - 2, bounds->maxY() + 2};
    std::vector<uint8_t> downward(size_t(width) * height);
    std::vector<uint8_t> upward(downward.size());
    ASSERT_TRUE(VLGlyphRasterizer::drawCoverage(*font, t, downward, width, height, 1, topLeft));
    // The empty braces keep the default line width, and true asks for rows upward.
    ASSERT_TRUE(VLGlyphRasterizer::drawCoverage(*font, t, upward, width, height, 1, topLeft, {}, true));
    // Row r drawn downward must equal row height − 1 − r drawn upward.
    for (uint32_t row = 0; row < height; ++row)
        EXPECT_TRUE(std::equal(downward.begin() + row * width, downward.begin() + (row + 1) * width,
                               upward.begin() + (height - 1 - row) * width))
            << row;

    VLTextFontStyle skewed;
    skewed.skewed = true;
    const auto slanted =
        VLTextFont::create(VLPlatformFontDescriptor::createWithFile(VLTestDejaVuSansPath, 0), 20, skewed);
    const std::optional<VLRect> slantedBounds = VLGlyphRasterizer::bounds(*slanted, t);
    ASSERT_TRUE(slantedBounds);
    // The top of the T moves right by its height times tan 15°; the bottom of its stem stays on the baseline.
    EXPECT_NEAR(bounds->maxX() + bounds->maxY() * VLTextFont::kSkew, slantedBounds->maxX(), 0.1);
    // Points on the baseline do not shift, so the bottom of the box is unchanged.
    EXPECT_NEAR(bounds->minY(), slantedBounds->minY(), 1.0 / 32);
}
