#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class VLGLTexture;

// A block of canvas pixels: RGBA bytes, premultiplied, rows top to bottom. The pixels of the context's
// read-back and of ImageData. A read-back of a canvas whose picture is kept as a texture holds that
// texture instead, and reads its bytes only when they are first asked for: a script that puts the
// pixels back untouched never copies them. Used on the runtime's JavaScript thread.
class VLCanvasImageData {
public:
    // The pixels must hold width × height × 4 bytes.
    VLCanvasImageData(uint32_t width, uint32_t height, std::vector<uint8_t> pixels);
    // The pixels of an RGBA texture, which nothing writes to while it is held.
    explicit VLCanvasImageData(std::shared_ptr<VLGLTexture> picture);

    // Whether pixels of that many columns and rows stay within the largest block an ImageData may hold
    // (2^31 - 1 bytes). In double, so that any side a script gives compares without overflowing.
    static bool fitsSize(double width, double height) { return width * height * 4 <= 2147483647.0; }

    uint32_t width() const { return _width; }
    uint32_t height() const { return _height; }
    // Handing the bytes out to be changed lets the picture go.
    std::vector<uint8_t>& pixels();
    const std::vector<uint8_t>& pixels() const;

    // A texture of the pixels as they are now, in the current context: the picture while they are
    // still it, else a new one; nullptr when the sides exceed what a texture may be, so that such
    // pixels draw nothing rather than an empty texture.
    std::shared_ptr<VLGLTexture> texture() const;
    // The texture the pixels are, or nullptr.
    const std::shared_ptr<VLGLTexture>& picture() const { return _picture; }

private:
    uint32_t _width;
    uint32_t _height;
    // Read from the picture on first use.
    mutable std::vector<uint8_t> _pixels;
    mutable bool _pixelsRead = true;
    std::shared_ptr<VLGLTexture> _picture;
};
