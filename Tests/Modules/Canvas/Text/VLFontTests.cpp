/*
 * Tests of fonts and their cache: how cache keys bucket scales and tell fill from outline fonts,
 * how metrics and layouts are computed and cached, how glyph bitmaps pack into shelves of alpha
 * atlases or textures of their own, and how atlases are reused, capped and budgeted. The fixture
 * keeps a shared context current for each test, since atlases are GL textures. Some tests draw
 * atlases through an offscreen 2D canvas and compare their alpha texel by texel.
 */
#include "Modules/Canvas/Text/VLFont.h"

#include "Modules/Canvas/Context2D/VLCanvasImageData.h"
#include "Modules/Canvas/GL/VLGLTexture.h"
#include "Modules/Canvas/Text/VLFontCache.h"
#include "Platform/Text/VLFontCatalog.h"
#include "Platform/Text/VLGlyphRasterizer.h"
#include "Platform/Text/VLTextFont.h"
#include "Tests/Support/VLGLTest.h"
#include "Tests/Support/VLOffscreenCanvas2DContext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

class VLFontTests : public VLGLTest {
protected:
    // Made at construction, so a context is current before any font lays out glyphs.
    std::shared_ptr<VLEGLContext> context = makeCurrentSharedContext(2);

    static VLFontDescriptorRef descriptor(const char* name, float size) {
        VLFontDescriptorRef made = VLFontDescriptor::descriptorWithName(name, size);
        // Fails the test on a name that yields no descriptor, yet still returns it.
        EXPECT_TRUE(made) << name;
        return made;
    }
    static constexpr int16_t kAtlas = VLFontGlyphAtlases::kAtlasSide;

    // The atlas's alpha, drawn texel for pixel through the alpha-texture program and read back.
    static std::vector<uint8_t> alphasOf(VLOffscreenCanvas2DContext& canvas,
                                         const std::shared_ptr<VLGLTexture>& atlas) {
        const int32_t side = atlas->width();
        // The whole area is cleared first, so texels left by an earlier atlas cannot show through
        // a smaller one.
        canvas.clearRectX(0, 0, kAtlas, kAtlas);
        canvas.setProgram(canvas.programAlphaTexture());
        canvas.setTexture(atlas);
        // One quad of the atlas's own size with UVs 0 to 1 maps each texel to one pixel, and the
        // white color leaves the alpha unchanged.
        canvas.pushTexturedRectX(0, 0, float(side), float(side), 0, 0, 1, 1, 0xFFFFFFFF,
                                 VLAffineTransform::identity());
        canvas.setTexture(nullptr);
        const std::shared_ptr<VLCanvasImageData> data = canvas.imageDataWithSx(0, 0, side, side);
        std::vector<uint8_t> alphas;
        // Only every fourth byte from index 3, the alpha of each RGBA pixel, is kept.
        for (size_t index = 3; index < data->pixels().size(); index += 4)
            alphas.push_back(data->pixels()[index]);
        return alphas;
    }
    static std::vector<float> positions(const VLFontLayout& layout) {
        std::vector<float> xs;
        for (const VLFontGlyphRecord& record : layout.glyphLayout())
            xs.push_back(record.x);
        return xs;
    }
};

} // namespace

TEST(VLFontCacheKeyTests, ScalesGoToPowersOfTwoAndLineWidthsTellFontsApart) {
    // Scales round up to a power of two, with at least 1 and at most 32: 1.5 goes to 2, 3 to 4 and
    // 16.5 to 32, while 40 stops at 32, and NaN and negative scales fall to 1.
    const std::pair<double, int32_t> buckets[] = {{0.5, 1}, {1, 1},     {1.5, 2}, {2, 2},   {3, 4},
                                                  {16, 16}, {16.5, 32}, {40, 32}, {NAN, 1}, {-3, 1}};
    for (const auto& [scale, bucket] : buckets)
        EXPECT_EQ(bucket, VLFontCacheKey::normalizedcontentsScale(scale)) << scale;

    const VLFontDescriptorRef helvetica = VLFontDescriptor::descriptorWithName("Helvetica", 12);
    const auto key = [&](float lineWidth, double scale) {
        return VLFontCacheKey::keyWithDescriptor(helvetica, lineWidth, scale);
    };
    // 0.5 and 1 share the bucket 1, so the two keys and their hashes are equal.
    EXPECT_EQ(key(-1, 0.5), key(-1, 1));
    EXPECT_EQ(key(-1, 0.5).hash(), key(-1, 1).hash());
    EXPECT_FALSE(key(-1, 1) == key(0, 1)) << "a fill font and an outline font of width 0";
    // Scale 3 lands in bucket 4, apart from bucket 1.
    EXPECT_FALSE(key(-1, 1) == key(-1, 3));
    EXPECT_FALSE(key(-1, 1) == VLFontCacheKey::keyWithDescriptor(
                                   VLFontDescriptor::descriptorWithName("Helvetica", 13), -1, 1));
    // A width far past any integer still makes a key.
    EXPECT_EQ(key(3e38f, 1), key(3e38f, 1));
}

