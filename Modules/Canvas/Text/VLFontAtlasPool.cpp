/*
 * Hands out alpha textures for fonts' glyphs and takes them back, counting the bytes of those open
 * and keeping a few atlas-sized ones aside for reuse. open() prefers a kept atlas of the requested
 * side that nothing else holds, clearing the rows its last font wrote before returning it, and
 * otherwise makes a new texture. close() uncounts the texture and keeps it only if it has storage,
 * is atlas-sized and the spare list has room, remembering how many rows were written.
 */
#include "Modules/Canvas/Text/VLFontAtlasPool.h"

#include "Modules/Canvas/GL/VLGLTexture.h"

#include <algorithm>

namespace {

// Rows of an atlas cleared by one upload.
constexpr int32_t kClearedRows = 64;

} // namespace

bool VLFontAtlasPool::isAtlasSized(int32_t width, int32_t height) {
    // A power of two has one bit set, so width & (width − 1) is zero: 512 passes, while 768 leaves
    // 512 and fails.
    return width == height && width >= kFirstAtlasSide && width <= kAtlasSide && (width & (width - 1)) == 0;
}

uint64_t VLFontAtlasPool::bytesOfTexture(int32_t width, int32_t height) {
    // Negative sides count as zero, and anything under a page counts as a page: 32 × 16 gives 512,
    // counted as 4096, while 1024 × 1024 counts 1048576.
    return std::max(uint64_t(std::max(width, 0)) * uint64_t(std::max(height, 0)), kPageBytes);
}

std::shared_ptr<VLGLTexture> VLFontAtlasPool::open(int32_t width, int32_t height) {
    std::shared_ptr<VLGLTexture> texture = isAtlasSized(width, height) ? takeSpare(width) : nullptr;
    if (!texture)
        texture = VLGLTexture::createWithWidth(width, height, GL_ALPHA);
    // Counted from the texture's own sides, the same figure close() later takes away.
    _bytes += bytesOfTexture(texture->width(), texture->height());
    return texture;
}

void VLFontAtlasPool::close(std::shared_ptr<VLGLTexture> texture, int32_t writtenRows) {
    if (!texture)
        return;
    // Clamped to what is counted, so the unsigned total never wraps below zero.
    _bytes -= std::min(_bytes, bytesOfTexture(texture->width(), texture->height()));
    if (!texture->textureStorage() || !isAtlasSized(texture->width(), texture->height()) ||
        _spares.size() >= kSpareLimit)
        return;
    // Clamped so clearRows never writes past the atlas: a font reporting 2000 written rows of a
    // 1024 atlas keeps 1024.
    const int32_t rows = std::clamp(writtenRows, 0, texture->height());
    _spares.push_back({std::move(texture), rows});
}

std::shared_ptr<VLGLTexture> VLFontAtlasPool::takeSpare(int32_t side) {
    // Quads a context has batched but not drawn yet sample the atlas it holds as it is now.
    const auto free = std::find_if(_spares.begin(), _spares.end(), [side](const Spare& spare) {
        // A count of one is the list's own reference; any other owner could still sample what is
        // in it.
        return spare.atlas->width() == side && spare.atlas.use_count() == 1;
    });
    if (free == _spares.end())
        return nullptr;
    Spare spare = std::move(*free);
    _spares.erase(free);
    // Only the rows the last font wrote need zeroing before the atlas counts as blank.
    clearRows(*spare.atlas, spare.writtenRows);
    return std::move(spare.atlas);
}

void VLFontAtlasPool::clearRows(VLGLTexture& atlas, int32_t rows) {
    static const uint8_t zeros[size_t(kAtlasSide) * kClearedRows] = {};
    // Rows of the largest atlas hold as many of a narrower one's.
    const int32_t rowsAtOnce = kClearedRows * (kAtlasSide / atlas.width());
    for (int32_t top = 0; top < rows; top += rowsAtOnce)
        atlas.updateWithPixels(zeros, 0, top, atlas.width(), std::min(rowsAtOnce, rows - top));
}
