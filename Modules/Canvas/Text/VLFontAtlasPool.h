#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class VLGLTexture;

// The glyph textures of the fonts that share it (a cache's fonts, or one font's own): it opens them, and
// keeps up to four 1024 × 1024 atlases that fonts let go for the next font that opens one. A new atlas
// costs the driver a megabyte of fresh memory to fault in and zero, more than the glyphs a paragraph
// draws into it. A kept atlas is handed out only when nothing else holds it (a 2D context still batching
// quads of it holds it), and cleared as far down as glyphs were written in it, so it starts as blank as a
// new one and no glyph of an earlier font is ever sampled.
//
// On the runtime's JavaScript thread; open() with its GL context current.
class VLFontAtlasPool {
public:
    static constexpr int32_t kAtlasSide = 1024;
    static constexpr size_t kSpareLimit = 4;

    VLFontAtlasPool() = default;
    VLFontAtlasPool(const VLFontAtlasPool&) = delete;
    VLFontAtlasPool& operator=(const VLFontAtlasPool&) = delete;

    // An alpha texture of the size: a kept atlas for an atlas's size when one is free, else a new one.
    std::shared_ptr<VLGLTexture> open(int32_t width, int32_t height);
    // A font lets a texture go whose first `writtenRows` rows it wrote; an atlas is kept while there is
    // room.
    void close(std::shared_ptr<VLGLTexture> texture, int32_t writtenRows);

    size_t spareCount() const { return _spares.size(); }

private:
    struct Spare {
        std::shared_ptr<VLGLTexture> atlas;
        int32_t writtenRows = 0;
    };

    // A kept atlas that nothing else holds, cleared; nullptr when there is none.
    std::shared_ptr<VLGLTexture> takeSpare();
    static void clearRows(VLGLTexture& atlas, int32_t rows);

    std::vector<Spare> _spares;
};
