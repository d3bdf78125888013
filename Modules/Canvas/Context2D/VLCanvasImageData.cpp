#include "Modules/Canvas/Context2D/VLCanvasImageData.h"

#include "Modules/Canvas/GL/VLGLTexture.h"

VLCanvasImageData::VLCanvasImageData(uint32_t width, uint32_t height, std::vector<uint8_t> pixels)
    : _width(width), _height(height), _pixels(std::move(pixels)) {}

VLCanvasImageData::VLCanvasImageData(std::shared_ptr<VLGLTexture> picture)
    : _width(uint32_t(picture->width())), _height(uint32_t(picture->height())), _pixelsRead(false),
      _picture(std::move(picture)) {}

const std::vector<uint8_t>& VLCanvasImageData::pixels() const {
    if (!_pixelsRead) {
        _pixels = _picture->pixels();
        // A texture whose context has gone reads nothing: transparent black, as a read past the canvas.
        _pixels.resize(size_t(_width) * _height * 4);
        _pixelsRead = true;
    }
    return _pixels;
}

std::vector<uint8_t>& VLCanvasImageData::pixels() {
    static_cast<const VLCanvasImageData&>(*this).pixels();
    _picture.reset();
    return _pixels;
}

std::shared_ptr<VLGLTexture> VLCanvasImageData::texture() const {
    if (_picture)
        return _picture;
    std::shared_ptr<VLGLTexture> texture =
        VLGLTexture::createWithWidth(int32_t(_width), int32_t(_height), _pixels);
    return texture->textureId() != 0 ? texture : nullptr;
}
