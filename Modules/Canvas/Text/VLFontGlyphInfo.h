#pragma once

#include "Platform/Foundation/VLRect.h"

#include <cstdint>
#include <vector>

// Where one glyph of one face lies in a font's atlases, made when the glyph is first laid out and never
// moved after (layouts' records point at it). The quad, in points, is the glyph's box grown by the
// font's padding, its origin floored; u and v are the quad's origin in the atlas, uvWidth and uvHeight its
// extent there (0 for a glyph that draws nothing). Atlas 0 means not yet rasterised. The bitmap written
// there is kept too (rows upward) for composing whole lines, in fonts at scale 1 that share atlases;
// empty otherwise, and for a glyph that draws nothing.
struct VLFontGlyphInfo {
    float quadX = 0;
    float quadY = 0;
    float quadWidth = 0;
    float quadHeight = 0;
    VLRect bounds;
    uint16_t atlas = 0;
    float u = 0;
    float v = 0;
    float uvWidth = 0;
    float uvHeight = 0;
    std::vector<uint8_t> bitmap;
    int32_t bitmapWidth = 0;
    int32_t bitmapHeight = 0;
};

// One glyph of a laid-out line: its atlas (1-based), its glyph, where its pen stands from the line's
// origin (points) and its info.
struct VLFontGlyphRecord {
    uint16_t atlas = 0;
    uint16_t glyph = 0;
    float x = 0;
    const VLFontGlyphInfo* info = nullptr;
};
static_assert(sizeof(VLFontGlyphRecord) == 16);