TEST_F(VLFontTests, TheCacheKeepsFillAndOutlineFontsApartPerScaleBucket) {
    VLFontCache cache;
    const VLFontDescriptorRef helvetica = descriptor("Helvetica", 12);
    // 1.5 rounds to bucket 2, so the lookup at scale 2 returns the same font.
    const VLFontRef fill = cache.fontWithDescriptor(helvetica, 1.5);
    EXPECT_EQ(fill, cache.fontWithDescriptor(helvetica, 2));
    EXPECT_EQ(2, fill->style().contentsScale);
    EXPECT_TRUE(fill->style().fill);
    // Fill fonts pad glyphs by 2.
    EXPECT_EQ(2, fill->style().glyphPadding);

    const VLFontRef outline = cache.outlineFontWithDescriptor(helvetica, 0, 2);
    EXPECT_NE(fill, outline);
    EXPECT_FALSE(outline->style().fill);
    EXPECT_EQ(outline, cache.outlineFontWithDescriptor(helvetica, 0, 2));
    // The outline padding of 5 at line width 3 is the 2 of a fill font plus the line width.
    EXPECT_EQ(5, cache.outlineFontWithDescriptor(helvetica, 3, 2)->style().glyphPadding);
    EXPECT_EQ(3u, cache.count());

    // Seventy distinct sizes are more than the cache keeps, and the count stops at its limit.
    for (int size = 1; size <= 70; ++size)
        cache.fontWithDescriptor(descriptor("Helvetica", float(size)), 1);
    EXPECT_EQ(VLFontCache::kCountLimit, cache.count());
    cache.clear();
    EXPECT_EQ(0u, cache.count());
}

TEST_F(VLFontTests, HelveticaRaisesItsAscentButArialOnTheSameFaceDoesNot) {
    const VLPlatformFontDescriptorRef face = VLFontCatalog::shared().faceForFamily("Arial", false, 400);
    ASSERT_TRUE(face);
    const auto platform = VLTextFont::create(face, 16);
    ASSERT_TRUE(platform);
    const double a = platform->ascent();
    const double d = platform->descent();

    const VLFont helvetica(descriptor("Helvetica", 16), true, 0, 1);
    const VLFont arial(descriptor("Arial", 16), true, 0, 1);
    // Helvetica adds 15% of the face's height, rounded, before rounding the ascent again: with an
    // ascent of 14.5 and descent of 3.4, 0.15 × 17.9 = 2.685 rounds to 3, and 14.5 + 3 rounds to
    // 18, while Arial's ascent alone rounds to 15.
    EXPECT_EQ(std::round(a + std::round(0.15 * (a + d))), helvetica.style().ascent);
    EXPECT_EQ(std::round(a), arial.style().ascent);
    EXPECT_EQ(std::round(d), helvetica.style().descent);
    EXPECT_EQ(std::round(d), arial.style().descent);
    EXPECT_EQ(16, arial.style().pointSize);
    EXPECT_NEAR(platform->xHeight(), arial.style().xHeight, 1e-4);
    EXPECT_GT(arial.style().xHeight, 0);
}

