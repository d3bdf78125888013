/*
 * Tests VLTextShaper, which turns UTF-16 text into a VLShapedLine of glyphs, each with an x
 * position, advance, cluster and font index, plus a total width. The tests cover how advances
 * accumulate and scale with size, and OpenType features passed at construction. They also cover
 * per-character fallback to other installed faces, letter and word spacing, lone surrogates, and
 * shaping long text whose font changes at every character. Font index 0 is the shaper's main font,
 * and higher indices are fallbacks looked up with shaper.font().
 */
#include "Platform/Text/VLTextShaper.h"

#include "Platform/Text/VLFontCatalog.h"
#include "Tests/Support/VLTestFonts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Uses EXPECT because gtest's ASSERT macros only work in void functions; a failed open returns
// null.
std::unique_ptr<VLTextFont> fontOf(const std::string& path, double size) {
    auto font = VLTextFont::create(VLPlatformFontDescriptor::createWithFile(path, 0), size);
    EXPECT_TRUE(font) << path;
    return font;
}

std::vector<double> advancesOf(const VLShapedLine& line) {
    std::vector<double> advances;
    for (const VLShapedGlyph& glyph : line.glyphs)
        advances.push_back(glyph.advance);
    return advances;
}

} // namespace

TEST(VLTextShaperTests, AdvancesAddUpToTheWidthAndScaleLinearlyWithTheSize) {
    VLTextShaper small(fontOf(VLTestDejaVuSansPath, 10));
    VLTextShaper large(fontOf(VLTestDejaVuSansPath, 40));
    const VLShapedLine line = small.shape(u"Hello, World");
    const VLShapedLine scaled = large.shape(u"Hello, World");
    ASSERT_EQ(12u, line.glyphs.size());
    ASSERT_EQ(12u, scaled.glyphs.size());
    double x = 0;
    for (size_t index = 0; index < line.glyphs.size(); ++index) {
        // Each glyph's x is the sum of the advances before it.
        EXPECT_DOUBLE_EQ(x, line.glyphs[index].x);
        // Clusters are UTF-16 code-unit offsets, one per glyph in this text.
        EXPECT_EQ(index, line.glyphs[index].cluster);
        // Size 40 is four times size 10, so the tolerance is scaled by the same factor of 4.
        EXPECT_NEAR(4 * line.glyphs[index].advance, scaled.glyphs[index].advance, 4.0 / 64) << index;
        x += line.glyphs[index].advance;
    }
    EXPECT_DOUBLE_EQ(x, line.width);
    EXPECT_NEAR(4 * line.width, scaled.width, 0.1);
    EXPECT_NEAR(4 * small.mainFont().lineHeight(), large.mainFont().lineHeight(), 1e-9);
    EXPECT_GT(small.mainFont().ascent(), small.mainFont().descent());
    // Empty text shapes to zero width.
    EXPECT_EQ(0, small.shape(u"").width);
}

TEST(VLTextShaperTests, FeaturesReachTheShaping) {
    // Inter's digits are proportional unless "tnum" asks for tabular ones.
    const std::string inter = VLTestFontPath("inter-latin-400-normal.woff2");
    VLTextShaper proportional(fontOf(inter, 20));
    // An unknown feature name is passed through, and the tabular result below must still hold.
    VLTextShaper tabular(fontOf(inter, 20), {"tnum", "not a feature"});
    EXPECT_NE(proportional.shape(u"1").width, proportional.shape(u"0").width);
    EXPECT_DOUBLE_EQ(tabular.shape(u"1").width, tabular.shape(u"0").width);
}

