#pragma once

#include "Modules/Canvas/Text/VLFontDescriptor.h"
#include "Modules/Canvas/Text/VLFontGlyphAtlases.h"
#include "Modules/Canvas/Text/VLFontGlyphInfo.h"
#include "Modules/Canvas/Text/VLFontLayout.h"
#include "Modules/Canvas/Text/VLFontStringMasks.h"
#include "Platform/Foundation/VLCache.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class VLCanvas2DRenderingContext;
struct VLCanvasLength;
class VLTextFont;
class VLTextShaper;

// A font's figures: its size, its rounded ascent and descent, its leading and x-height (points), the
// contents scale its glyphs are drawn at, the padding around each glyph, and whether it fills or
// outlines (with the line width).
struct VLFontStyle {
    float pointSize = 0;
    float ascent = 0;
    float descent = 0;
    float leading = 0;
    float contentsScale = 1;
    float glyphPadding = 0;
    float xHeight = 0;
    float lineWidth = 0;
    bool fill = true;
};

// One font at one contents scale, filled or outlined: it lays strings out into glyph records and keeps
// every glyph it has laid out rasterised in its atlases, once per (face, glyph). A font the platform
// cannot make lays nothing out.
//
// On the runtime's JavaScript thread with its GL context current; its FreeType faces serve that thread.
class VLFont {
public:
    static constexpr size_t kLayoutCacheLimit = 128;

    // Its textures come from the pool, and go back to it; without one the font keeps a pool of its own.
    VLFont(VLFontDescriptorRef descriptor, bool fill, float lineWidth, float contentsScale,
           std::shared_ptr<VLFontAtlasPool> pool = nullptr);
    ~VLFont();
    VLFont(const VLFont&) = delete;
    VLFont& operator=(const VLFont&) = delete;

    // The string laid out on one line with the spacings (points) as tracking; nullptr for an empty string
    // or a font the platform cannot make. The same string and spacings give the same layout while it is
    // cached.
    VLFontLayoutRef layoutForString(std::u16string_view string, float letterSpacing = 0,
                                    float wordSpacing = 0);

    const VLFontStyle& style() const { return _style; }
    const VLFontDescriptorRef& descriptor() const { return _descriptor; }
    bool hasPlatformFont() const { return _shaper != nullptr; }
    // Fonts taller than 512 device pixels give each glyph a texture of its own.
    bool usesSingleGlyphTextures() const { return _useSingleGlyphTextures; }
    const std::vector<std::shared_ptr<VLGLTexture>>& textures() const { return _atlases.textures(); }
    // Whether its atlases reached their limit and a glyph laid out since draws nothing.
    bool isFull() const { return _atlases.isFull(); }
    // The info of a glyph laid out so far in the face of that full name, or nullptr.
    const VLFontGlyphInfo* glyphInfo(const std::string& fullName, uint32_t glyph) const;

    // Drawing into a 2D context under its state (spacing, alignment, baseline, colour, transform): pushes
    // the string's glyph quads, squeezed to `maxWidth` when that is above 0 and the line is wider. A line
    // that lands on whole device pixels unscaled and unsqueezed pushes the quads of its masks instead,
    // sampled texel for texel, except in a shadow's pass, whose framebuffer may lie a fraction of a pixel
    // off.
    void drawString(std::u16string_view string, VLCanvas2DRenderingContext& context, float x, float y,
                    float maxWidth, bool shadowPass = false);
    // The line's metrics under the context's spacing, baseline and alignment; the font's figures for an
    // empty string too.
    VLTextMetrics measureString(std::u16string_view string, VLCanvas2DRenderingContext& context);
    // What the baseline (an index of VLTextBaselineEnumNames) adds to y.
    float yOffsetForBaseline(int32_t baseline) const;
    // A spacing setting in CSS pixels, "em" and "rem" counting the font's size.
    float pixelsOfLength(const VLCanvasLength& length) const;

private:
    using GlyphInfos = std::unordered_map<uint32_t, VLFontGlyphInfo>;

    // From the thread's font cache, which a font made afresh in the same face finds warm.
    static std::shared_ptr<VLTextFont> mainFontWithDesc(const VLFontDescriptor& descriptor);
    static std::shared_ptr<VLTextFont> fontOfFace(const VLFontFace& face, double size,
                                                  const VLFontDescriptor& descriptor);
    void readStyle(const VLTextFont& font);
    // The infos of the shaper's font `index`, under that face's full name.
    GlyphInfos& glyphInfos(uint32_t index);
    // Rasterises the glyph into an atlas; returns its atlas number.
    uint16_t fillGlyphInfo(VLFontGlyphInfo& info, uint32_t glyph, const VLTextFont& font);
    // Pushes the quads of the line's masks at the snapped origin; false when the line cannot be drawn
    // from masks.
    bool drawMask(const VLFontLayoutRef& layout, VLCanvas2DRenderingContext& context, float x, float y,
                  uint32_t color);
    std::shared_ptr<const VLFontLayout> makeLayout(std::u16string_view string, float letterSpacing,
                                                   float wordSpacing);

    VLFontDescriptorRef _descriptor;
    std::unique_ptr<VLTextShaper> _shaper; // the main face and its fallbacks; nullptr without a platform font
    VLFontStyle _style;
    bool _useSingleGlyphTextures = false;
    VLFontGlyphAtlases _atlases;
    VLFontStringMasks _stringMasks;
    std::vector<uint8_t> _pixels; // one glyph's bitmap, reused
    VLCache<std::u16string, VLFontLayoutRef> _layoutCache{kLayoutCacheLimit};
    VLCache<std::u16string, VLFontLayoutRef> _spacedLayoutCache{kLayoutCacheLimit};
    // Full name → glyph → info; nodes never move, so records may point at the infos.
    std::unordered_map<std::string, GlyphInfos> _glyphInfoMap;
    std::vector<GlyphInfos*> _glyphInfosOfShaperFont;
};

using VLFontRef = std::shared_ptr<VLFont>;