TEST_F(VLFontTests, LayoutsAreCachedPlainAndSpacedApart) {
    VLFont font(descriptor("Helvetica", 16), true, 0, 1);
    // The empty string lays out to nothing.
    EXPECT_EQ(nullptr, font.layoutForString(u""));
    const VLFontLayoutRef plain = font.layoutForString(u"a b\u00A0c");
    ASSERT_TRUE(plain);
    // Equal strings and spacings return the same cached layout object.
    EXPECT_EQ(plain, font.layoutForString(u"a b\u00A0c"));
    const VLFontLayoutRef tracked = font.layoutForString(u"a b\u00A0c", 1);
    ASSERT_TRUE(tracked);
    EXPECT_NE(plain, tracked);
    EXPECT_EQ(tracked, font.layoutForString(u"a b\u00A0c", 1));

    // Word spacing 5 with letter spacing 1: each space and no-break space moves on by 6 more, the rest by 1.
    const VLFontLayoutRef spaced = font.layoutForString(u"a b\u00A0c", 1, 5);
    ASSERT_EQ(5, spaced->glyphCount());
    const std::vector<float> before = positions(*plain);
    const std::vector<float> after = positions(*spaced);
    // Gaps after a, space, b and no-break space: 1 for letter spacing alone, 1 + 5 after each
    // space.
    const float extra[] = {1, 6, 1, 6};
    for (size_t index = 0; index + 1 < after.size(); ++index)
        EXPECT_NEAR(extra[index], (after[index + 1] - after[index]) - (before[index + 1] - before[index]),
                    1e-4)
            << index;
    // Five glyphs add 1 each and two spaces add 5 each: 5 + 10 more width.
    EXPECT_NEAR(plain->metrics().width + 5 + 2 * 5, spaced->metrics().width, 1e-4);
}

TEST_F(VLFontTests, AMegabyteStringLaysOutOnceAsOneLine) {
    VLFont font(descriptor("Helvetica", 16), true, 0, 1);
    const VLFontLayoutRef one = font.layoutForString(u"a");
    // 2^19 UTF-16 units make one mebibyte of text.
    const std::u16string text(size_t(1) << 19, u'a');
    const VLFontLayoutRef layout = font.layoutForString(text);
    ASSERT_TRUE(layout);
    ASSERT_EQ(int64_t(text.size()), layout->glyphCount());
    // The total width is the single glyph's width times the count, to within a relative 1e-4.
    EXPECT_NEAR(one->metrics().width * float(text.size()), layout->metrics().width,
                layout->metrics().width * 1e-4);
    EXPECT_FLOAT_EQ(one->metrics().left, layout->metrics().left);
    // One distinct glyph needs one atlas however often it repeats.
    EXPECT_EQ(1u, font.textures().size());
    EXPECT_EQ(layout->glyphLayout().back().info, one->glyphLayout()[0].info);
}

TEST_F(VLFontTests, InkExtentsComeFromTheGlyphBoxesAndSpacesTakeABlankPlacement) {
    VLFont font(descriptor("Helvetica", 20), true, 0, 1);
    const VLFontLayoutRef layout = font.layoutForString(u" Hg ");
    ASSERT_TRUE(layout);
    ASSERT_EQ(4, layout->glyphCount());
    const std::span<const VLFontGlyphRecord> records = layout->glyphLayout();
    const VLRect h = records[1].info->bounds;
    const VLRect g = records[2].info->bounds;
    const VLTextMetrics& metrics = layout->metrics();
    // Ascent is the highest glyph top, descent the depth of the g.
    EXPECT_FLOAT_EQ(float(std::max(h.maxY(), g.maxY())), metrics.ascent);
    EXPECT_FLOAT_EQ(float(-g.minY()), metrics.descent);
    // Left and right are ink extents from each glyph's box moved to its pen x.
    EXPECT_FLOAT_EQ(-(float(h.minX()) + records[1].x), metrics.left);
    EXPECT_FLOAT_EQ(float(g.maxX()) + records[2].x, metrics.right);

    const VLFontGlyphInfo& space = *records[0].info;
    EXPECT_EQ(&space, records[3].info) << "one info per glyph";
    EXPECT_EQ(VLRectZero, space.bounds);
    // A space has an empty box, so its quad is the padding alone: 2 on each side gives x of -2 and
    // width 4.
    EXPECT_EQ(-2, space.quadX);
    EXPECT_EQ(4, space.quadWidth);
    EXPECT_FLOAT_EQ(4.0f / float(font.textures()[0]->width()), space.uvWidth);

    const VLFontLayoutRef blank = font.layoutForString(u"  ");
    // A string of spaces has no ink, hence no extents, but it still advances.
    EXPECT_EQ(0, blank->metrics().ascent);
    EXPECT_EQ(0, blank->metrics().left);
    EXPECT_EQ(0, blank->metrics().right);
    EXPECT_GT(blank->metrics().width, 0);
}

