/*
 * Converts tightly packed 8-bit RGBA pixels into the layout of a WebGL 2 format and type pair.
 * Packed 16-bit types go through a per-pixel packer that accepts only one format. Other types keep
 * the channels that webGL2Channels picks for the format, and write each as a byte, a float from 0
 * to 1, or a half float from halfFloat. converts answers true for exactly the pairs that convert
 * accepts, so a caller can test before converting. Values are written in native byte order.
 */
#include "Modules/WebGL/Context/VLWebGL2ImageConverter.h"

#include <bit>
#include <cstring>

namespace {

constexpr GLenum kWebGL2ConverterHalfFloatOES = 0x8D61;

// The RGBA channels (0 R, 1 G, 2 B, 3 A) that a format keeps, in order; empty for another format.
struct WebGL2Channels {
    // Only the first `count` entries are set and read.
    uint8_t indexes[4];
    uint8_t count;
};

std::optional<WebGL2Channels> webGL2Channels(GLenum format) {
    switch (format) {
    case GL_RED:
    case GL_LUMINANCE:
    case GL_RED_INTEGER:
        // Luminance keeps red, and each integer format keeps the channels of its plain format.
        return WebGL2Channels{{0}, 1};
    case GL_ALPHA:
        return WebGL2Channels{{3}, 1};
    case GL_RG:
    case GL_RG_INTEGER:
        return WebGL2Channels{{0, 1}, 2};
    case GL_LUMINANCE_ALPHA:
        return WebGL2Channels{{0, 3}, 2};
    case GL_RGB:
    case GL_RGB_INTEGER:
        return WebGL2Channels{{0, 1, 2}, 3};
    case GL_RGBA:
    case GL_RGBA_INTEGER:
        return WebGL2Channels{{0, 1, 2, 3}, 4};
    default:
        return std::nullopt;
    }
}

// The 16-bit packings: each takes one RGBA pixel.
uint16_t pack4444(const uint8_t* p) {
    // Each channel keeps its top 4 bits, so opaque white packs to 0xFFFF.
    return uint16_t((p[0] >> 4) << 12 | (p[1] >> 4) << 8 | (p[2] >> 4) << 4 | p[3] >> 4);
}

uint16_t pack5551(const uint8_t* p) {
    // Alpha keeps only its top bit, so {255, 0, 0, 255} packs to 0xF800 | 1 = 0xF801.
    return uint16_t((p[0] >> 3) << 11 | (p[1] >> 3) << 6 | (p[2] >> 3) << 1 | p[3] >> 7);
}

uint16_t pack565(const uint8_t* p) {
    // Green keeps 6 bits, and red and blue keep 5, so white packs to 0xF800 | 0x7E0 | 0x1F =
    // 0xFFFF.
    return uint16_t((p[0] & 0xF8) << 8 | (p[1] & 0xFC) << 3 | p[2] >> 3);
}

using WebGL2Packer = uint16_t (*)(const uint8_t*);

// The packer of a packed type with the only format it takes, else nullptr.
WebGL2Packer webGL2Packer(GLenum format, GLenum type) {
    if (type == GL_UNSIGNED_SHORT_4_4_4_4 && format == GL_RGBA)
        return pack4444;
    if (type == GL_UNSIGNED_SHORT_5_5_5_1 && format == GL_RGBA)
        return pack5551;
    if (type == GL_UNSIGNED_SHORT_5_6_5 && format == GL_RGB)
        return pack565;
    return nullptr;
}

bool isWebGL2ChannelType(GLenum type) {
    return type == GL_UNSIGNED_BYTE || type == GL_FLOAT || type == GL_HALF_FLOAT ||
           type == kWebGL2ConverterHalfFloatOES;
}

// Each kept channel of every pixel as a value of the output type.
template <typename Value, typename Convert>
std::vector<uint8_t> convertWebGL2Channels(std::span<const uint8_t> rgba, const WebGL2Channels& channels,
                                           Convert convert) {
    // Bytes past the last whole pixel are ignored.
    const size_t pixels = rgba.size() / 4;
    std::vector<uint8_t> output(pixels * channels.count * sizeof(Value));
    auto* out = output.data();
    for (size_t pixel = 0; pixel < pixels; ++pixel) {
        for (uint8_t channel = 0; channel < channels.count; ++channel) {
            const Value value = convert(rgba[pixel * 4 + channels.indexes[channel]]);
            // memcpy writes the value in native byte order with no alignment requirement.
            std::memcpy(out, &value, sizeof value);
            out += sizeof value;
        }
    }
    return output;
}

} // namespace

bool VLWebGL2ImageConverter::converts(GLenum format, GLenum type) {
    if (webGL2Packer(format, type))
        return true;
    return isWebGL2ChannelType(type) && webGL2Channels(format).has_value();
}

uint16_t VLWebGL2ImageConverter::halfFloat(uint8_t channel) {
    // Every channel from 1 up gives at least 1/255, which is above 2^-14, so only 0 takes the
    // early return.
    const float value = float(channel) / 255.0f;
    // 2^-14 is the smallest normal half float; below it (0 included) there is no rounding up.
    if (value < 0x1p-14f)
        return 0;
    const uint32_t bits = std::bit_cast<uint32_t>(value);
    const int32_t exponent = int32_t((bits >> 23) & 0xFF) - 127;
    // The top 10 mantissa bits are kept without rounding. For example, 255 gives 1.0f with
    // exponent 0, so (0 + 15) << 10 = 0x3C00.
    return uint16_t(uint32_t(exponent + 15) << 10 | ((bits >> 13) & 0x3FF));
}

std::optional<std::vector<uint8_t>> VLWebGL2ImageConverter::convert(std::span<const uint8_t> rgba,
                                                                    GLenum format, GLenum type) {
    if (WebGL2Packer packer = webGL2Packer(format, type)) {
        const size_t pixels = rgba.size() / 4;
        // Two bytes per pixel, whatever the packing.
        std::vector<uint8_t> output(pixels * 2);
        for (size_t pixel = 0; pixel < pixels; ++pixel) {
            const uint16_t value = packer(rgba.data() + pixel * 4);
            std::memcpy(output.data() + pixel * 2, &value, 2);
        }
        return output;
    }
    const std::optional<WebGL2Channels> channels = webGL2Channels(format);
    if (!channels || !isWebGL2ChannelType(type))
        return std::nullopt;
    switch (type) {
    case GL_UNSIGNED_BYTE:
        return convertWebGL2Channels<uint8_t>(rgba, *channels, [](uint8_t byte) { return byte; });
    case GL_FLOAT:
        return convertWebGL2Channels<float>(rgba, *channels,
                                            [](uint8_t byte) { return float(byte) / 255.0f; });
    default:
        // The default case is either half-float enum, the only channel types left.
        return convertWebGL2Channels<uint16_t>(rgba, *channels, halfFloat);
    }
}
