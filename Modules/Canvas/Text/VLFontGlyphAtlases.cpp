/*
 * Finds room for a font's glyph bitmaps and writes them to GL textures drawn from the shared pool.
 * place() either opens a texture for one bitmap or packs it on shelves in the current atlas,
 * opening a larger atlas when it does not fit. upload() writes own-texture bitmaps at once and
 * stages packed ones in whole rows. flushUploads() sends the staged rows in one update and drops
 * the staging above the current shelf. Every texture opened counts against the byte limit and goes
 * back to the pool, with its written row count, when the object is destroyed.
 */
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
    // Checked before opening: past the limit nothing is opened, and the font stays marked full
    // from then on.
    if (_bytes + bytes > kByteLimit) {
        _full = true;
        return false;
    }
    _bytes += bytes;
    _textures.push_back(_pool->open(width, height));
    _writtenRows.push_back(0);
    return true;
}

bool VLFontGlyphAtlases::openPackedAtlas(int32_t width, int32_t height) {
    int32_t side = _nextAtlasSide;
    // Doubles from the next size until the bitmap fits: a next size of 256 and a 600-tall bitmap
    // give 1024.
    while (side < std::max(width, height))
        side *= 2;
    side = std::min(side, kAtlasSide);
    if (!openTexture(side, side))
        return false;
    // Closed only once the new texture has opened, so a failed open leaves the old atlas packable;
    // closing flushes its staged rows before the cursor resets.
    closePackedAtlas();
    _packedAtlas = _textures.size();
    _packedSide = side;
    // Sizes go 256, 512, then 1024 for every atlas after.
    _nextAtlasSide = std::min(side * 2, kAtlasSide);
    _lineX = _lineY = _lineH = 0;
    return true;
}

VLFontGlyphAtlases::Placement VLFontGlyphAtlases::place(int32_t width, int32_t height) {
    Placement placement;
    // A single-glyph font, or a bitmap wider or taller than any atlas, gets a texture of its own.
    const bool ownTexture = _singleGlyphTextures || width > kAtlasSide || height > kAtlasSide;
    if (ownTexture) {
        // A texture of the bitmap's own size; a shared atlas being packed stays the one to pack.
        if (!openTexture(width, height))
            return nowhere();
        // Switching to single textures flushes the shared atlas and stops packing it.
        if (_singleGlyphTextures)
            closePackedAtlas();
    } else {
        const auto side = float(_packedSide);
        // A bitmap past the shelf's right edge starts a new shelf just below the tallest bitmap of
        // the current one.
        if (_packedAtlas != 0 && _lineX + float(width) > side) {
            _lineX = 0;
            _lineY += _lineH;
            _lineH = 0;
        }
        // A full font keeps packing the room left in its last atlas.
        if ((_packedAtlas == 0 || float(width) > side || _lineY + float(height) > side) &&
            !openPackedAtlas(width, height))
            return nowhere();
        placement.x = int32_t(_lineX);
        placement.y = int32_t(_lineY);
        _lineX += float(width);
        _lineH = std::max(_lineH, float(height));
    }
    // An own texture was just pushed, so it is the last one; both indices are 1-based.
    const size_t index = ownTexture ? _textures.size() : _packedAtlas;
    VLGLTexture& texture = *_textures[index - 1];
    placement.atlas = uint16_t(index);
    placement.atlasWidth = texture.width();
    placement.atlasHeight = texture.height();
    if (placement.atlasWidth > 0 && placement.atlasHeight > 0) {
        // u and v point one texel in from the corner written: x 0 in a 256 atlas gives u = 1/256.
        placement.u = float(placement.x + 1) / float(placement.atlasWidth);
        placement.v = float(placement.y + 1) / float(placement.atlasHeight);
    }
    return placement;
}

void VLFontGlyphAtlases::upload(const Placement& placement, std::span<const uint8_t> pixels, int32_t width,
                                int32_t height) {
    if (placement.atlas == 0 || placement.atlas > _textures.size() || width <= 0 || height <= 0 ||
        pixels.size() < size_t(width) * size_t(height))
        return;
    const size_t index = placement.atlas - 1;
    // Kept per texture for the pool, which clears only this far when the atlas is reused.
    _writtenRows[index] = std::max(_writtenRows[index], placement.y + height);
    if (placement.atlas != _packedAtlas) {
        _textures[index]->updateWithPixels(pixels, placement.x, placement.y, width, height);
        return;
    }
    const int32_t bottom = placement.y + height;
    const auto rowBytes = size_t(_packedSide);
    // Staging begins at _stagedTop and grows in whole atlas-wide rows to reach the bitmap's
    // bottom, with new bytes zeroed.
    if (_staged.size() < size_t(bottom - _stagedTop) * rowBytes)
        _staged.resize(size_t(bottom - _stagedTop) * rowBytes, 0);
    for (int32_t row = 0; row < height; ++row)
        std::copy_n(pixels.data() + size_t(row) * size_t(width), width,
                    _staged.data() + size_t(placement.y + row - _stagedTop) * rowBytes + size_t(placement.x));
    // An empty dirty range is restarted at this bitmap's top, so the 0 left by the last flush does
    // not widen it.
    if (_stagedDirtyBottom == _stagedDirtyTop)
        _stagedDirtyTop = placement.y;
    _stagedDirtyTop = std::min(_stagedDirtyTop, placement.y);
    _stagedDirtyBottom = std::max(_stagedDirtyBottom, bottom);
}

void VLFontGlyphAtlases::flushUploads() {
    if (_packedAtlas == 0 || _stagedDirtyBottom == _stagedDirtyTop)
        return;
    // Whole rows: those beside the new bitmaps hold the shelf's earlier ones, or nothing yet.
    const auto rowBytes = size_t(_packedSide);
    // Byte offset in the staging of the first dirty row.
    const size_t first = size_t(_stagedDirtyTop - _stagedTop) * rowBytes;
    _textures[_packedAtlas - 1]->updateWithPixels(std::span(_staged).subspan(first), 0, _stagedDirtyTop,
                                                  _packedSide, _stagedDirtyBottom - _stagedDirtyTop);
    _stagedDirtyTop = _stagedDirtyBottom = 0;
    // Shelves above the current one take no more bitmaps.
    const auto shelfTop = int32_t(_lineY);
    // With _stagedTop 0 and the shelf at row 64 of a 256 atlas, 64 × 256 bytes are dropped, never
    // more than the staging holds.
    const size_t closed = std::min(_staged.size(), size_t(std::max(shelfTop - _stagedTop, 0)) * rowBytes);
    _staged.erase(_staged.begin(), _staged.begin() + std::ptrdiff_t(closed));
    _stagedTop = std::max(_stagedTop, shelfTop);
}

void VLFontGlyphAtlases::closePackedAtlas() {
    flushUploads();
    // The staging is discarded after the flush, so the next atlas stages its rows from 0.
    _packedAtlas = 0;
    _staged.clear();
    _stagedTop = 0;
}
