#pragma once

#include "Modules/Canvas/Text/VLFontAtlasPool.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

class VLGLTexture;

// The alpha textures of one font: glyph bitmaps packed in shelves into square atlases, or a texture per
// glyph for fonts too tall to share one (and for a single bitmap too big for an atlas). The first atlas is
// small, as most fonts draw a few dozen glyphs; each next one doubles up to 1024 × 1024. Textures only
// grow in number while the font lives, up to 32 atlases' worth of bytes; nothing is ever evicted. A bitmap
// that would need a texture past that limit is placed nowhere and the font is full. Textures come from
// the pool and go back to it when the font goes. Bitmaps bound for the atlas being packed wait in memory
// until flushUploads() writes them with one upload, rather than one upload each.
//
// On the runtime's JavaScript thread, with its GL context current.
class VLFontGlyphAtlases {
public:
    static constexpr int32_t kAtlasSide = VLFontAtlasPool::kAtlasSide;
    static constexpr uint64_t kByteLimit = 32 * VLFontAtlasPool::kAtlasBytes;
    // The atlas number of a bitmap placed nowhere: past any texture, so it is never drawn.
    static constexpr uint16_t kNoAtlas = UINT16_MAX;
    static_assert(kByteLimit / VLFontAtlasPool::kPageBytes < kNoAtlas, "texture numbers stay below it");

    // Where a bitmap goes: its texture (1-based), the corner it is written at and its texture
    // coordinates' origin.
    struct Placement {
        uint16_t atlas = 0;
        int32_t x = 0;
        int32_t y = 0;
        float u = 0;
        float v = 0;
        int32_t atlasWidth = 0;
        int32_t atlasHeight = 0;
    };

    explicit VLFontGlyphAtlases(std::shared_ptr<VLFontAtlasPool> pool);
    ~VLFontGlyphAtlases();
    VLFontGlyphAtlases(const VLFontGlyphAtlases&) = delete;
    VLFontGlyphAtlases& operator=(const VLFontGlyphAtlases&) = delete;

    // Every glyph gets a texture of its own from now on.
    void setSingleGlyphTextures(bool single) { _singleGlyphTextures = single; }

    // Finds room for a `width` × `height` bitmap (multiples of 8), opening a texture when it needs one;
    // kNoAtlas, with no texture coordinates, past the limit.
    Placement place(int32_t width, int32_t height);
    // Writes the bitmap's bytes where it was placed: into its own texture at once, into the atlas being
    // packed at the next flushUploads().
    void upload(const Placement& placement, std::span<const uint8_t> pixels, int32_t width, int32_t height);
    // Writes the bitmaps waiting for the atlas being packed; nothing samples them before.
    void flushUploads();

    const std::shared_ptr<VLFontAtlasPool>& pool() const { return _pool; }
    const std::vector<std::shared_ptr<VLGLTexture>>& textures() const { return _textures; }
    size_t count() const { return _textures.size(); }
    // Whether a bitmap was placed nowhere.
    bool isFull() const { return _full; }

private:
    // False, opening nothing, past the limit.
    bool openTexture(int32_t width, int32_t height);
    // Opens the next atlas to pack, big enough for the bitmap.
    bool openPackedAtlas(int32_t width, int32_t height);
    // Writes what waits for the atlas being packed and packs none until place() opens another.
    void closePackedAtlas();

    std::shared_ptr<VLFontAtlasPool> _pool;
    bool _singleGlyphTextures = false;
    std::vector<std::shared_ptr<VLGLTexture>> _textures;
    // Per texture, how far down its bitmaps reach, which is all a pooled atlas needs cleared.
    std::vector<int32_t> _writtenRows;
    uint64_t _bytes = 0;
    bool _full = false;
    // The shelf cursor in the atlas being packed (1-based, 0 when there is none): next free x, top of the
    // current row, height of the current row.
    size_t _packedAtlas = 0;
    int32_t _packedSide = 0;
    int32_t _nextAtlasSide = VLFontAtlasPool::kFirstAtlasSide;
    float _lineX = 0;
    float _lineY = 0;
    float _lineH = 0;
    // Whole rows of the atlas being packed from the top of a shelf not yet closed down, holding its
    // bitmaps so far; the rows from _stagedDirtyTop to _stagedDirtyBottom wait to be written.
    std::vector<uint8_t> _staged;
    int32_t _stagedTop = 0;
    int32_t _stagedDirtyTop = 0;
    int32_t _stagedDirtyBottom = 0;
};