TEST_F(VLFontTests, GlyphsPackInShelvesAndASecondAtlasSortsTheRecords) {
    // 150 px at scale 2 stays under the tall-font rule, with bitmaps of a few hundred pixels.
    VLFont font(descriptor("Helvetica", 150), true, 0, 2);
    // Under the tall-font rule glyphs get textures of their own; this size stays below it, so
    // glyphs share atlases.
    ASSERT_FALSE(font.usesSingleGlyphTextures());
    const VLFontLayoutRef first = font.layoutForString(u"A");
    ASSERT_EQ(1u, font.textures().size());
    constexpr float kFirst = VLFontAtlasPool::kFirstAtlasSide;
    EXPECT_EQ(kFirst, font.textures()[0]->width());
    EXPECT_EQ(kFirst, font.textures()[0]->height());
    EXPECT_EQ(GLenum(GL_ALPHA), font.textures()[0]->format());
    const VLFontGlyphInfo& a = *first->glyphLayout()[0].info;
    // The first glyph starts one texel in from the corner.
    EXPECT_FLOAT_EQ(1.0f / kFirst, a.u);
    EXPECT_FLOAT_EQ(1.0f / kFirst, a.v);
    // Quads are in points, so at scale 2 the UV width covers twice the quad width in texels.
    EXPECT_FLOAT_EQ(2 * a.quadWidth / kFirst, a.uvWidth);
    EXPECT_FLOAT_EQ(2 * a.quadHeight / kFirst, a.uvHeight);
    // The quad starts 2 points left of the ink, the fill padding.
    EXPECT_EQ(std::floor(a.bounds.minX()) - 2, a.quadX);

    // The first atlas holds one such bitmap; each next atlas doubles, up to the largest.
    const VLFontLayoutRef more = font.layoutForString(u"BCDEFGHIJKLMNOPQRSTUVWXYZ");
    ASSERT_GE(font.textures().size(), 4u);
    EXPECT_EQ(512, font.textures()[1]->width());
    EXPECT_EQ(1024, font.textures()[2]->width());
    EXPECT_EQ(1024, font.textures()[3]->width());
    // C follows B on the shelf, one bitmap width on: a multiple of 8 above the scaled quad.
    const VLFontGlyphInfo& b = *font.layoutForString(u"B")->glyphLayout()[0].info;
    const VLFontGlyphInfo& c = *font.layoutForString(u"C")->glyphLayout()[0].info;
    EXPECT_EQ(2, b.atlas);
    EXPECT_EQ(2, c.atlas);
    EXPECT_FLOAT_EQ(1.0f / 512, b.u);
    // The slot rounds the scaled quad width up to the next multiple of 8, strictly above: 200
    // gives 208, and 208 gives 216; C then starts one texel past that.
    const float bWidth = std::floor(2 * b.quadWidth / 8 + 1) * 8;
    EXPECT_FLOAT_EQ((bWidth + 1) / 512, c.u);
    EXPECT_FLOAT_EQ(1.0f / 512, c.v);
    for (const VLFontLayoutRef& layout : {more, font.layoutForString(u"ZYXWVUTSRQPONMLKJIHGFEDCBA")}) {
        const std::span<const VLFontGlyphRecord> records = layout->glyphLayout();
        // Records come sorted by atlas, so drawing can take one atlas after another, and the
        // letters in reverse order still span more than one atlas.
        EXPECT_TRUE(std::is_sorted(records.begin(), records.end(),
                                   [](const auto& x, const auto& y) { return x.atlas < y.atlas; }));
        EXPECT_NE(records.front().atlas, records.back().atlas);
        for (const VLFontGlyphRecord& record : records)
            EXPECT_EQ(record.info->atlas, record.atlas);
    }
}

TEST_F(VLFontTests, ATallFontGivesEachGlyphATextureOfItsOwn) {
    VLFont font(descriptor("Helvetica", 300), true, 0, 2);
    ASSERT_TRUE(font.usesSingleGlyphTextures());
    const VLFontLayoutRef layout = font.layoutForString(u"ab");
    ASSERT_EQ(2u, font.textures().size());
    for (const VLFontGlyphRecord& record : layout->glyphLayout()) {
        const VLFontGlyphInfo& info = *record.info;
        // Atlas numbers count from 1, so texture index is one less.
        const std::shared_ptr<VLGLTexture>& texture = font.textures()[record.atlas - 1];
        // Each texture is sized like an atlas slot: the scaled quad rounded up to a multiple of 8,
        // strictly above.
        EXPECT_EQ(std::floor(2 * info.quadWidth / 8 + 1) * 8, texture->width());
        EXPECT_EQ(std::floor(2 * info.quadHeight / 8 + 1) * 8, texture->height());
        EXPECT_FLOAT_EQ(1.0f / float(texture->width()), info.u);
    }
}

