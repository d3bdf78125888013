/*
 * Checks the bitmap crop, resize, flip and decode functions by their outcomes. Helpers build RGBA
 * bitmaps one pixel at a time from a colour function and read single pixels back. They also fill
 * in crop or resize requests, and `process` runs a request on a source's pixels. Each test then
 * checks the outcome's bitmap, or its error string, exactly as given. The decode test uses image
 * fixtures: one with an EXIF orientation, and some that are broken or not pictures at all.
 */
#include "Modules/Canvas/Bitmap/VLBitmapDecode.h"
#include "Modules/Canvas/Bitmap/VLBitmapProcess.h"
#include "Tests/Platform/Image/VLImageTestFixtures.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Pixel = std::array<uint8_t, 4>;

// Pixels are four bytes in red, green, blue, alpha order, the order bitmapOf writes them in and
// pixelAt reads them in.
constexpr Pixel kBitmapRed = {255, 0, 0, 255};
constexpr Pixel kBitmapBlue = {0, 0, 255, 255};
constexpr Pixel kBitmapClear = {0, 0, 0, 0};
// Compared with EXPECT_EQ, so the refusal text must match to the character.
constexpr const char* kBitmapTooLarge = "InvalidStateError: the bitmap is too large";

// A bitmap whose pixel (x, y) is colour(x, y).
template <typename Colour>
std::shared_ptr<VLBitmap> bitmapOf(uint32_t width, uint32_t height, Colour colour) {
    // Each row is found through mutableRow rather than from width × 4, so the fill does not depend
    // on the bitmap's row stride; x * 4 is pixel x's byte offset within its row.
    std::shared_ptr<VLBitmap> bitmap = VLBitmap::make(width, height);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            const Pixel pixel = colour(x, y);
            std::memcpy(bitmap->mutableRow(y) + x * 4, pixel.data(), 4);
        }
    }
    return bitmap;
}

// Copies pixel (x, y) out of its row with no bounds check, so callers must keep x and y inside the
// bitmap.
Pixel pixelAt(const VLBitmap& bitmap, uint32_t x, uint32_t y) {
    Pixel pixel;
    std::memcpy(pixel.data(), bitmap.row(y) + x * 4, 4);
    return pixel;
}

// sx and sy may be negative or lie far past the source; the crop test uses both.
VLBitmapRequest cropRequest(int32_t sx, int32_t sy, int32_t sw, int32_t sh) {
    VLBitmapRequest request;
    request.crop = true;
    request.sx = sx;
    request.sy = sy;
    request.sw = sw;
    request.sh = sh;
    return request;
}

// A side of 0 is left to be derived from the other side. pixelated asks for pixels to be copied
// instead of smoothed.
VLBitmapRequest resizeRequest(int32_t width, int32_t height, bool pixelated = false) {
    VLBitmapRequest request;
    request.resizeWidth = width;
    request.resizeHeight = height;
    request.pixelated = pixelated;
    return request;
}

// The null second argument means the caller keeps its bitmap, so the result must be a new one; the
// last process test passes the bitmap itself to see it come back.
VLBitmapOutcome process(const std::shared_ptr<VLBitmap>& source, const VLBitmapRequest& request) {
    return VLBitmapProcess(source->pixels(), nullptr, request);
}

} // namespace

