/*
 * Converts texture pixels between straight and premultiplied alpha through two lookup tables of 64
 * KiB each, checks opacity, flips rows and copies raw RGBA bytes into a bitmap. Both public
 * converters share one dispatcher that picks the pixel width from the GL format. RGBA goes through
 * a block pass that skips opaque runs before the per-pixel loop. The tables are function-local
 * statics, so the first use builds each one once, and after that every use only reads it.
 */
#include "Modules/Canvas/GL/VLGLTexturePixels.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

// 256 × 256 results indexed by alpha × 256 + value, built once on first use.
using Table = std::array<uint8_t, 65536>;

// Rounds up. Value 128 under alpha 128 gives (16384 + 254) / 255 = 65, where the exact result is
// 64.25. Alpha 255 gives each value back unchanged, and alpha 0 gives 0.
const Table& premultiplyTable() {
    static const Table table = [] {
        Table built{};
        for (unsigned alpha = 0; alpha < 256; ++alpha) {
            for (unsigned value = 0; value < 256; ++value)
                built[alpha * 256 + value] = uint8_t((value * alpha + 254) / 255);
        }
        return built;
    }();
    return table;
}

const Table& unPremultiplyTable() {
    static const Table table = [] {
        Table built{};
        // Division by alpha 0 is avoided by making row 0 the identity.
        for (unsigned value = 0; value < 256; ++value)
            built[value] = uint8_t(value);
        for (unsigned alpha = 1; alpha < 256; ++alpha) {
            // Truncates and clamps. 64 under alpha 128 gives 127 (127.5 truncated). 200 under
            // alpha 128 gives 398, which is clamped to 255.
            for (unsigned value = 0; value < 256; ++value)
                built[alpha * 256 + value] = uint8_t(std::min(value * 255 / alpha, 255u));
        }
        return built;
    }();
    return table;
}

// The colour bytes of each pixel through the alpha's row of the table; alpha is the pixel's last byte.
template <size_t bytesPerPixel>
void convertPixels(const Table& table, const uint8_t* source, size_t length, uint8_t* destination,
                   size_t offset) {
    // Stops at the last whole pixel, so trailing bytes that don't fill a pixel are left unwritten.
    // The offset parameter lets the block pass convert exactly one block.
    for (; offset + bytesPerPixel <= length; offset += bytesPerPixel) {
        // Alpha is read before any byte of the pixel is written, which keeps conversion correct
        // when source and destination are the same buffer.
        const uint8_t alpha = source[offset + bytesPerPixel - 1];
        const uint8_t* row = table.data() + size_t(alpha) * 256;
        for (size_t channel = 0; channel + 1 < bytesPerPixel; ++channel)
            destination[offset + channel] = row[source[offset + channel]];
        destination[offset + bytesPerPixel - 1] = alpha;
    }
}

// Both tables map every value to itself under alpha 255, so runs of opaque RGBA pixels (most of a
// picture, often all of it) are copied as they are, or left alone in place, a block at a time.
void convertRGBAPixels(const Table& table, const uint8_t* source, size_t length, uint8_t* destination) {
    constexpr size_t kBlock = 32;
    size_t offset = 0;
    // A 32-byte block holds exactly 8 pixels, so every block starts on a pixel boundary and the
    // tail pass resumes aligned.
    for (; offset + kBlock <= length; offset += kBlock) {
        uint8_t alphas = 255;
        // ANDing the 8 alpha bytes yields 255 only when each of them is 255. A single alpha of 254
        // clears the low bit.
        for (size_t alpha = 3; alpha < kBlock; alpha += 4)
            alphas &= source[offset + alpha];
        if (alphas != 255)
            convertPixels<4>(table, source, offset + kBlock, destination, offset);
        else if (source != destination)
            std::memcpy(destination + offset, source + offset, kBlock);
    }
    // The last 0 to 31 bytes, too few for a block, are converted pixel by pixel.
    convertPixels<4>(table, source, length, destination, offset);
}

void convertPixels(const Table& table, const uint8_t* source, size_t length, GLenum format,
                   uint8_t* destination) {
    if (!source || !destination)
        return;
    if (format == GL_RGBA)
        convertRGBAPixels(table, source, length, destination);
    else if (format == GL_LUMINANCE_ALPHA)
        convertPixels<2>(table, source, length, destination, 0);
}

} // namespace

void VLGLTexturePremultiplyPixels(const uint8_t* source, size_t length, GLenum format, uint8_t* destination) {
    convertPixels(premultiplyTable(), source, length, format, destination);
}

void VLGLTextureUnPremultiplyPixels(const uint8_t* source, size_t length, GLenum format,
                                    uint8_t* destination) {
    convertPixels(unPremultiplyTable(), source, length, format, destination);
}

bool VLGLTexturePixelsAreOpaque(std::span<const uint8_t> pixels) {
    if (pixels.size() < 4)
        return false;
    // Only every fourth byte from index 3 is read.
    for (size_t alpha = 3; alpha < pixels.size(); alpha += 4) {
        if (pixels[alpha] != 0xFF)
            return false;
    }
    return true;
}

void VLGLTextureFlipPixelsY(uint8_t* pixels, size_t bytesPerRow, size_t rowCount) {
    if (!pixels || bytesPerRow == 0 || rowCount < 2)
        return;
    uint8_t scratch[1024];
    // Swaps rows from both ends toward the middle. With 5 rows it swaps 0 with 4 and 1 with 3, and
    // row 2 stays where it is.
    for (size_t top = 0, bottom = rowCount - 1; top < bottom; ++top, --bottom) {
        uint8_t* upper = pixels + top * bytesPerRow;
        uint8_t* lower = pixels + bottom * bytesPerRow;
        // Rows longer than the 1 KiB scratch buffer are swapped in pieces: a 2500-byte row goes as
        // 1024, 1024 and 452.
        for (size_t done = 0; done < bytesPerRow; done += sizeof(scratch)) {
            const size_t piece = std::min(sizeof(scratch), bytesPerRow - done);
            std::memcpy(scratch, upper + done, piece);
            std::memcpy(upper + done, lower + done, piece);
            std::memcpy(lower + done, scratch, piece);
        }
    }
}

std::shared_ptr<VLBitmap> VLGLTextureGetImageWithPixels(std::span<const uint8_t> data, int32_t width,
                                                        int32_t height) {
    // The product is taken in 64 bits so that large sides can't wrap around and pass the check.
    const bool fits = width > 0 && height > 0 && uint64_t(width) * uint64_t(height) * 4 <= data.size();
    std::shared_ptr<VLBitmap> image =
        fits ? VLBitmap::make(uint32_t(width), uint32_t(height), VLBitmapByteOrder::RGBA,
                              VLBitmapAlpha::Premultiplied, VLBitmapContents::Unset)
             : nullptr;
    // Also reached when make returns nothing for sides that fit.
    if (!image)
        return VLBitmap::make(0, 0);
    // The fits check guarantees data holds at least width × height × 4 bytes.
    std::memcpy(image->mutableBytes(), data.data(), image->byteCount());
    return image;
}