TEST_F(VLFontTests, ABitmapTooBigForAnAtlasGetsATextureOfItsOwn) {
    // A 300-wide outline pads each glyph by 302 points: over 1024 pixels at scale 2, in a short font.
    VLFont font(descriptor("Helvetica", 12), false, 300, 2);
    ASSERT_FALSE(font.usesSingleGlyphTextures());
    const VLFontLayoutRef big = font.layoutForString(u"a");
    ASSERT_EQ(1u, font.textures().size());
    const VLFontGlyphInfo& info = *big->glyphLayout()[0].info;
    EXPECT_EQ(std::floor(2 * info.quadWidth / 8 + 1) * 8, font.textures()[0]->width());
    EXPECT_GT(font.textures()[0]->width(), 1024);
    // The UV width of the glyph's own texture is its scaled quad over that texture's width.
    EXPECT_FLOAT_EQ(2 * info.quadWidth / float(font.textures()[0]->width()), info.uvWidth);
}

TEST_F(VLFontTests, ACharacterTheFaceLacksGetsItsInfoUnderTheFallbacksFullName) {
    VLFont font(descriptor("Helvetica", 16), true, 0, 1);
    const VLFontLayoutRef layout = font.layoutForString(u"a\u2603");
    ASSERT_EQ(2, layout->glyphCount());
    const VLFontGlyphRecord& snowman = layout->glyphLayout()[1];
    // Infos are kept under the full name of the face that drew them, so the snowman is found under
    // the fallback face and the letter under the face Helvetica resolves to.
    EXPECT_EQ(snowman.info, font.glyphInfo("DejaVu Sans", snowman.glyph));
    EXPECT_GT(snowman.info->bounds.width(), 0);
    EXPECT_EQ(layout->glyphLayout()[0].info,
              font.glyphInfo("Liberation Sans", layout->glyphLayout()[0].glyph));
}

TEST_F(VLFontTests, WhatCannotBeDrawnDrawsNothing) {
    // A size FreeType cannot take, like a font the catalogue cannot open, lays nothing out.
    const VLFont huge(std::make_shared<const VLFontDescriptor>("Helvetica", 1e30f, false, 400), true, 0, 1);
    EXPECT_FALSE(huge.hasPlatformFont());
    EXPECT_EQ(nullptr, const_cast<VLFont&>(huge).layoutForString(u"a"));
    VLFont missing(std::make_shared<const VLFontDescriptor>("No Such Font", 12, false, 400), true, 0, 1);
    EXPECT_EQ(nullptr, missing.layoutForString(u"a"));

    // An outline wider than any bitmap gets an 8 × 8 blank placement and no extent.
    VLFont wide(descriptor("Helvetica", 12), false, 5000, 1);
    const VLFontLayoutRef layout = wide.layoutForString(u"a");
    ASSERT_TRUE(layout);
    // A glyph too big for any bitmap has zero UVs, and so draws nothing, yet it still opens one
    // texture.
    EXPECT_EQ(0, layout->glyphLayout()[0].info->uvWidth);
    EXPECT_EQ(0, layout->glyphLayout()[0].info->uvHeight);
    EXPECT_EQ(1u, wide.textures().size());

    // Lone surrogates, U+0000 and control characters lay out like any text.
    VLFont font(descriptor("Helvetica", 12), true, 0, 1);
    // The explicit length of 6 keeps the embedded U+0000 inside the string.
    EXPECT_TRUE(font.layoutForString(std::u16string(u"\xD800x\xDC00\0\x01\t", 6)));
}

