/*
 * Checks the helpers that turn JavaScript arguments into what GL calls take: byte ranges of views
 * and buffers, scalar lists cut by offset and length, capped enum and string lists, 64-bit image
 * byte sizes, copies of image regions under pixel-store settings, and pixel conversion by
 * truncation. Tests that read script values run inside onJSThread on the shared context fixture.
 * The size, region and conversion tests call their helpers directly, with no context.
 */
#include "Modules/WebGL/Context/VLWebGL2Arguments.h"
#include "Modules/WebGL/Context/VLWebGL2ImageConverter.h"
#include "Modules/WebGL/Context/VLWebGLPixelStore.h"
#include "Tests/Modules/WebGL/VLWebGLContextTest.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

using testing::ElementsAre;

class VLWebGL2ArgumentTest : public VLWebGLContextTest {};

// Ranges in elements of views and buffers; 2^30 elements of 4 bytes and 2^32 bytes wrap to 0 in 32 bits,
// which would pass the checks and point GL past the view.
TEST_F(VLWebGL2ArgumentTest, ViewRangesCountInElementsAndRefuseWhatLiesPastTheEnd) {
    // Offset and length count elements of a view and bytes of an ArrayBuffer, and length 0 takes
    // the rest. For Float32Array(4), offset 1 with length 2 starts at byte 4 and covers 8 bytes.
    // Offset 4 is an empty range at byte 16. Offset 2 with length 3 ends at element 5, which is
    // past the end.
    struct Row {
        const char* value;
        uint64_t offset;
        uint64_t length;
        std::optional<uint64_t> start; // byte offset of the answer into the view, or none
        uint64_t bytes;
    };
    // 2^61 elements of 8 bytes are 2^64, which wraps to 0 even in 64 bits. Numbers, null and a
    // plain object with a length are not views and are refused.
    const std::vector<Row> rows = {
        {"new Float32Array(4)", 2, 0, 8, 8},
        {"new Float32Array(4)", 1, 2, 4, 8},
        {"new Float32Array(4)", 4, 0, 16, 0},
        {"new Float32Array(4)", 5, 0, std::nullopt, 0},
        {"new Float32Array(4)", 2, 3, std::nullopt, 0},
        {"new ArrayBuffer(10)", 3, 0, 3, 7},
        {"new Uint16Array(new ArrayBuffer(64), 2, 4)", 1, 2, 2, 4},
        {"new Float32Array(new ArrayBuffer(64), 0, 4)", 1ull << 30, 0, std::nullopt, 0},
        {"new Float32Array(new ArrayBuffer(64), 0, 4)", 0, (1ull << 30) + 1, std::nullopt, 0},
        {"new Uint8Array(new ArrayBuffer(64), 0, 4)", 1ull << 32, 1, std::nullopt, 0},
        {"new Float64Array(2)", 1ull << 61, 0, std::nullopt, 0},
        {"5", 0, 0, std::nullopt, 0},
        {"null", 0, 0, std::nullopt, 0},
        {"({length: 4})", 0, 0, std::nullopt, 0},
    };
    onJSThread([&] {
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(row.value) + " " + std::to_string(row.offset));
            JSValueRef value = evaluate(row.value);
            // 99 is never a right answer, so a row that expects 0 bytes shows the function wrote
            // it.
            uint64_t bytes = 99;
            void* pointer = VLWebGLGetArrayBufferViewRange(ctx(), value, row.offset, row.length, &bytes);
            if (!row.start) {
                EXPECT_EQ(pointer, nullptr);
                continue;
            }
            size_t length = 0;
            // The expected start is measured from the view's own first byte. So for the
            // Uint16Array that begins 2 bytes into its buffer, offset 1 is 2 bytes past that
            // point.
            auto* base = static_cast<uint8_t*>(VLJSValueGetTypedArrayPtr(ctx(), value, &length));
            EXPECT_EQ(pointer, base + *row.start);
            EXPECT_EQ(bytes, row.bytes);
        }
        // An empty view has no storage, yet a range of nothing.
        uint64_t bytes = 1;
        EXPECT_NE(VLWebGLGetArrayBufferViewRange(ctx(), evaluate("new Uint8Array(0)"), 0, 0, &bytes),
                  nullptr);
        EXPECT_EQ(bytes, 0u);
    });
}

