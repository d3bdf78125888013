/*
 * Turns strings into glyph layouts for canvas text. The constructor resolves the descriptor to a
 * platform font through the thread's font cache, reads its figures into the style and hands the
 * font to a shaper. layoutForString then shapes a string and caches the layout by string and
 * spacings. It rasterises each glyph not seen before into the atlases, keyed by the face's full
 * name so fallback faces keep their own glyphs. Layout records hold pointers into the glyph-info
 * map nodes.
 */
#include "Modules/Canvas/Text/VLFont.h"

#include "Modules/Canvas/GL/VLGLTexture.h"
#include "Platform/Text/VLFontCatalog.h"
#include "Platform/Text/VLGlyphRasterizer.h"
#include "Platform/Text/VLTextFontCache.h"
#include "Platform/Text/VLTextShaper.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// The size used when the descriptor's size is 0.
constexpr double kDefaultSize = 10;
// Device-pixel height (ascent plus descent, times contents scale) above which each glyph gets a
// texture of its own.
constexpr double kTallFont = 512;
// Limits on a glyph bitmap side in device pixels. A glyph outside them gets a blank 8 by 8
// placement instead.
constexpr double kSmallestBitmap = 8;
constexpr double kLargestBitmap = 4096;

// Families whose ascent is raised by 15 % of the line, as widgets laid out for them expect.
bool raisesAscent(const std::string& name) {
    return name == "Times" || name == "Helvetica" || name == "Courier";
}

// The spaced cache's key: both spacings in hexadecimal, then the string.
std::u16string spacedKey(std::u16string_view string, float letterSpacing, float wordSpacing) {
    // %a writes each spacing exactly in hexadecimal, so two different spacings never share a key.
    // The clamp keeps a failed or truncated snprintf inside the buffer.
    char prefix[80];
    const int length =
        std::snprintf(prefix, sizeof prefix, "%a %a ", double(letterSpacing), double(wordSpacing));
    std::u16string key(prefix, prefix + std::clamp(length, 0, int(sizeof prefix) - 1));
    key.append(string);
    return key;
}

// A glyph the rasteriser cannot bound, or whose bounds hold a non-finite part, counts as having no
// ink.
VLRect finiteOrZero(const std::optional<VLRect>& bounds) {
    if (!bounds || !std::isfinite(bounds->origin.x) || !std::isfinite(bounds->origin.y) ||
        !std::isfinite(bounds->size.width) || !std::isfinite(bounds->size.height))
        return VLRectZero;
    return *bounds;
}

// A bitmap side for a quad side: a multiple of 8 always above the scaled side; 0 when out of range.
int32_t bitmapSide(double scale, double quadSide) {
    // Example: scale 2 and a quad side of 13 give floor(26 / 8 + 1) × 8 = 32. A scaled side of
    // exactly 24 also gives 32, since floor(x / 8 + 1) × 8 is always above x.
    const double side = std::floor(scale * quadSide / 8 + 1) * 8;
    return side >= kSmallestBitmap && side <= kLargestBitmap ? int32_t(side) : 0;
}

} // namespace

VLFont::VLFont(VLFontDescriptorRef descriptor, bool fill, float lineWidth, float contentsScale,
               std::shared_ptr<VLFontAtlasPool> pool)
    : _descriptor(std::move(descriptor)), _atlases(pool), _stringMasks(_atlases.pool()) {
    _style.contentsScale = contentsScale;
    _style.fill = fill;
    _style.lineWidth = lineWidth;
    // Outlined glyphs get the full line width as extra padding, to make room for the stroke.
    _style.glyphPadding = fill ? 2.0f : 2.0f + lineWidth;
    // Without a descriptor or a platform font, the style keeps its zero figures and there is no
    // shaper, so layoutForString returns nullptr.
    if (std::shared_ptr<VLTextFont> font = _descriptor ? mainFontWithDesc(*_descriptor) : nullptr) {
        readStyle(*font);
        _shaper = std::make_unique<VLTextShaper>(std::move(font));
    }
    // Needs the ascent and descent from readStyle, so it must come after it. Example: scale 2 with
    // ascent 250 and descent 60 gives 620 > 512, so each glyph gets its own texture.
    _useSingleGlyphTextures = double(contentsScale) * (double(_style.ascent) + _style.descent) > kTallFont;
    _atlases.setSingleGlyphTextures(_useSingleGlyphTextures);
}

VLFont::~VLFont() = default;

void VLFont::readStyle(const VLTextFont& font) {
    // Runs only when a descriptor exists. The point size is the descriptor's own, even when it is
    // 0 and the platform font was made at 10.
    _style.pointSize = _descriptor->size();
    _style.leading = float(font.leading());
    double ascent = font.ascent();
    const double descent = font.descent();
    if (raisesAscent(_descriptor->name()))
        ascent += std::round(0.15 * (ascent + descent));
    _style.ascent = float(std::round(ascent));
    _style.descent = float(std::round(descent));
    _style.xHeight = float(font.xHeight());
}