TEST_F(VLFontTests, AFontLetGoHandsItsAtlasClearedToTheCachesNextFontOnceNothingHoldsIt) {
    // The atlases are made in the canvas's context, which draws them back.
    const std::shared_ptr<VLOffscreenCanvas2DContext> canvas =
        VLOffscreenCanvas2DContext::make(nullptr, kAtlas, kAtlas, {});
    VLFontCache cache;
    // Big glyphs write rows far below the few that small ones do, in an atlas of the size small ones
    // open first.
    VLFontRef big = cache.fontWithDescriptor(descriptor("Helvetica", 40), 2);
    big->layoutForString(u"WM");
    ASSERT_EQ(VLFontAtlasPool::kFirstAtlasSide, big->textures()[0]->width());
    // The raw pointer is kept only to compare identity once the font is gone.
    const VLGLTexture* atlas = big->textures()[0].get();
    // As a context batching quads of it holds it.
    std::shared_ptr<VLGLTexture> held = big->textures()[0];
    big.reset();
    // With the font gone and the cache cleared, the atlas is held only by `held`.
    cache.clear();

    const VLFontRef first = cache.fontWithDescriptor(descriptor("Helvetica", 12), 1);
    first->layoutForString(u"ab");
    EXPECT_NE(atlas, first->textures()[0].get()) << "an atlas someone holds stays as it is";
    held.reset();
    const VLFontRef second = cache.fontWithDescriptor(descriptor("Helvetica", 13), 1);
    second->layoutForString(u"ab");
    // Once nothing else holds the atlas, the cache's next font receives that very texture.
    ASSERT_EQ(atlas, second->textures()[0].get());

    VLFont fresh(descriptor("Helvetica", 13), true, 0, 1);
    fresh.layoutForString(u"ab");
    // A new font with the same glyphs makes the reference atlas, so the reused one must match it
    // texel for texel, with no rows left from the big glyphs.
    const std::vector<uint8_t> expected = alphasOf(*canvas, fresh.textures()[0]);
    const std::vector<uint8_t> reused = alphasOf(*canvas, second->textures()[0]);
    ASSERT_EQ(expected.size(), reused.size());
    // The reference has ink, so the comparison is not between two blank atlases.
    EXPECT_GT(std::count_if(expected.begin(), expected.end(), [](uint8_t alpha) { return alpha != 0; }), 0);
    size_t differing = 0;
    for (size_t index = 0; index < expected.size(); ++index)
        differing += expected[index] != reused[index];
    EXPECT_EQ(0u, differing) << "texels of the reused atlas that a new one would not hold";
}

TEST_F(VLFontTests, GlyphsPastAFontsAtlasLimitDrawNothingUntilItsCacheMakesItAgain) {
    const std::shared_ptr<VLOffscreenCanvas2DContext> canvas =
        VLOffscreenCanvas2DContext::make(nullptr, 300, 250, {});
    canvas->setProgram(canvas->programAlphaTexture());
    // True when any pixel of the canvas has alpha.
    const auto inked = [&] {
        const std::shared_ptr<VLCanvasImageData> data = canvas->imageDataWithSx(0, 0, 300, 250);
        for (size_t index = 3; index < data->pixels().size(); index += 4)
            if (data->pixels()[index] != 0)
                return true;
        return false;
    };
    VLFontCache cache;
    const VLFontDescriptorRef dejaVu = descriptor("DejaVu Sans", 200);
    // 10,000 characters past ASCII at 200 px, some 20 glyphs to an atlas: thousands of distinct glyphs.
    std::u16string text;
    // Consecutive code units from U+00C0 on until 10,000 are collected.
    for (char16_t character = 0xC0; text.size() < 10000; ++character)
        text += character;
    VLFontRef font = cache.fontWithDescriptor(dejaVu, 1);
    const VLFontLayoutRef layout = font->layoutForString(text);
    ASSERT_TRUE(layout);
    EXPECT_TRUE(font->isFull());
    uint64_t bytes = 0;
    for (const std::shared_ptr<VLGLTexture>& texture : font->textures())
        bytes += uint64_t(texture->width()) * uint64_t(texture->height());
    EXPECT_LE(bytes, VLFontGlyphAtlases::kByteLimit);
    // The atlases stop within one atlas of the byte limit, without passing it.
    EXPECT_GT(bytes, VLFontGlyphAtlases::kByteLimit - VLFontAtlasPool::kAtlasBytes);
    const size_t textures = font->textures().size();

    // A glyph it has no room for still measures, but draws nothing and opens no texture.
    const VLFontLayoutRef w = font->layoutForString(u"W");
    EXPECT_GT(w->metrics().width, 0);
    EXPECT_GT(w->metrics().right, 0);
    // The glyph's atlas number lies past the textures that exist, and its UVs are zero.
    EXPECT_GT(w->glyphLayout()[0].atlas, font->textures().size());
    EXPECT_EQ(0, w->glyphLayout()[0].info->uvWidth);
    font->drawString(u"W", *canvas, 50, 200, -1);
    canvas->flushBuffers();
    EXPECT_FALSE(inked());
    // Drawing the glyph neither opens a texture nor leaves ink.
    EXPECT_EQ(textures, font->textures().size());

    // Asked for again, the cache makes the font afresh and the glyph draws.
    const VLFontRef again = cache.fontWithDescriptor(dejaVu, 1);
    // A full font is replaced at the next lookup with a new one that has room.
    EXPECT_NE(font.get(), again.get());
    again->drawString(u"W", *canvas, 50, 200, -1);
    canvas->flushBuffers();
    EXPECT_TRUE(inked());
}

