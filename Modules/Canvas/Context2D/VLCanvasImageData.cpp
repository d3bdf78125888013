/*
 * Holds canvas pixels either as bytes or as a texture read on first need. The texture constructor
 * marks the bytes unread, and the first pixels() call reads the texture into _pixels. The
 * accessors that hand out changeable bytes drop the texture, which would no longer match them, and
 * pixelsToReplace skips the read altogether.
 */
#include "Modules/Canvas/Context2D/VLCanvasImageData.h"

#include "Modules/Canvas/GL/VLGLTexture.h"
#include "Modules/Canvas/GL/VLGLTexturePixels.h"

#include <cstring>

VLCanvasImageData::VLCanvasImageData(uint32_t width, uint32_t height, std::vector<uint8_t> pixels)
    : _width(width), _height(height), _pixels(std::move(pixels)) {}

VLCanvasImageData::VLCanvasImageData(std::shared_ptr<VLGLTexture> picture)
    : _width(uint32_t(picture->width())), _height(uint32_t(picture->height())), _pixelsRead(false),
      _picture(std::move(picture)) {}

const std::vector<uint8_t>& VLCanvasImageData::pixels() const {
    if (!_pixelsRead) {
        _pixels.resize(size_t(_width) * _height * 4);
        readPictureInto(_pixels.data());
        _pixelsRead = true;
    }
    return _pixels;
}

std::vector<uint8_t>& VLCanvasImageData::pixels() {
    // Reads the picture in first, so the caller edits its real bytes.
    static_cast<const VLCanvasImageData&>(*this).pixels();
    _picture.reset();
    return _pixels;
}

void VLCanvasImageData::releasePicture() {
    // A picture never read now reads as zeros, because readPictureInto finds no texture and clears
    // the bytes.
    _picture.reset();
}

std::vector<uint8_t>& VLCanvasImageData::pixelsToReplace() {
    _picture.reset();
    _pixelsRead = true;
    _pixels.resize(size_t(_width) * _height * 4);
    return _pixels;
}

void VLCanvasImageData::unPremultipliedPixelsInto(uint8_t* destination) const {
    const size_t length = size_t(_width) * _height * 4;
    // Bytes already held are converted from _pixels; otherwise the picture goes straight into the
    // destination and is converted in place, leaving _pixels unread.
    if (_pixelsRead) {
        VLGLTextureUnPremultiplyPixels(_pixels.data(), length, GL_RGBA, destination);
        return;
    }
    readPictureInto(destination);
    VLGLTextureUnPremultiplyPixels(destination, length, GL_RGBA, destination);
}

void VLCanvasImageData::readPictureInto(uint8_t* destination) const {
    const size_t length = size_t(_width) * _height * 4;
    // A texture whose context has gone reads nothing: transparent black, as a read past the canvas.
    if (!_picture || !_picture->pixelsInto({destination, length}))
        std::memset(destination, 0, length);
}

std::shared_ptr<VLGLTexture> VLCanvasImageData::texture() const {
    return _picture ? _picture : textureOfPixels(_width, _height, pixels());
}

std::shared_ptr<VLGLTexture> VLCanvasImageData::textureOfPixels(uint32_t width, uint32_t height,
                                                                std::span<const uint8_t> pixels) {
    std::shared_ptr<VLGLTexture> texture =
        VLGLTexture::createWithWidth(int32_t(width), int32_t(height), pixels);
    // A texture id of 0 means none was made, so the caller gets nullptr instead.
    return texture->textureId() != 0 ? texture : nullptr;
}
