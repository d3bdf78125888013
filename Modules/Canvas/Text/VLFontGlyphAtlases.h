#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

class VLGLTexture;

// The alpha textures of one font: glyph bitmaps packed in shelves into 1024 × 1024 atlases, or a texture
// per glyph for fonts too tall to share one (and for a single bitmap too big for an atlas). Textures only
// grow in number; nothing is ever evicted.
//
// On the runtime's JavaScript thread, with its GL context current.
class VLFontGlyphAtlases {
public:
    static constexpr int32_t kAtlasSide = 1024;

    // Where a bitmap went: its texture (1-based) and its texture coordinates' origin.
    struct Placement {
        uint16_t atlas = 0;
        float u = 0;
        float v = 0;
        int32_t atlasWidth = 0;
        int32_t atlasHeight = 0;
    };

    // Every glyph gets a texture of its own from now on.
    void setSingleGlyphTextures(bool single) { _singleGlyphTextures = single; }

    // Places a `width` × `height` bitmap (multiples of 8) and uploads its bytes.
    Placement place(std::span<const uint8_t> pixels, int32_t width, int32_t height);

    const std::vector<std::shared_ptr<VLGLTexture>>& textures() const { return _textures; }
    size_t count() const { return _textures.size(); }

private:
    void openTexture(int32_t width, int32_t height);

    bool _singleGlyphTextures = false;
    std::vector<std::shared_ptr<VLGLTexture>> _textures;
    // The shelf cursor in the atlas being packed (1-based, 0 when there is none): next free x, top of the
    // current row, height of the current row.
    size_t _packedAtlas = 0;
    float _lineX = 0;
    float _lineY = 0;
    float _lineH = 0;
};