TEST_F(VLFontTests, TheCacheDropsItsFontsAtTheLookupAfterTheirAtlasesPassItsBudget) {
    // A budget of one first atlas, which a second font's first atlas passes.
    VLFontCache cache(
        VLFontAtlasPool::bytesOfTexture(VLFontAtlasPool::kFirstAtlasSide, VLFontAtlasPool::kFirstAtlasSide));
    const VLFontDescriptorRef helvetica = descriptor("Helvetica", 12);
    cache.fontWithDescriptor(helvetica, 1)->layoutForString(u"a");
    EXPECT_EQ(1u, cache.fontWithDescriptor(helvetica, 1)->textures().size())
        << "the same font, within budget";
    cache.fontWithDescriptor(descriptor("Helvetica", 13), 1)->layoutForString(u"a");
    EXPECT_EQ(2u, cache.count());

    const VLFontRef again = cache.fontWithDescriptor(helvetica, 1);
    // The lookup after the budget is passed drops the cached fonts, so only the fresh font
    // remains.
    EXPECT_EQ(1u, cache.count());
    EXPECT_TRUE(again->textures().empty()) << "made afresh";
    const VLFontLayoutRef layout = again->layoutForString(u"a");
    EXPECT_EQ(1, layout->glyphLayout()[0].atlas);
    EXPECT_GT(layout->glyphLayout()[0].info->uvWidth, 0);
    // The fresh font's own atlas is within budget, so the next lookup keeps it.
    EXPECT_EQ(again.get(), cache.fontWithDescriptor(helvetica, 1).get())
        << "the fonts that went count no more";
}

TEST_F(VLFontTests, GlyphsLaidOutAFewAtATimeFillTheAtlasAsOneLayoutOfThemAll) {
    const std::shared_ptr<VLOffscreenCanvas2DContext> canvas =
        VLOffscreenCanvas2DContext::make(nullptr, kAtlas, kAtlas, {});
    // Bitmaps of a few hundred pixels: three or four to a shelf, so the pieces start and end mid-shelf,
    // and later ones open more atlases.
    const std::u16string letters = u"ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    VLFont whole(descriptor("Helvetica", 150), true, 0, 2);
    whole.layoutForString(letters);
    VLFont pieces(descriptor("Helvetica", 150), true, 0, 2);
    size_t start = 0;
    // The piece lengths add up to 26, so every letter is laid out exactly once.
    for (const size_t length : {1, 2, 5, 1, 3, 7, 4, 3}) {
        pieces.layoutForString(letters.substr(start, length));
        start += length;
    }
    ASSERT_EQ(letters.size(), start);
    ASSERT_GE(whole.textures().size(), 2u);
    // Pieces must open as many atlases as the whole, and each must hold the same texels, so
    // packing does not depend on how the glyphs were batched.
    ASSERT_EQ(whole.textures().size(), pieces.textures().size());
    for (size_t index = 0; index < whole.textures().size(); ++index) {
        const std::vector<uint8_t> expected = alphasOf(*canvas, whole.textures()[index]);
        const std::vector<uint8_t> found = alphasOf(*canvas, pieces.textures()[index]);
        EXPECT_GT(std::count_if(expected.begin(), expected.end(), [](uint8_t alpha) { return alpha != 0; }),
                  0);
        EXPECT_TRUE(expected == found) << "atlas " << index;
    }
}
