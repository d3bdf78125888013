#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class VLGLTexture;

// A block of canvas pixels: RGBA bytes, premultiplied, rows top to bottom. The pixels of the context's
// read-back and of ImageData. Used on the runtime's JavaScript thread.
class VLCanvasImageData {
public:
    // The pixels must hold width × height × 4 bytes.
    VLCanvasImageData(uint32_t width, uint32_t height, std::vector<uint8_t> pixels);

    // Whether pixels of that many columns and rows stay within the largest block an ImageData may hold
    // (2^31 - 1 bytes). In double, so that any side a script gives compares without overflowing.
    static bool fitsSize(double width, double height) { return width * height * 4 <= 2147483647.0; }

    uint32_t width() const { return _width; }
    uint32_t height() const { return _height; }
    std::vector<uint8_t>& pixels() { return _pixels; }
    const std::vector<uint8_t>& pixels() const { return _pixels; }

    // A new texture of the pixels as they are now, in the current context; nullptr when the sides exceed
    // what a texture may be, so that such pixels draw nothing rather than an empty texture.
    std::shared_ptr<VLGLTexture> texture() const;

private:
    uint32_t _width;
    uint32_t _height;
    std::vector<uint8_t> _pixels;
};