TEST_F(VLWebGL2ArgumentTest, ScalarListsTakeTheirKindInPlaceAndConvertAnythingElse) {
    onJSThread([&] {
        const auto read = [&](const char* script, VLWebGLScalarKind kind, uint64_t offset, uint64_t length,
                              std::vector<uint32_t>* storage) -> std::optional<std::vector<uint32_t>> {
            // count starts at 7, so a refusal must reset it to 0. On success, count values are
            // copied out of whatever the call returned, whether in place or from storage.
            uint64_t count = 7;
            const auto* values = static_cast<const uint32_t*>(
                VLWebGLGetScalarArray(ctx(), evaluate(script), kind, offset, length, &count, storage));
            if (!values) {
                EXPECT_EQ(count, 0u);
                return std::nullopt;
            }
            return std::vector<uint32_t>(values, values + count);
        };
        std::vector<uint32_t> storage;
        // Float lists come back through the same uint32_t view, so their words are reinterpreted 4
        // bytes at a time.
        const auto asFloats = [](const std::vector<uint32_t>& bits) {
            std::vector<float> floats(bits.size());
            std::memcpy(floats.data(), bits.data(), bits.size() * 4);
            return floats;
        };
        evaluate("globalThis.floats = new Float32Array([1, 2, 3, 4])");
        EXPECT_THAT(asFloats(*read("floats", VLWebGLScalarKind::Float, 1, 2, &storage)),
                    ElementsAre(2.0f, 3.0f));
        EXPECT_TRUE(storage.empty()) << "a Float32Array is read in place";
        // Offset 4 of 4 is an empty list but still a result. Offset 5 and 3 + 2 are refused, and
        // so are both 2^32 cases: 1 + (2^32 − 1) is 2^32, which wraps to 0 in 32 bits.
        EXPECT_THAT(*read("floats", VLWebGLScalarKind::Float, 4, 0, &storage), ElementsAre());
        EXPECT_EQ(read("floats", VLWebGLScalarKind::Float, 5, 0, &storage), std::nullopt);
        EXPECT_EQ(read("floats", VLWebGLScalarKind::Float, 3, 2, &storage), std::nullopt);
        EXPECT_EQ(read("floats", VLWebGLScalarKind::Float, 1ull << 32, 0, &storage), std::nullopt);
        EXPECT_EQ(read("floats", VLWebGLScalarKind::Float, 1, (1ull << 32) - 1, &storage), std::nullopt);
        // Plain arrays convert each element: 1.5 and −2.7 truncate toward zero, 'x' gives 0 and
        // true gives 1.
        EXPECT_THAT(*read("[1.5, -2.7, 'x', true]", VLWebGLScalarKind::Int, 0, 0, &storage),
                    ElementsAre(1u, uint32_t(-2), 0u, 1u));
        // Unsigned values wrap modulo 2^32: −1 becomes 4294967295, and 2^32 + 5 becomes 5.
        EXPECT_THAT(*read("[-1, 4294967296 + 5]", VLWebGLScalarKind::Uint, 0, 0, &storage),
                    ElementsAre(4294967295u, 5u));
        // Another kind of typed array is read by index.
        EXPECT_THAT(asFloats(*read("new Int32Array([7, -8])", VLWebGLScalarKind::Float, 1, 0, &storage)),
                    ElementsAre(-8.0f));
        EXPECT_EQ(read("null", VLWebGLScalarKind::Float, 0, 0, &storage), std::nullopt);
        EXPECT_EQ(read("3", VLWebGLScalarKind::Int, 0, 0, &storage), std::nullopt);
    });
}

// An array-like of length 1e6 is cut to each maximum. Enums truncate 3.9 to 3, wrap −1, and turn a
// non-number into 0. Strings turn every non-string into an empty string. A number or a negative
// length gives an empty list.
TEST_F(VLWebGL2ArgumentTest, EnumAndStringListsAreCutToTheirMaximum) {
    onJSThread([&] {
        EXPECT_EQ(VLWebGLGetEnumArray(ctx(), evaluate("({length: 1e6})")).size(), kVLWebGLEnumArrayMaximum);
        EXPECT_EQ(VLWebGLGetStringArray(ctx(), evaluate("({length: 1e6})")).size(),
                  kVLWebGLStringArrayMaximum);
        EXPECT_THAT(VLWebGLGetEnumArray(ctx(), evaluate("[0x1800, 3.9, -1, 'x']")),
                    ElementsAre(0x1800u, 3u, 0xFFFFFFFFu, 0u));
        EXPECT_TRUE(VLWebGLGetEnumArray(ctx(), evaluate("5")).empty());
        EXPECT_THAT(VLWebGLGetStringArray(ctx(), evaluate("['a', 5, null, 'é']")),
                    ElementsAre("a", "", "", "é"));
        EXPECT_TRUE(VLWebGLGetStringArray(ctx(), evaluate("({length: -3})")).empty());
    });
}

