/*
 * Checks the pixel helpers: premultiplying and un-premultiplying RGBA and luminance-alpha bytes,
 * flipping rows in place, testing for full opacity, and wrapping bytes as an image, including the
 * inputs each one refuses. A last test reads VLGLTextureGetMaxSize in a child process, so no
 * context made current earlier in the run can have set the limit already.
 */
#include "Modules/Canvas/GL/VLGLTextureMaxSize.h"
#include "Modules/Canvas/GL/VLGLTexturePixels.h"
#include "Tests/Support/VLGLTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <numeric>
#include <utility>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

TEST(VLGLTexturePixelsTests, PremultiplyingAndUnPremultiplyingChangeOnlyColourBytes) {
    using Convert = void (*)(const uint8_t*, size_t, GLenum, uint8_t*);
    // Each case converts pixels whose three colour bytes all equal value. Premultiplying rounds
    // up: 3 × 254 / 255 ≈ 2.99 gives 3, and alpha 0 gives 0. Un-premultiplying truncates and caps
    // at 255: 64 × 255 / 128 = 127.5 gives 127, 200 × 255 / 100 = 510 gives 255, and alpha 0
    // leaves the value.
    const struct {
        Convert convert;
        uint8_t value, alpha, result;
    } cases[] = {
        {VLGLTexturePremultiplyPixels, 255, 128, 128},   {VLGLTexturePremultiplyPixels, 1, 1, 1},
        {VLGLTexturePremultiplyPixels, 0, 200, 0},       {VLGLTexturePremultiplyPixels, 100, 0, 0},
        {VLGLTexturePremultiplyPixels, 3, 254, 3},       {VLGLTextureUnPremultiplyPixels, 128, 128, 255},
        {VLGLTextureUnPremultiplyPixels, 77, 0, 77},     {VLGLTextureUnPremultiplyPixels, 64, 128, 127},
        {VLGLTextureUnPremultiplyPixels, 200, 100, 255}, {VLGLTextureUnPremultiplyPixels, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << (c.convert == VLGLTexturePremultiplyPixels ? "premultiply " : "un ") << int(c.value)
                     << ", " << int(c.alpha));
        // Two RGBA pixels into another buffer, then in place.
        const Bytes rgba = {c.value, c.value, c.value, c.alpha, c.value, c.value, c.value, c.alpha};
        // Filled with 9 so that any byte the conversion skips would show.
        Bytes converted(rgba.size(), 9);
        c.convert(rgba.data(), rgba.size(), GL_RGBA, converted.data());
        const Bytes expected = {c.result, c.result, c.result, c.alpha, c.result, c.result, c.result, c.alpha};
        EXPECT_EQ(converted, expected);
        Bytes inPlace = rgba;
        c.convert(inPlace.data(), inPlace.size(), GL_RGBA, inPlace.data());
        EXPECT_EQ(inPlace, expected);

        // Two-byte luminance-alpha pixels convert their first byte by their second.
        Bytes luminanceAlpha = {c.value, c.alpha};
        c.convert(luminanceAlpha.data(), luminanceAlpha.size(), GL_LUMINANCE_ALPHA, luminanceAlpha.data());
        EXPECT_EQ(luminanceAlpha, (Bytes{c.result, c.alpha}));

        // Formats with no alpha, or with no colour, leave the destination equal to the source.
        for (GLenum other : {GLenum(GL_RGB), GLenum(GL_ALPHA), GLenum(GL_LUMINANCE)}) {
            Bytes untouched = rgba;
            c.convert(rgba.data(), rgba.size(), other, untouched.data());
            EXPECT_EQ(untouched, rgba);
        }
        // A null source or destination must return without touching memory; reaching the next case
        // is the check.
        c.convert(nullptr, rgba.size(), GL_RGBA, converted.data());
        c.convert(rgba.data(), rgba.size(), GL_RGBA, nullptr);
    }
}

TEST(VLGLTexturePixelsTests, RunsOfOpaquePixelsConvertLikeAnyOther) {
    // 19 pixels: whole blocks of eight opaque ones, a block with one translucent pixel last, a
    // transparent one first, and a tail that does not fill a block.
    Bytes rgba;
    for (int pixel = 0; pixel < 19; ++pixel) {
        // Pixels 0–7 are opaque, pixel 8 has alpha 0, pixel 15 has alpha 77, and pixels 9–14 and
        // 16–18 are opaque again.
        const bool opaque = pixel < 8 || (pixel > 8 && pixel != 15);
        const auto alpha = uint8_t(pixel == 8 ? 0 : opaque ? 255 : 77);
        rgba.insert(rgba.end(), {uint8_t(pixel * 13), uint8_t(255 - pixel), uint8_t(pixel * 7 + 60), alpha});
    }
    // Reference formulas. Premultiplying is (v × a + 254) / 255, a rounded-up division, so an
    // opaque pixel keeps v. Un-premultiplying keeps v at alpha 0 and otherwise caps v × 255 / a at
    // 255.
    const auto premultiplied = [](unsigned value, unsigned alpha) { return (value * alpha + 254) / 255; };
    const auto unPremultiplied = [](unsigned value, unsigned alpha) {
        return alpha == 0 ? value : std::min(value * 255 / alpha, 255u);
    };
    using Convert = void (*)(const uint8_t*, size_t, GLenum, uint8_t*);
    for (const auto& [convert, formula] :
         {std::pair<Convert, unsigned (*)(unsigned, unsigned)>(VLGLTexturePremultiplyPixels, premultiplied),
          {VLGLTextureUnPremultiplyPixels, unPremultiplied}}) {
        Bytes expected = rgba;
        // Only the three colour bytes of each pixel are recomputed; alpha is expected unchanged.
        for (size_t offset = 0; offset < expected.size(); offset += 4) {
            for (size_t channel = 0; channel < 3; ++channel)
                expected[offset + channel] = uint8_t(formula(rgba[offset + channel], rgba[offset + 3]));
        }
        Bytes converted(rgba.size(), 9);
        convert(rgba.data(), rgba.size(), GL_RGBA, converted.data());
        EXPECT_EQ(converted, expected);
        Bytes inPlace = rgba;
        convert(inPlace.data(), inPlace.size(), GL_RGBA, inPlace.data());
        EXPECT_EQ(inPlace, expected);
    }
}