std::shared_ptr<VLTextFont> VLFont::mainFontWithDesc(const VLFontDescriptor& descriptor) {
    const double size = descriptor.size() == 0 ? kDefaultSize : descriptor.size();
    if (descriptor.face())
        return fontOfFace(*descriptor.face(), size, descriptor);
    VLFontCatalog& catalog = VLFontCatalog::shared();
    const int weight = VLFontWeightFromCSS(descriptor.weight());
    VLPlatformFontDescriptorRef face;
    // Uses a system face, a family face, or otherwise a face looked up by exact name (Helvetica
    // when the name is empty). A null face yields no font.
    if (descriptor.isSystemFont())
        face = catalog.systemFace(descriptor.name(), descriptor.isItalic(), weight);
    else if (descriptor.isFamilyName())
        face = catalog.faceForFamily(descriptor.name(), descriptor.isItalic(), weight);
    else
        face = catalog.faceNamed(descriptor.name().empty() ? "Helvetica" : descriptor.name());
    if (!face)
        return nullptr;
    VLTextFontStyle style;
    style.weight = weight;
    // Only an upright face stands in for an italic one by slanting.
    style.skewed = descriptor.isItalic() && !face->isItalic();
    return VLTextFontCache::current().font(face, size, style);
}

std::shared_ptr<VLTextFont> VLFont::fontOfFace(const VLFontFace& face, double size,
                                               const VLFontDescriptor& descriptor) {
    const VLPlatformFontDescriptorRef& data = face.fontDescriptor();
    if (!data)
        return nullptr;
    VLTextFontStyle style;
    if (face.hasWeightAxis())
        style.weight = std::clamp(descriptor.weight(), face.minimumWeight(),
                                  std::max(face.minimumWeight(), face.maximumWeight()));
    // Slants only a face that declares itself normal and whose data is not italic.
    style.skewed = descriptor.isItalic() && face.style() == VLFontFace::Normal && !data->isItalic();
    return VLTextFontCache::current().font(data, size, style);
}

const VLFontGlyphInfo* VLFont::glyphInfo(const std::string& fullName, uint32_t glyph) const {
    const auto face = _glyphInfoMap.find(fullName);
    if (face == _glyphInfoMap.end())
        return nullptr;
    const auto info = face->second.find(glyph);
    return info == face->second.end() ? nullptr : &info->second;
}

VLFont::GlyphInfos& VLFont::glyphInfos(uint32_t index) {
    // Grows the table with null slots. Each slot caches the address of that face's info map, which
    // stays valid because unordered_map never moves its nodes on rehash. Shaper fonts with the
    // same full name share one map.
    if (index >= _glyphInfosOfShaperFont.size())
        _glyphInfosOfShaperFont.resize(index + 1, nullptr);
    GlyphInfos*& infos = _glyphInfosOfShaperFont[index];
    if (!infos)
        infos = &_glyphInfoMap[_shaper->font(index).descriptor()->fullName()];
    return *infos;
}

VLFontLayoutRef VLFont::layoutForString(std::u16string_view string, float letterSpacing, float wordSpacing) {
    // Empty strings and fonts without a shaper return nullptr without touching either cache.
    if (string.empty() || !_shaper)
        return nullptr;
    const bool spaced = letterSpacing != 0 || wordSpacing != 0;
    // Spaced strings carry the spacing prefix and live in a cache of their own, so spaced and
    // unspaced entries never evict or match each other.
    VLCache<std::u16string, VLFontLayoutRef>& cache = spaced ? _spacedLayoutCache : _layoutCache;
    std::u16string key = spaced ? spacedKey(string, letterSpacing, wordSpacing) : std::u16string(string);
    // A hit returns the same shared layout object, so repeated calls share records until the cache
    // drops the entry.
    if (std::optional<VLFontLayoutRef> cached = cache.objectForKey(key))
        return std::move(*cached);
    VLFontLayoutRef layout = makeLayout(string, letterSpacing, wordSpacing);
    cache.setObjectForKey(layout, key);
    return layout;
}