TEST(VLWebGL2PixelStore, ImageByteSizesCountRowsImagesAndSkipsIn64Bits) {
    // store holds alignment, row length, image height, skip pixels, skip rows and skip images, in
    // that order, as the numbers below show. Take 3×2 pixels of 4 bytes. Alignment 8 pads each
    // 12-byte row to 16 except the last, so 16 + 12 = 28. Row length 5 makes 20-byte rows, so 20 +
    // 12 = 32. One skipped pixel and one skipped row add 4 + 12 to 24, giving 40.
    struct Row {
        int64_t width, height, depth;
        uint32_t bytesPerPixel;
        VLWebGLPixelStore store;
        std::optional<uint64_t> bytes;
    };
    // With image height 4, two layers sit 48 bytes apart, so 48 + 24 = 72. One skipped 24-byte
    // image before two layers also gives 72. A zero width or zero depth needs no bytes.
    const std::vector<Row> rows = {
        {3, 2, 1, 4, {4, 0, 0, 0, 0, 0}, 24},
        {3, 2, 1, 4, {8, 0, 0, 0, 0, 0}, 28},
        {3, 2, 1, 4, {1, 5, 0, 0, 0, 0}, 32},
        {3, 2, 1, 4, {4, 0, 0, 1, 1, 0}, 40},
        {3, 2, 2, 4, {4, 0, 4, 0, 0, 0}, 72},
        {3, 2, 2, 4, {4, 0, 0, 0, 0, 1}, 72},
        {0, 2, 1, 4, {4, 0, 0, 0, 0, 0}, 0},
        {3, 2, 0, 4, {4, 0, 0, 0, 0, 0}, 0},
        // 2^32 and more, which 32 bits would wrap.
        {65536, 65536, 1, 4, {4, 0, 0, 0, 0, 0}, 17179869184ull},
        {1, 65537, 65536, 1, {1, 0, 0, 0, 0, 0}, 4295032832ull},
        {2147483647, 2147483647, 2147483647, 16, {8, 0, 0, 0, 0, 0}, std::nullopt},
    };
    // 65536 × 65536 × 4 is 2^34 and 65537 × 65536 is 4295032832, both past 32 bits. The last row,
    // 2147483647 cubed times 16, is far above 2^64, so it must come back as nullopt rather than
    // wrapped.
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.width << "x" << row.height << "x" << row.depth);
        uint64_t stride = 0;
        EXPECT_EQ(
            VLWebGLGetImageByteSize(row.width, row.height, row.depth, row.bytesPerPixel, row.store, &stride),
            row.bytes);
    }
}

// A 4 × 8 picture whose pixels hold their row in the red byte and their column in green.
std::vector<uint8_t> webGL2NumberedPicture(int32_t width, int32_t height) {
    // Pixels are appended row by row, 4 bytes each, so a pixel starts at byte (row × width +
    // column) × 4.
    std::vector<uint8_t> rgba;
    for (int32_t row = 0; row < height; ++row)
        for (int32_t column = 0; column < width; ++column)
            rgba.insert(rgba.end(), {uint8_t(row), uint8_t(column), 0, 255});
    return rgba;
}

TEST(VLWebGL2PixelStore, ImageRegionsCutLayersAndSkipsOutOfThePicture) {
    const std::vector<uint8_t> picture = webGL2NumberedPicture(4, 8);
    // Two 4 × 4 layers: rows 0 to 3, then 4 to 7.
    std::vector<uint8_t> layers = VLWebGLCopyImageRegion(picture, 4, 8, 4, 4, 2, {});
    ASSERT_EQ(layers.size(), 4u * 4 * 2 * 4);
    // With an empty store, layers are one region height (4 rows) apart. The last pixel of layer 1,
    // at byte 124, holds row 7.
    EXPECT_EQ(layers[0], 0);
    EXPECT_EQ(layers[4 * 4 * 4], 4) << "layer 1 starts at row 4";
    EXPECT_EQ(layers[4 * 4 * 4 * 2 - 4], 7);
    // Skips move the window; what lies past the picture stays zero.
    std::vector<uint8_t> skipped = VLWebGLCopyImageRegion(picture, 4, 8, 4, 2, 0, {4, 0, 0, 2, 7, 0});
    // Skip pixels 2 and skip rows 7 start the window at row 7, column 2. Columns 4 and 5 lie past
    // the 4-column picture and read back as zeros.
    EXPECT_THAT(std::vector<uint8_t>(skipped.begin(), skipped.begin() + 8),
                ElementsAre(7, 2, 0, 255, 7, 3, 0, 255));
    EXPECT_THAT(std::vector<uint8_t>(skipped.begin() + 8, skipped.begin() + 16),
                ElementsAre(0, 0, 0, 0, 0, 0, 0, 0));
    EXPECT_EQ(skipped[16], 0) << "row 8 is past the picture";
    // An image height spaces the layers; skip images starts later.
    std::vector<uint8_t> spaced = VLWebGLCopyImageRegion(picture, 4, 8, 1, 1, 2, {4, 0, 3, 0, 0, 1});
    // Image height 3 and one skipped image put layer 0 at row 3 and layer 1 at row 6.
    EXPECT_THAT(spaced, ElementsAre(3, 0, 0, 255, 6, 0, 0, 255));
    // Skip pixels 4 starts just past the last column, so the single pixel is all zero. A depth of
    // 0 still yields that pixel here.
    EXPECT_THAT(VLWebGLCopyImageRegion(picture, 4, 8, 1, 1, 0, {4, 0, 0, 4, 0, 0}), ElementsAre(0, 0, 0, 0));
}