// A 5 × 5 red source cropped at (-10, -10) with size 20 × 20 lands at (10, 10) to (14, 14). (9,
// 9), (15, 14), (14, 15) and (0, 19) lie just outside it and must stay clear.
TEST(VLBitmapProcessTests, CropsKeepTheSourceAtItsPlaceAndLeaveTheRestTransparent) {
    const auto source = bitmapOf(5, 5, [](uint32_t, uint32_t) { return kBitmapRed; });
    const VLBitmapOutcome outcome = process(source, cropRequest(-10, -10, 20, 20));
    ASSERT_TRUE(outcome.bitmap) << outcome.error;
    EXPECT_EQ(outcome.bitmap->width(), 20u);
    EXPECT_EQ(outcome.bitmap->height(), 20u);
    for (const auto& [x, y, expected] :
         std::vector<std::tuple<uint32_t, uint32_t, Pixel>>{{9, 9, kBitmapClear},
                                                            {10, 10, kBitmapRed},
                                                            {14, 14, kBitmapRed},
                                                            {15, 14, kBitmapClear},
                                                            {14, 15, kBitmapClear},
                                                            {0, 19, kBitmapClear}})
        EXPECT_EQ(pixelAt(*outcome.bitmap, x, y), expected) << x << "," << y;

    // Far outside, with values whose sums pass 32 bits: all transparent.
    const VLBitmapOutcome outside = process(source, cropRequest(1073741824, -1073741824, 3, 2));
    // The crop still yields a 3 × 2 bitmap even though nothing of the source falls in it; (2, 1)
    // is its last pixel.
    ASSERT_TRUE(outside.bitmap);
    EXPECT_EQ(pixelAt(*outside.bitmap, 2, 1), kBitmapClear);
}

// From 200 × 50 at width 100, the height is 50 × 100 / 200 = 25. From 3 × 1 at width 2, it is 2/3,
// rounded up to 1. From 4 × 2 at height 3, the width is 6. When both sides are given they are used
// as given, so a square becomes 5 × 1.
TEST(VLBitmapProcessTests, ResizeTargetsFollowTheGivenSideRoundedUp) {
    struct Case {
        uint32_t width, height;
        int32_t resizeWidth, resizeHeight;
        uint32_t expectedWidth, expectedHeight;
    };
    for (const Case& c : std::vector<Case>{{200, 50, 100, 0, 100, 25},
                                           {3, 1, 2, 0, 2, 1},
                                           {4, 2, 0, 3, 6, 3},
                                           {7, 5, 7, 5, 7, 5},
                                           {2, 2, 5, 1, 5, 1}}) {
        const auto source = bitmapOf(c.width, c.height, [](uint32_t, uint32_t) { return kBitmapBlue; });
        const VLBitmapOutcome outcome = process(source, resizeRequest(c.resizeWidth, c.resizeHeight));
        ASSERT_TRUE(outcome.bitmap) << outcome.error;
        EXPECT_EQ(outcome.bitmap->width(), c.expectedWidth) << c.width << "x" << c.height;
        EXPECT_EQ(outcome.bitmap->height(), c.expectedHeight) << c.width << "x" << c.height;
    }
}

// 16385 is one past the longest side allowed, and 16384 passes below. 8193 × 8193 keeps each side
// under that but exceeds 8192 × 8192 = 2^26 pixels. A crop of zero width fails with a RangeError
// rather than the size error.
TEST(VLBitmapProcessTests, SizesBeyondTheLimitsAreRefused) {
    const auto dot = bitmapOf(1, 1, [](uint32_t, uint32_t) { return kBitmapRed; });
    struct Case {
        VLBitmapRequest request;
        const char* error;
    };
    for (const Case& c : std::vector<Case>{
             {resizeRequest(16385, 1), kBitmapTooLarge},
             {resizeRequest(8193, 8193), kBitmapTooLarge},
             // The height follows the width: 2^30 rows.
             {resizeRequest(0, 1073741824), kBitmapTooLarge},
             {cropRequest(0, 0, 16385, 1), kBitmapTooLarge},
             {cropRequest(0, 0, 8193, 8193), kBitmapTooLarge},
             {cropRequest(0, 0, 0, 5), "RangeError: the width and height of the rectangle must not be 0"},
         }) {
        const VLBitmapOutcome outcome = process(dot, c.request);
        // A refusal must give no bitmap as well as the error text.
        EXPECT_FALSE(outcome.bitmap);
        EXPECT_EQ(outcome.error, c.error);
    }
    // The longest side allowed.
    const VLBitmapOutcome longest = process(dot, resizeRequest(16384, 1, true));
    // Pixelated, the single red pixel must be copied out to the last column, 16383.
    ASSERT_TRUE(longest.bitmap) << longest.error;
    EXPECT_EQ(pixelAt(*longest.bitmap, 16383, 0), kBitmapRed);
}

