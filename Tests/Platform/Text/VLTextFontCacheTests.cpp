/*
 * Tests VLTextFontCache, a cache owned by each thread that hands out shared fonts keyed by face,
 * size and style. It checks reuse of the same font object, separate entries for each differing
 * key, and that refused sizes are not stored. It also checks separation across threads,
 * least-recently-used eviction at kLimit, and clear().
 */
#include "Platform/Text/VLTextFontCache.h"

#include "Tests/Support/VLTestFonts.h"

#include <gtest/gtest.h>

#include <thread>

TEST(VLTextFontCacheTests, AFontAskedForAgainOnItsThreadIsTheOneOpenAndOnlyThere) {
    VLTextFontCache& cache = VLTextFontCache::current();
    // Cleared first so that fonts kept by earlier tests on this thread do not affect the count.
    cache.clear();
    const VLPlatformFontDescriptorRef face =
        VLPlatformFontDescriptor::createWithFile(VLTestDejaVuSansPath, 0);
    const std::shared_ptr<VLTextFont> font = cache.font(face, 16);
    ASSERT_TRUE(font);
    EXPECT_EQ(font, cache.font(face, 16));
    EXPECT_NE(font, cache.font(face, 17));
    EXPECT_NE(font, cache.font(face, 16, {.weight = std::nullopt, .skewed = true}));
    EXPECT_NE(font, cache.font(face, 16, {.weight = 700, .skewed = false}));
    EXPECT_FALSE(cache.font(face, -1)) << "what create() refuses is not kept";
    // Sizes 16 and 17 plus the skewed and the weight-700 variants; the refused size −1 adds
    // nothing.
    EXPECT_EQ(4u, cache.count());

    std::shared_ptr<VLTextFont> elsewhere;
    std::thread([&] { elsewhere = VLTextFontCache::current().font(face, 16); }).join();
    ASSERT_TRUE(elsewhere);
    EXPECT_NE(font, elsewhere) << "a face serves one thread";

    // The least recently asked for goes first; fonts still held stay usable.
    for (int size = 20; cache.count() < VLTextFontCache::kLimit; ++size)
        cache.font(face, size);
    // Asking for 16 again makes it the most recent, so the font added next evicts a different
    // entry.
    EXPECT_EQ(font, cache.font(face, 16));
    cache.font(face, 100);
    EXPECT_EQ(font, cache.font(face, 16));
    EXPECT_EQ(VLTextFontCache::kLimit, cache.count());
    cache.clear();
    EXPECT_NE(font, cache.font(face, 16));
    // The shared_ptr still held keeps the font alive and usable after clear().
    EXPECT_GT(font->ascent(), 0);
}
