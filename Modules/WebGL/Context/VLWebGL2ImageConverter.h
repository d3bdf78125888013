#pragma once

#include "Platform/Graphics/VLGLFunctions.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// Straight (un-premultiplied) RGBA image pixels into the format and type a version 2 upload names. The
// conversions truncate, as scripts expect of image uploads: 4444 and 5551 by shifting, 565 by masking,
// floats as byte / 255 and half floats truncated from those (below 2^-14 gives 0). Any thread.
class VLWebGL2ImageConverter {
public:
    // Whether the pair converts: RGBA / UNSIGNED_BYTE needs no conversion and converts as well.
    static bool converts(GLenum format, GLenum type);
    // The converted pixels (native byte order), or nothing for a pair that does not convert. An
    // allocation failure throws std::bad_alloc.
    static std::optional<std::vector<uint8_t>> convert(std::span<const uint8_t> rgba, GLenum format,
                                                       GLenum type);
    // One channel byte as a half float, truncated.
    static uint16_t halfFloat(uint8_t channel);
};
