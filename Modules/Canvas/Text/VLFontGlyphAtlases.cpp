#include "Modules/Canvas/Text/VLFontGlyphAtlases.h"

#include "Modules/Canvas/GL/VLGLTexture.h"

#include <algorithm>

namespace {

VLFontGlyphAtlases::Placement nowhere() {
    VLFontGlyphAtlases::Placement placement;
    placement.atlas = VLFontGlyphAtlases::kNoAtlas;
    return placement;
}

} // namespace

VLFontGlyphAtlases::VLFontGlyphAtlases(std::shared_ptr<VLFontAtlasPool> pool)
    : _pool(pool ? std::move(pool) : std::make_shared<VLFontAtlasPool>()) {}

VLFontGlyphAtlases::~VLFontGlyphAtlases() {
    for (size_t index = 0; index < _textures.size(); ++index)
        _pool->close(std::move(_textures[index]), _writtenRows[index]);
}

bool VLFontGlyphAtlases::openTexture(int32_t width, int32_t height) {
    const uint64_t bytes = VLFontAtlasPool::bytesOfTexture(width, height);
    if (_bytes + bytes > kByteLimit) {
        _full = true;
        return false;
    }
    _bytes += bytes;
    _textures.push_back(_pool->open(width, height));
    _writtenRows.push_back(0);
    return true;
}

VLFontGlyphAtlases::Placement VLFontGlyphAtlases::place(int32_t width, int32_t height) {
    Placement placement;
    const bool ownTexture = _singleGlyphTextures || width > kAtlasSide || height > kAtlasSide;
    if (ownTexture) {
        // A texture of the bitmap's own size; a shared atlas being packed stays the one to pack.
        if (!openTexture(width, height))
            return nowhere();
        if (_singleGlyphTextures)
            _packedAtlas = 0;
    } else {
        if (_packedAtlas != 0 && _lineX + float(width) > kAtlasSide) {
            _lineX = 0;
            _lineY += _lineH;
            _lineH = 0;
        }
        if (_packedAtlas == 0 || _lineY + float(height) > kAtlasSide) {
            // A full font keeps packing the room left in its last atlas.
            if (!openTexture(kAtlasSide, kAtlasSide))
                return nowhere();
            _packedAtlas = _textures.size();
            _lineX = _lineY = _lineH = 0;
        }
        placement.x = int32_t(_lineX);
        placement.y = int32_t(_lineY);
        _lineX += float(width);
        _lineH = std::max(_lineH, float(height));
    }
    const size_t index = ownTexture ? _textures.size() : _packedAtlas;
    VLGLTexture& texture = *_textures[index - 1];
    placement.atlas = uint16_t(index);
    placement.atlasWidth = texture.width();
    placement.atlasHeight = texture.height();
    if (placement.atlasWidth > 0 && placement.atlasHeight > 0) {
        placement.u = float(placement.x + 1) / float(placement.atlasWidth);
        placement.v = float(placement.y + 1) / float(placement.atlasHeight);
    }
    return placement;
}

void VLFontGlyphAtlases::upload(const Placement& placement, std::span<const uint8_t> pixels, int32_t width,
                                int32_t height) {
    if (placement.atlas == 0 || placement.atlas > _textures.size())
        return;
    const size_t index = placement.atlas - 1;
    _textures[index]->updateWithPixels(pixels, placement.x, placement.y, width, height);
    _writtenRows[index] = std::max(_writtenRows[index], placement.y + height);
}
