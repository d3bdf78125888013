#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

// What the binary property list's reader and writer agree on: the header that starts the bytes and the
// length of the trailer that ends them.
constexpr std::string_view VLBinaryPropertyListMagic = "bplist00";
constexpr size_t VLBinaryPropertyListTrailerLength = 32;

// How numbers, counts, texts and the trailer are written, shared by everything that writes binary property
// lists, so that all write the same bytes.
class VLBinaryPropertyListFormat final {
public:
    VLBinaryPropertyListFormat() = delete;

    // Markers of texts: ASCII bytes, or UTF-16 units for any other text.
    static constexpr uint8_t kASCIIMarker = 0x50;
    static constexpr uint8_t kUTF16Marker = 0x60;

    // The fewest of 1, 2, 4 or 8 bytes that hold the value.
    static size_t widthFor(uint64_t value) {
        if (value <= 0xFF)
            return 1;
        if (value <= 0xFFFF)
            return 2;
        if (value <= 0xFFFFFFFF)
            return 4;
        return 8;
    }

    // Writes the value big-endian in `width` bytes (1, 2, 4 or 8) at `out` and returns the end of it.
    static uint8_t* putUnsigned(uint8_t* out, uint64_t value, size_t width) {
        switch (width) {
        case 1:
            *out = uint8_t(value);
            return out + 1;
        case 2: {
            const uint16_t bigEndian = __builtin_bswap16(uint16_t(value));
            std::memcpy(out, &bigEndian, 2);
            return out + 2;
        }
        case 4: {
            const uint32_t bigEndian = __builtin_bswap32(uint32_t(value));
            std::memcpy(out, &bigEndian, 4);
            return out + 4;
        }
        default: {
            const uint64_t bigEndian = __builtin_bswap64(value);
            std::memcpy(out, &bigEndian, 8);
            return out + 8;
        }
        }
    }

    // Integers take the fewest bytes, negative ones 8.
    static size_t integerWidth(int64_t value) { return value < 0 ? 8 : widthFor(uint64_t(value)); }

    static uint8_t* putInteger(uint8_t* out, int64_t value) {
        const size_t width = integerWidth(value);
        *out++ = uint8_t(0x10 | std::countr_zero(width));
        return putUnsigned(out, uint64_t(value), width);
    }

    // A marker with its count: in the marker's low bits below 15, else as an integer object after it.
    static size_t headerLength(size_t count) { return count < 15 ? 1 : 2 + widthFor(count); }

    static uint8_t* putHeader(uint8_t* out, uint8_t marker, size_t count) {
        if (count < 15) {
            *out++ = uint8_t(marker | count);
            return out;
        }
        *out++ = uint8_t(marker | 0xF);
        return putInteger(out, int64_t(count));
    }

    // UTF-16 units, big-endian.
    static uint8_t* putUTF16(uint8_t* out, std::u16string_view units) {
        for (const char16_t unit : units)
            out = putUnsigned(out, unit, 2);
        return out;
    }

    // The trailer: six unused bytes, the two widths, the object count, the top object and where the
    // offset table starts.
    static void putTrailer(uint8_t* out, size_t offsetSize, size_t referenceSize, uint64_t objectCount,
                           uint64_t topObject, uint64_t tableStart) {
        out = std::fill_n(out, 6, uint8_t(0));
        *out++ = uint8_t(offsetSize);
        *out++ = uint8_t(referenceSize);
        out = putUnsigned(out, objectCount, 8);
        out = putUnsigned(out, topObject, 8);
        putUnsigned(out, tableStart, 8);
    }
};