TEST(VLGLTexturePixelsTests, FlippingSwapsRowsInPlace) {
    Bytes rows = {1, 1, 2, 2, 3, 3};
    // Three rows of two bytes: the second argument is the row length in bytes, the third the row
    // count.
    VLGLTextureFlipPixelsY(rows.data(), 2, 3);
    EXPECT_EQ(rows, (Bytes{3, 3, 2, 2, 1, 1}));

    // Nothing to flip.
    VLGLTextureFlipPixelsY(rows.data(), 6, 1);
    VLGLTextureFlipPixelsY(rows.data(), 0, 3);
    VLGLTextureFlipPixelsY(nullptr, 2, 3);
    EXPECT_EQ(rows, (Bytes{3, 3, 2, 2, 1, 1}));

    // Rows longer than the scratch buffer go through it in pieces.
    Bytes wide(3000 * 2);
    // Byte values count up modulo 256, so the two 3000-byte rows differ and a misplaced piece
    // would show.
    std::iota(wide.begin(), wide.end(), uint8_t(0));
    Bytes expected(wide.begin() + 3000, wide.end());
    expected.insert(expected.end(), wide.begin(), wide.begin() + 3000);
    VLGLTextureFlipPixelsY(wide.data(), 3000, 2);
    EXPECT_EQ(wide, expected);
}

TEST(VLGLTexturePixelsTests, PixelsAreOpaqueOnlyWithAlpha255Throughout) {
    const struct {
        const char* name;
        std::vector<uint8_t> pixels;
        bool opaque;
    } cases[] = {
        {"none", {}, false},
        {"opaque pixels of any colour", {0, 0, 0, 255, 9, 200, 31, 255}, true},
        {"the last pixel translucent", {0, 0, 0, 255, 9, 200, 31, 254}, false},
        {"the first pixel transparent", {0, 0, 0, 0, 255, 255, 255, 255}, false},
        {"a colour byte of 255 beside alpha 254", {255, 255, 255, 254}, false},
    };
    // Every fourth byte must be 255, and an empty span counts as not opaque.
    for (const auto& c : cases)
        EXPECT_EQ(VLGLTexturePixelsAreOpaque(c.pixels), c.opaque) << c.name;
}

TEST(VLGLTexturePixelsTests, ImagesOfPixelsNeedEnoughBytes) {
    const Bytes pixels = {1, 2, 3, 255, 4, 5, 6, 255};
    // Eight bytes are exactly 2 × 1 RGBA pixels. The image holds the same bytes and is marked
    // premultiplied RGBA.
    std::shared_ptr<VLBitmap> image = VLGLTextureGetImageWithPixels(pixels, 2, 1);
    ASSERT_EQ(image->width(), 2u);
    EXPECT_EQ(Bytes(image->bytes(), image->bytes() + image->byteCount()), pixels);
    EXPECT_EQ(image->byteOrder(), VLBitmapByteOrder::RGBA);
    EXPECT_EQ(image->alpha(), VLBitmapAlpha::Premultiplied);
    // Too few bytes (2 × 2 needs 16, and only 8 are given), a zero width or negative sizes each
    // give an empty image rather than null.
    for (const auto& [bytes, width, height] : {std::tuple(Bytes(), 2, 1), std::tuple(pixels, 2, 2),
                                               std::tuple(pixels, 0, 1), std::tuple(pixels, -2, -1)}) {
        image = VLGLTextureGetImageWithPixels(bytes, width, height);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->byteCount(), 0u);
    }
}

// The limit is read from the first context current at a call: a process of its own, in which no
// context was current before.
TEST(VLGLTextureMaxSizeTests, IsTheDefaultUntilAContextAnswers) {
    // The threadsafe style re-runs the test binary for the child, so the statement runs in a fresh
    // process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child exits 0 only if the limit is 16384 before any context and equals
    // GL_MAX_TEXTURE_SIZE once one is current. It must also stay after the context is released,
    // and the driver must report 16384.
    EXPECT_EXIT(
        {
            const bool beforeAny = VLGLTextureGetMaxSize() == 16384;
            std::shared_ptr<VLEGLContext> context = VLEGLContext::create(2);
            VLEGLContext::setCurrentContext(context);
            GLint read = 0;
            glGetIntegerv(GL_MAX_TEXTURE_SIZE, &read);
            const bool fromGL = VLGLTextureGetMaxSize() == read;
            VLEGLContext::setCurrentContext(nullptr);
            const bool kept = VLGLTextureGetMaxSize() == read;
            context.reset();
            std::exit(beforeAny && fromGL && kept && read == 16384 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

} // namespace
