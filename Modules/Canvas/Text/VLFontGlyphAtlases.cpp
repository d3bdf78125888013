#include "Modules/Canvas/Text/VLFontGlyphAtlases.h"

#include "Modules/Canvas/GL/VLGLTexture.h"

#include <algorithm>

void VLFontGlyphAtlases::openTexture(int32_t width, int32_t height) {
    _textures.push_back(VLGLTexture::createWithWidth(width, height, GL_ALPHA));
}

VLFontGlyphAtlases::Placement VLFontGlyphAtlases::place(std::span<const uint8_t> pixels, int32_t width,
                                                        int32_t height) {
    float x = 0;
    float y = 0;
    const bool ownTexture = _singleGlyphTextures || width > kAtlasSide || height > kAtlasSide;
    if (ownTexture) {
        // A texture of the bitmap's own size; a shared atlas being packed stays the one to pack.
        openTexture(width, height);
        if (_singleGlyphTextures)
            _packedAtlas = 0;
    } else {
        if (_packedAtlas != 0 && _lineX + float(width) > kAtlasSide) {
            _lineX = 0;
            _lineY += _lineH;
            _lineH = 0;
        }
        if (_packedAtlas == 0 || _lineY + float(height) > kAtlasSide) {
            openTexture(kAtlasSide, kAtlasSide);
            _packedAtlas = _textures.size();
            _lineX = _lineY = _lineH = 0;
        }
        x = _lineX;
        y = _lineY;
        _lineX += float(width);
        _lineH = std::max(_lineH, float(height));
    }
    const size_t index = ownTexture ? _textures.size() : _packedAtlas;
    VLGLTexture& texture = *_textures[index - 1];
    texture.updateWithPixels(pixels, int32_t(x), int32_t(y), width, height);
    Placement placement;
    placement.atlas = uint16_t(std::min<size_t>(index, UINT16_MAX));
    placement.atlasWidth = texture.width();
    placement.atlasHeight = texture.height();
    if (placement.atlasWidth > 0 && placement.atlasHeight > 0) {
        placement.u = (x + 1) / float(placement.atlasWidth);
        placement.v = (y + 1) / float(placement.atlasHeight);
    }
    return placement;
}