TEST(VLBitmapProcessTests, PixelatedDoublingCopiesPixelsAndSmoothScalingKeepsAFlatColourFlat) {
    const auto pair = bitmapOf(2, 1, [](uint32_t x, uint32_t) { return x ? kBitmapBlue : kBitmapRed; });
    // Doubling 2 × 1 to 4 × 2 copies each pixel into a 2 × 2 block: columns 0–1 red and 2–3 blue
    // in both rows.
    const VLBitmapOutcome doubled = process(pair, resizeRequest(4, 2, true));
    ASSERT_TRUE(doubled.bitmap);
    for (uint32_t y = 0; y < 2; ++y) {
        for (uint32_t x = 0; x < 4; ++x)
            EXPECT_EQ(pixelAt(*doubled.bitmap, x, y), x < 2 ? kBitmapRed : kBitmapBlue) << x << "," << y;
    }

    // Out to the corners, enlarging and shrinking.
    const Pixel flat = {0, 128, 255, 255};
    const auto source = bitmapOf(6, 4, [&](uint32_t, uint32_t) { return flat; });
    for (const auto& [width, height] : std::vector<std::pair<int32_t, int32_t>>{{17, 13}, {2, 1}, {5, 3}}) {
        // Corners and the centre are checked for each size, enlarged and shrunk, with exact
        // equality: a smoothing filter reaches past the source at the corners, yet a flat colour
        // must come out unchanged there.
        const VLBitmapOutcome outcome = process(source, resizeRequest(width, height));
        ASSERT_TRUE(outcome.bitmap);
        for (const auto& [x, y] : {std::pair<int32_t, int32_t>{0, 0},
                                   {width - 1, 0},
                                   {0, height - 1},
                                   {width - 1, height - 1},
                                   {width / 2, height / 2}})
            EXPECT_EQ(pixelAt(*outcome.bitmap, uint32_t(x), uint32_t(y)), flat) << width << "x" << height;
    }

    // Shrinking averages: red and blue columns halve into purple.
    const auto stripes =
        bitmapOf(8, 2, [](uint32_t x, uint32_t) { return x % 2 ? kBitmapBlue : kBitmapRed; });
    // Eight alternating columns shrunk to four give each output pixel one red and one blue column.
    // Pixel 1 should be about (128, _, 128), within 8 levels.
    const VLBitmapOutcome halved = process(stripes, resizeRequest(4, 1));
    ASSERT_TRUE(halved.bitmap);
    const Pixel purple = pixelAt(*halved.bitmap, 1, 0);
    EXPECT_NEAR(purple[0], 128, 8);
    EXPECT_NEAR(purple[2], 128, 8);
}

TEST(VLBitmapProcessTests, FlipYAfterCropAndResultsAreBuffersOfTheirOwn) {
    const auto column =
        bitmapOf(1, 3, [](uint32_t, uint32_t y) { return y == 0 ? kBitmapRed : kBitmapBlue; });
    // The crop starts one row above the source, so its rows are clear, red, blue. Flipped
    // afterwards they read blue, red, clear, as checked. A flip before the crop would give clear,
    // blue, blue.
    VLBitmapRequest request = cropRequest(0, -1, 1, 3);
    request.flipY = true;
    const VLBitmapOutcome flipped = process(column, request);
    ASSERT_TRUE(flipped.bitmap);
    EXPECT_EQ(pixelAt(*flipped.bitmap, 0, 0), kBitmapBlue);
    EXPECT_EQ(pixelAt(*flipped.bitmap, 0, 1), kBitmapRed);
    EXPECT_EQ(pixelAt(*flipped.bitmap, 0, 2), kBitmapClear);

    // Nothing asked: the caller's pixels are copied, unless it gives its bitmap up.
    const VLBitmapOutcome copy = process(column, {});
    ASSERT_TRUE(copy.bitmap);
    // A pointer compare: the result must be a different bitmap object, yet byte for byte equal to
    // the source.
    EXPECT_NE(copy.bitmap, column);
    EXPECT_EQ(std::memcmp(copy.bitmap->bytes(), column->bytes(), column->byteCount()), 0);
    // Given the source as its second argument, an empty request hands back that same shared
    // object.
    EXPECT_EQ(VLBitmapProcess(column->pixels(), column, {}).bitmap, column);
}