TEST(VLTextShaperTests, CharactersTheFontLacksComeFromTheFallbackFaceAndMarksStayWithTheirBase) {
    // Helvetica is Liberation Sans here, which has no snowman; DejaVu Sans has one.
    VLTextShaper shaper(
        VLTextFont::create(VLFontCatalog::shared().faceForFamily("Helvetica", false, 400), 12));
    // Each case's families vector is indexed by cluster, meaning the code-unit offset of each
    // glyph's cluster.
    const struct {
        std::u16string text;
        // The family of the glyphs of each cluster, by the cluster's first code unit.
        std::vector<std::string> families;
    } cases[] = {
        {u"a\u2603b", {"Liberation Sans", "DejaVu Sans", "Liberation Sans"}},
        {u"\u2603\u0301", {"DejaVu Sans", "DejaVu Sans"}},
        {u"e\u0301", {"Liberation Sans", "Liberation Sans"}},
        // No installed face has it: the font's own notdef.
        {u"\U0010FFFD", {"Liberation Sans", "Liberation Sans"}},
    };
    for (const auto& test : cases) {
        const VLShapedLine line = shaper.shape(test.text);
        ASSERT_FALSE(line.glyphs.empty());
        for (const VLShapedGlyph& glyph : line.glyphs) {
            ASSERT_LT(glyph.cluster, test.families.size());
            // glyph.font selects one of the shaper's fonts; its descriptor gives the family that
            // supplied the glyph.
            EXPECT_EQ(test.families[glyph.cluster], shaper.font(glyph.font).descriptor()->familyName())
                << "cluster " << glyph.cluster << " of case " << (&test - cases);
        }
    }
    // Glyph 0 is the font's notdef.
    EXPECT_EQ(0u, shaper.shape(u"\U0010FFFD").glyphs.front().glyph);
    // Font 1 is the first fallback, added while shaping the snowman.
    EXPECT_EQ(shaper.font(1).size(), 12) << "fallbacks come at the font's size";
}

TEST(VLTextShaperTests, LetterSpacingGoesOnEveryGlyphAndWordSpacingOnSpaces) {
    VLTextShaper shaper(fontOf(VLTestDejaVuSansPath, 16));
    // The text holds an ordinary space and a no-break space, and both receive word spacing.
    const std::u16string text = u"a b\u00A0c";
    const VLShapedLine plain = shaper.shape(text);
    const VLShapedLine tracked = shaper.shape(text, 1, 5);
    // Letter spacing of 1 goes on each of the five glyphs, and word spacing of 5 goes on the two
    // spaces, giving 6 on glyphs 1 and 3.
    const std::vector<double> extra{1, 6, 1, 6, 1};
    ASSERT_EQ(extra.size(), tracked.glyphs.size());
    for (size_t index = 0; index < extra.size(); ++index)
        EXPECT_DOUBLE_EQ(advancesOf(plain)[index] + extra[index], advancesOf(tracked)[index]) << index;
    // 5 × 1 + 2 × 5 = 15 points wider.
    EXPECT_DOUBLE_EQ(plain.width + 15, tracked.width);
}

TEST(VLTextShaperTests, LoneSurrogatesAreReplacementCharacters) {
    VLTextShaper shaper(fontOf(VLTestDejaVuSansPath, 16));
    // The glyph for U+FFFD is the reference that each lone surrogate must map to.
    const uint32_t replacement = shaper.shape(u"\uFFFD").glyphs.at(0).glyph;
    ASSERT_NE(0u, replacement);
    // A lone high surrogate, a lone low surrogate, a high surrogate followed by a letter, and a
    // high surrogate at the end.
    for (const std::u16string& text : {std::u16string(1, u'\xD800'), std::u16string(1, u'\xDC00'),
                                       std::u16string{u'\xD800', u'x'}, std::u16string{u'x', u'\xDBFF'}}) {
        const VLShapedLine line = shaper.shape(text);
        size_t replaced = 0;
        for (const VLShapedGlyph& glyph : line.glyphs)
            replaced += glyph.glyph == replacement;
        EXPECT_EQ(1u, replaced) << text.size();
        // Each code unit, surrogate or not, still yields exactly one glyph.
        EXPECT_EQ(text.size(), line.glyphs.size());
    }
}

// Runs that change at every character cost what one long run does: the glyphs grow geometrically, not by
// a run at a time (this took minutes when each run reserved exactly what it added).
TEST(VLTextShaperTests, TextAlternatingWithItsFallbackShapesEveryCharacter) {
    VLTextShaper shaper(
        VLTextFont::create(VLFontCatalog::shared().faceForFamily("Helvetica", false, 400), 12));
    std::u16string text;
    // Code units cycle through "a", a snowman and a lone surrogate, so the font can change with
    // each character.
    for (int index = 0; index < 100000; ++index)
        text += index % 3 == 2 ? std::u16string(1, u'\xD800') : index % 3 ? u"\u2603" : u"a";
    const VLShapedLine line = shaper.shape(text);
    ASSERT_EQ(text.size(), line.glyphs.size());
    // "a" comes from the main font, while the snowman at index 1 comes from a fallback.
    EXPECT_EQ(0u, line.glyphs.front().font);
    EXPECT_NE(0u, line.glyphs[1].font);
    // The last glyph's cluster is the last code unit.
    EXPECT_EQ(text.size() - 1, line.glyphs.back().cluster);
}
