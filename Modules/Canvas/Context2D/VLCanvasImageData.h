#pragma once

#include <cstdint>
#include <memory>
#include <span>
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
    // Bytes of the size to be written over whole: the picture goes unread.
    std::vector<uint8_t>& pixelsToReplace();
    // A picture not read yet goes unread: the pixels are transparent black until written.
    void releasePicture();
    // The pixels un-premultiplied into width × height × 4 bytes; a picture not read yet is read
    // straight into them, and no copy is kept.
    void unPremultipliedPixelsInto(uint8_t* destination) const;

    // A texture of the pixels as they are now, in the current context: the picture while they are
    // still it, else a new one; nullptr when the sides exceed what a texture may be, so that such
    // pixels draw nothing rather than an empty texture.
    std::shared_ptr<VLGLTexture> texture() const;
    // The texture the pixels are, or nullptr.
    const std::shared_ptr<VLGLTexture>& picture() const { return _picture; }
    // A new texture of such pixels in the current context; nullptr when the sides exceed what a texture
    // may be.
    static std::shared_ptr<VLGLTexture> textureOfPixels(uint32_t width, uint32_t height,
                                                        std::span<const uint8_t> pixels);

private:
    // The picture's premultiplied bytes, width × height × 4 of them.
    void readPictureInto(uint8_t* destination) const;

    uint32_t _width;
    uint32_t _height;
    // Read from the picture on first use.
    mutable std::vector<uint8_t> _pixels;
    mutable bool _pixelsRead = true;
    std::shared_ptr<VLGLTexture> _picture;
};