TEST(VLBitmapProcessTests, DecodingTurnsPicturesUprightAndRefusesWhatIsNoPicture) {
    const std::vector<uint8_t> wide = VLImageFixture("wide.jpg");
    VLBitmapRequest flip;
    flip.flipY = true;
    // EXIF orientation 6 marks a stored picture that is shown turned 90° clockwise. The decoder
    // must apply it, so the result is 32 wide and 48 high.
    const VLBitmapOutcome upright = VLBitmapDecode(VLJPEGWithExif(wide, VLExifWithOrientation(6)), {});
    const VLBitmapOutcome flipped = VLBitmapDecode(VLJPEGWithExif(wide, VLExifWithOrientation(6)), flip);
    ASSERT_TRUE(upright.bitmap) << upright.error;
    ASSERT_TRUE(flipped.bitmap) << flipped.error;
    EXPECT_EQ(upright.bitmap->width(), 32u);
    EXPECT_EQ(upright.bitmap->height(), 48u);
    // Stored red, green / blue, white; shown turned a quarter clockwise.
    const Pixel kBitmapGreen = {0, 255, 0, 255}, kBitmapWhite = {255, 255, 255, 255};
    // Turning the stored quadrants a quarter clockwise puts blue top left, red top right, white
    // bottom left and green bottom right.
    const Pixel expected[] = {kBitmapBlue, kBitmapRed, kBitmapWhite, kBitmapGreen};
    // The centres of the four quadrants of the 32 × 48 upright picture.
    const uint32_t points[][2] = {{8, 12}, {24, 12}, {8, 36}, {24, 36}};
    for (size_t i = 0; i < 4; ++i) {
        const Pixel found = pixelAt(*upright.bitmap, points[i][0], points[i][1]);
        // flipY applies after the orientation: row y of the upright picture is row 47 - y of the
        // flipped one, and must match it exactly.
        const Pixel mirrored = pixelAt(*flipped.bitmap, points[i][0], 47 - points[i][1]);
        for (size_t c = 0; c < 4; ++c) {
            // JPEG compression shifts colours, hence 16 levels of slack against the named colours.
            EXPECT_NEAR(found[c], expected[i][c], 16) << i;
            EXPECT_EQ(mirrored[c], found[c]) << i;
        }
    }

    const std::vector<uint8_t> png = VLImageFixture("alpha.png");
    const std::vector<uint8_t> jpeg = VLImageFixture("baseline.jpg");
    // Truncated data, text and no bytes at all must each give this exact text.
    const std::string notAnImage = "InvalidStateError: the data isn't an image this Mac can decode";
    for (const auto& [label, bytes, error] :
         std::vector<std::tuple<const char*, std::vector<uint8_t>, std::string>>{
             {"half a PNG", std::vector<uint8_t>(png.begin(), png.begin() + png.size() / 2), notAnImage},
             {"half a JPEG", std::vector<uint8_t>(jpeg.begin(), jpeg.begin() + jpeg.size() / 2), notAnImage},
             {"text", std::vector<uint8_t>{'h', 'e', 'l', 'l', 'o'}, notAnImage},
             {"nothing", {}, notAnImage},
             // A hundred bytes announcing 20000 by 10: refused from the header.
             {"bomb", VLImageFixture("../canvas/imagebitmap/bomb.png"),
              "InvalidStateError: the image is too large"},
         }) {
        // Decoded with an empty request; each case must fail with no bitmap.
        const VLBitmapOutcome outcome = VLBitmapDecode(bytes, {});
        EXPECT_FALSE(outcome.bitmap) << label;
        EXPECT_EQ(outcome.error, error) << label;
    }
}