std::shared_ptr<const VLFontLayout> VLFont::makeLayout(std::u16string_view string, float letterSpacing,
                                                       float wordSpacing) {
    const VLShapedLine line = _shaper->shape(string, letterSpacing, wordSpacing);
    std::vector<VLFontGlyphRecord> records(line.glyphs.size());
    VLTextMetrics metrics;
    metrics.width = float(line.width);
    double ascent = 0;
    double descent = 0;
    double left = INFINITY;
    double right = -INFINITY;
    for (size_t index = 0; index < records.size(); ++index) {
        const VLShapedGlyph& glyph = line.glyphs[index];
        // operator[] creates an empty info for a glyph seen for the first time. The glyph is
        // rasterised only while its atlas number is 0, so later layouts reuse the bitmap.
        VLFontGlyphInfo& info = glyphInfos(glyph.font)[glyph.glyph];
        if (info.atlas == 0)
            info.atlas = fillGlyphInfo(info, glyph.glyph, _shaper->font(glyph.font));
        VLFontGlyphRecord& record = records[index];
        record.atlas = info.atlas;
        record.glyph = uint16_t(glyph.glyph);
        record.x = float(glyph.x + glyph.offset.x);
        record.info = &info;
        // Glyphs without ink, such as spaces, still get a record but do not widen the line's
        // bounds.
        if (info.bounds.size.width <= 0 || info.bounds.size.height <= 0)
            continue;
        // Bounds run upward from the baseline. A glyph with origin y −2 and height 10 gives ascent
        // 8 and descent 2, and neither value drops below 0.
        ascent = std::max(ascent, info.bounds.origin.y + info.bounds.size.height);
        descent = std::max(descent, -info.bounds.origin.y);
        right = std::max(right, info.bounds.origin.x + info.bounds.size.width + record.x);
        left = std::min(left, info.bounds.origin.x + record.x);
    }
    // The new glyphs' bitmaps, written once for the whole line before anything samples them.
    _atlases.flushUploads();
    metrics.ascent = float(ascent);
    metrics.descent = float(descent);
    // If right is still −infinity, no glyph had ink, and left and right keep their starting
    // values. Left is negated: ink that begins 1 point right of the origin gives left −1.
    if (right != -INFINITY) {
        metrics.left = float(-left);
        metrics.right = float(right);
    }
    // Drawing switches textures once per atlas.
    if (_atlases.count() > 1)
        std::stable_sort(
            records.begin(), records.end(),
            [](const VLFontGlyphRecord& a, const VLFontGlyphRecord& b) { return a.atlas < b.atlas; });
    return std::make_shared<const VLFontLayout>(std::move(records), metrics);
}

uint16_t VLFont::fillGlyphInfo(VLFontGlyphInfo& info, uint32_t glyph, const VLTextFont& font) {
    const VLRect bounds = finiteOrZero(VLGlyphRasterizer::bounds(font, glyph));
    info.bounds = bounds;
    const double padding = _style.glyphPadding;
    const double scale = _style.contentsScale;
    // Origins are floored to whole points, then padded on every side. Example: origin x 1.3, width
    // 6 and padding 2 give quadX −1 and quadWidth 10.
    info.quadX = float(std::floor(bounds.origin.x) - padding);
    info.quadY = float(std::floor(bounds.origin.y) - padding);
    info.quadWidth = float(bounds.size.width + 2 * padding);
    info.quadHeight = float(bounds.size.height + 2 * padding);
    int32_t width = bitmapSide(scale, info.quadWidth);
    int32_t height = bitmapSide(scale, info.quadHeight);
    const bool drawable = width != 0 && height != 0;
    // An empty or oversized glyph still takes a blank 8 by 8 placement, so its info receives an
    // atlas number.
    if (!drawable)
        width = height = int32_t(kSmallestBitmap);
    const VLFontGlyphAtlases::Placement placement = _atlases.place(width, height);
    // With no placement, the info gets no texture coordinates, and the no-atlas number is returned
    // as its atlas.
    if (placement.atlas == VLFontGlyphAtlases::kNoAtlas)
        return placement.atlas;
    info.u = placement.u;
    info.v = placement.v;
    if (drawable && placement.atlasWidth > 0 && placement.atlasHeight > 0) {
        // UVs cover the scaled quad, not the whole bitmap. Example: a 10-point quad at scale 2 in
        // a 1024-wide atlas spans 20 / 1024.
        info.uvWidth = float(scale * info.quadWidth / placement.atlasWidth);
        info.uvHeight = float(scale * info.quadHeight / placement.atlasHeight);
    }
    // The buffer is zeroed on every call, so a placeholder uploads blank and no earlier glyph's
    // pixels remain.
    _pixels.assign(size_t(width) * size_t(height), 0);
    if (drawable) {
        // Rows run upward from the quad's bottom edge, as the quads sample them. The quad's texture
        // origin is the bitmap's second texel in each direction (a texel of margin against the atlas
        // neighbours' edges under filtering), so the glyph is drawn one texel in from the bitmap's
        // bottom-left corner: the quad's origin then samples the glyph at the quad's origin, and its ink
        // lies where the glyph's outline does.
        const VLPoint topLeft{info.quadX - 1 / scale, info.quadY + (height - 1) / scale};
        const std::optional<double> outline =
            _style.fill ? std::nullopt : std::optional<double>(_style.lineWidth);
        VLGlyphRasterizer::drawCoverage(font, glyph, _pixels, uint32_t(width), uint32_t(height), scale,
                                        topLeft, outline, true);
    }
    // Uploads gathered here are written out when makeLayout flushes the atlases after the whole
    // line.
    _atlases.upload(placement, _pixels, width, height);
    // Only lines at scale 1 in shared atlases are drawn from masks, which compose from these.
    if (drawable && info.uvWidth > 0 && scale == 1 && !_useSingleGlyphTextures) {
        info.bitmap = _pixels;
        info.bitmapWidth = width;
        info.bitmapHeight = height;
    }
    return placement.atlas;
}