// Truncation where rounding would answer one more: 31 → 4-bit 1 (2 rounded), 15 → 5-bit 1 (2 rounded),
// 77 / 255 → half float 0x34D4 (0x34D5 rounded).
TEST(VLWebGL2ImageConversion, ImagePixelsConvertByTruncation) {
    // shorts are the expected 16-bit words in host order. Packed types drop low bits: 255, 0, 16,
    // 240 gives nibbles F, 0, 1, F. 15 gives 1 in each 5-bit field and 127 gives 0 alpha, so the
    // word is 0x0842. Half floats take the byte over 255, with 255 as 0x3C00.
    struct Row {
        std::vector<uint8_t> rgba;
        GLenum format;
        GLenum type;
        std::vector<uint16_t> shorts;
    };
    const std::vector<Row> rows = {
        {{31, 31, 31, 31}, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, {0x1111}},
        {{255, 0, 16, 240}, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, {0xF01F}},
        {{15, 15, 15, 127}, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, {0x0842}},
        {{255, 255, 255, 128}, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, {0xFFFF}},
        {{255, 3, 7, 9}, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, {0xF800}},
        {{7, 255, 255, 0}, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, {0x07FF}},
        {{77, 255, 0, 1}, GL_RGBA, GL_HALF_FLOAT, {0x34D4, 0x3C00, 0x0000, 0x1C04}},
        {{77, 1, 2, 255}, GL_LUMINANCE_ALPHA, 0x8D61, {0x34D4, 0x3C00}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << std::hex << row.format << " " << row.type);
        std::optional<std::vector<uint8_t>> converted =
            VLWebGL2ImageConverter::convert(row.rgba, row.format, row.type);
        ASSERT_TRUE(converted);
        std::vector<uint16_t> shorts(converted->size() / 2);
        std::memcpy(shorts.data(), converted->data(), shorts.size() * 2);
        EXPECT_EQ(shorts, row.shorts);
    }
    // Float output takes each byte over 255, so 255 is exactly 1.0. GL_ALPHA with bytes keeps only
    // the fourth byte.
    std::optional<std::vector<uint8_t>> floats =
        VLWebGL2ImageConverter::convert(std::vector<uint8_t>{255, 51, 0, 9}, GL_RG, GL_FLOAT);
    ASSERT_TRUE(floats && floats->size() == 8);
    float values[2];
    std::memcpy(values, floats->data(), 8);
    EXPECT_EQ(values[0], 1.0f);
    EXPECT_EQ(values[1], 51.0f / 255.0f);
    EXPECT_THAT(
        *VLWebGL2ImageConverter::convert(std::vector<uint8_t>{1, 2, 3, 4}, GL_ALPHA, GL_UNSIGNED_BYTE),
        ElementsAre(4));
    // Pairs that do not convert.
    EXPECT_FALSE(
        VLWebGL2ImageConverter::convert(std::vector<uint8_t>{1, 2, 3, 4}, GL_RGBA, GL_UNSIGNED_SHORT_5_6_5));
    // Formats and types that don't pair give no result at all.
    EXPECT_FALSE(
        VLWebGL2ImageConverter::convert(std::vector<uint8_t>{1, 2, 3, 4}, GL_RGB, GL_UNSIGNED_SHORT_4_4_4_4));
    EXPECT_FALSE(
        VLWebGL2ImageConverter::convert(std::vector<uint8_t>{1, 2, 3, 4}, GL_DEPTH_COMPONENT, GL_FLOAT));
    EXPECT_FALSE(VLWebGL2ImageConverter::convert(std::vector<uint8_t>{1, 2, 3, 4}, GL_RGBA, GL_UNSIGNED_INT));
}

} // namespace
