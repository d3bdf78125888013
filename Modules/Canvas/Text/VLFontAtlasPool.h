#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class VLGLTexture;

// The glyph textures of the fonts that share it (a cache's fonts, or one font's own): it opens them,
// counts the bytes they hold, and keeps up to four atlases that fonts let go for the next font that opens
// one of their size. A new atlas costs the driver fresh memory to fault in and zero, a megabyte for the
// largest, more than the glyphs a paragraph draws into it. A kept atlas is handed out only when nothing
// else holds it (a 2D context still batching quads of it holds it), and cleared as far down as glyphs
// were written in it, so it starts as blank as a new one and no glyph of an earlier font is ever sampled.
//
// On the runtime's JavaScript thread; open() with its GL context current.
class VLFontAtlasPool {
public:
    // Atlases are squares of a power of two from the first side to the largest.
    static constexpr int32_t kAtlasSide = 1024;
    static constexpr uint64_t kAtlasBytes = uint64_t(kAtlasSide) * kAtlasSide;
    static constexpr int32_t kFirstAtlasSide = 256;
    // The least a texture counts, however small.
    static constexpr uint64_t kPageBytes = 4096;
    static constexpr size_t kSpareLimit = 4;

    VLFontAtlasPool() = default;
    VLFontAtlasPool(const VLFontAtlasPool&) = delete;
    VLFontAtlasPool& operator=(const VLFontAtlasPool&) = delete;

    // What an alpha texture of the size holds: a byte a texel, and at least a page, which the driver
    // keeps for the smallest texture too.
    static uint64_t bytesOfTexture(int32_t width, int32_t height);

    // Whether a texture of the sides is an atlas.
    static bool isAtlasSized(int32_t width, int32_t height);

    // An alpha texture of the size: a kept atlas of the size when one is free, else a new one.
    std::shared_ptr<VLGLTexture> open(int32_t width, int32_t height);
    // A font lets a texture go whose first `writtenRows` rows it wrote; an atlas is kept while there is
    // room.
    void close(std::shared_ptr<VLGLTexture> texture, int32_t writtenRows);

    // The bytes of the textures open in fonts; kept atlases are not counted.
    uint64_t bytes() const { return _bytes; }
    size_t spareCount() const { return _spares.size(); }

private:
    struct Spare {
        std::shared_ptr<VLGLTexture> atlas;
        int32_t writtenRows = 0;
    };

    // A kept atlas of the side that nothing else holds, cleared; nullptr when there is none.
    std::shared_ptr<VLGLTexture> takeSpare(int32_t side);
    static void clearRows(VLGLTexture& atlas, int32_t rows);

    uint64_t _bytes = 0;
    std::vector<Spare> _spares;
};
