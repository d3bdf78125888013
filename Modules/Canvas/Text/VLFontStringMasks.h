#pragma once

#include "Modules/Canvas/Text/VLFontLayout.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

class VLCanvas2DRenderingContext;
class VLFontAtlasPool;
class VLGLTexture;

// The coverage of whole laid-out lines, each composed once on the CPU from its glyphs' bitmaps as their
// quads sample them (filtered linearly at the pens' fractional positions), and kept in one alpha texture
// of the font. A line drawn at whole device pixels with no scale is then a quad or a few, sampled texel
// for texel, instead of a quad per glyph: llvmpipe shades in blocks of 4 × 4 pixels, and a glyph's small
// quad is mostly the edges of its blocks.
//
// Masks are packed in shelves; when one no longer fits, every mask is dropped and packing starts over.
//
// On the runtime's JavaScript thread with its GL context current, like the font that owns it.
class VLFontStringMasks {
public:
    static constexpr int32_t kSide = 512;
    // Lines whose mask holds no ink take no room; this bounds how many are remembered.
    static constexpr size_t kEntryLimit = 4096;

    // One mask of a line: its top-left pixel from the line's snapped origin, its size in pixels, and its
    // texels in the texture, the origin at its bottom row, as the glyphs' quads have theirs.
    struct Mask {
        int32_t left = 0;
        int32_t top = 0;
        int32_t width = 0;
        int32_t height = 0;
        float u = 0;
        float v = 0;
        float uvWidth = 0;
        float uvHeight = 0;
    };

    explicit VLFontStringMasks(std::shared_ptr<VLFontAtlasPool> pool);
    ~VLFontStringMasks();
    VLFontStringMasks(const VLFontStringMasks&) = delete;
    VLFontStringMasks& operator=(const VLFontStringMasks&) = delete;

    // The line's masks, composed and written at its first use from the records whose atlas is one of the
    // font's `atlasCount`: one for each run of glyphs whose quads do not overlap (none for a line with no
    // ink), drawn in order. nullptr for a line too large for the texture. Making room draws what the
    // context has batched first, since it may sample the masks dropped.
    const std::vector<Mask>* masksFor(const VLFontLayoutRef& layout, size_t atlasCount,
                                      VLCanvas2DRenderingContext& context);
    // nullptr until the first mask with ink.
    const std::shared_ptr<VLGLTexture>& texture() const { return _texture; }

private:
    struct Entry {
        VLFontLayoutRef layout; // held, so that no other layout takes its address while the entry lives
        std::vector<Mask> masks;
    };

    // A place for a `width` × `height` block, dropping every mask when the texture is full; false when
    // it cannot fit at all.
    bool place(int32_t width, int32_t height, VLCanvas2DRenderingContext& context, int32_t& x, int32_t& y);
    // Writes the `width` × `height` coverage at `pixels` (rows `rowBytes` apart, the top first) as a mask
    // whose top-left pixel lies at (`left`, `top`) from the line's origin; false when it cannot fit.
    bool writeMask(const uint8_t* pixels, size_t rowBytes, int32_t left, int32_t top, int32_t width,
                   int32_t height, VLCanvas2DRenderingContext& context, std::vector<Mask>& masks);
    void dropAll(VLCanvas2DRenderingContext& context);

    std::shared_ptr<VLFontAtlasPool> _pool;
    std::shared_ptr<VLGLTexture> _texture;
    int32_t _writtenRows = 0;
    std::unordered_map<const VLFontLayout*, Entry> _entries;
    // Counts the times every mask was dropped.
    uint64_t _generation = 0;
    // The shelf cursor: next free x, top of the current row, height of the current row.
    int32_t _lineX = 0;
    int32_t _lineY = 0;
    int32_t _lineH = 0;
    std::vector<uint8_t> _canvas; // one line's coverage being composed, reused
    std::vector<uint8_t> _upload; // its inked part, rows upward, reused
};
