/*
 * Makes one FreeType face at one size for shaping and measuring. create checks the size, opens a
 * face of its own through the descriptor, sets the size in points, and applies a variable weight
 * and a rightward skew when the style asks for them. The constructor then turns the face's
 * font-unit metrics into points and wraps the face in a HarfBuzz font. xHeight prefers the OS/2
 * table's figure and otherwise measures the outline of "x".
 */
#include "Platform/Text/VLTextFont.h"

#include "Platform/Text/VLGlyphRasterizer.h"

#include FT_MULTIPLE_MASTERS_H
#include FT_TRUETYPE_TABLES_H

#include <hb-ft.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// FreeType keeps sizes in 26.6 with a 16-bit whole part.
constexpr double kLargestSize = 32767;

// Sets the weight axis of a variable face, within its range; the other axes keep their defaults.
void setWeight(FT_Face face, double weight) {
    FT_MM_Var* variations = nullptr;
    // Faces without variation axes keep their design unchanged.
    if (!FT_HAS_MULTIPLE_MASTERS(face) || FT_Get_MM_Var(face, &variations) != 0)
        return;
    // Every axis is written, so each one starts at its default and only the weight axis moves.
    std::vector<FT_Fixed> coordinates(variations->num_axis);
    for (FT_UInt axis = 0; axis < variations->num_axis; ++axis) {
        const FT_Var_Axis& info = variations->axis[axis];
        coordinates[axis] = info.def;
        // The weight is converted to 16.16 and clamped to the axis: 700 becomes 45875200, and 1000
        // on a 100 to 900 axis is held at 900.
        if (info.tag == VLPlatformFontDescriptor::kWeightAxisTag)
            coordinates[axis] = std::clamp(FT_Fixed(std::lround(weight * 65536)), info.minimum, info.maximum);
    }
    FT_Set_Var_Design_Coordinates(face, FT_UInt(coordinates.size()), coordinates.data());
    // The axis description is freed once the coordinates are set.
    FT_Done_MM_Var(VLFreeTypeFace::library(), variations);
}

} // namespace

std::unique_ptr<VLTextFont> VLTextFont::create(VLPlatformFontDescriptorRef descriptor, double size,
                                               const VLTextFontStyle& style) {
    if (!descriptor || !std::isfinite(size) || size <= 0 || size > kLargestSize)
        return nullptr;
    std::unique_ptr<VLFreeTypeFace> face = descriptor->openFace();
    if (!face || !FT_IS_SCALABLE(face->face()) || face->face()->units_per_EM == 0)
        return nullptr;
    // The 26.6 size at 72 dpi makes one point one pixel: 12 points is passed as 768.
    if (FT_Set_Char_Size(face->face(), 0, FT_F26Dot6(std::lround(size * 64)), 72, 72) != 0)
        return nullptr;
    if (style.weight && std::isfinite(*style.weight) && descriptor->hasWeightAxis())
        setWeight(face->face(), *style.weight);
    if (style.skewed) {
        // x' = x + c·y, so the outlines lean right; advances lie on the baseline and stay as they are.
        FT_Matrix skew{1 << 16, FT_Fixed(std::lround(kSkew * 65536)), 0, 1 << 16};
        FT_Set_Transform(face->face(), &skew, nullptr);
    }
    return std::unique_ptr<VLTextFont>(new VLTextFont(std::move(descriptor), std::move(face), size));
}

VLTextFont::VLTextFont(VLPlatformFontDescriptorRef descriptor, std::unique_ptr<VLFreeTypeFace> face,
                       double size)
    : _descriptor(std::move(descriptor)), _face(std::move(face)), _size(size) {
    const FT_Face ft = _face->face();
    // The earlier units_per_EM check in create keeps this division from being by zero.
    const double perUnit = size / ft->units_per_EM;
    _ascent = ft->ascender * perUnit;
    _descent = -ft->descender * perUnit;
    // Descenders are negative in FreeType: with ascender 1900, descender -500 and height 2400,
    // leading is 0, and a smaller height is held at 0.
    _leading = std::max(0.0, (ft->height - (ft->ascender - ft->descender)) * perUnit);
    // Advances and offsets as the outlines give them: positions scale linearly with the size.
    _harfBuzzFont = hb_ft_font_create(ft, nullptr);
    // These load flags match the rasterizer's, so shaping advances are unhinted too.
    hb_ft_font_set_load_flags(_harfBuzzFont, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP);
}

VLTextFont::~VLTextFont() {
    hb_font_destroy(_harfBuzzFont);
}

bool VLTextFont::hasCharacter(char32_t character) const {
    // Glyph index 0 means the character map has no glyph for it.
    return FT_Get_Char_Index(_face->face(), FT_ULong(character)) != 0;
}

double VLTextFont::xHeight() const {
    const FT_Face ft = _face->face();
    // The sxHeight field exists only from OS/2 version 2 on.
    if (const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(ft, FT_SFNT_OS2));
        os2 && os2->version >= 2 && os2->sxHeight > 0)
        return os2->sxHeight * _size / ft->units_per_EM;
    const FT_UInt glyph = FT_Get_Char_Index(ft, 'x');
    const std::optional<VLRect> box = glyph ? VLGlyphRasterizer::bounds(*this, glyph) : std::nullopt;
    // The top of the box (origin.y plus height) is the outline's highest point in points.
    return box ? box->origin.y + box->size.height : 0;
}
