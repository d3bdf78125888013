// libFuzzer target for font data: any bytes either fail with one of the three reasons or give a face
// whose names are UTF-8, whose weight is from 1 to 1000, whose bytes open again as a face and whose
// first glyphs and the glyph of "a" load as outlines (at the heaviest weight too, for a variable face)
// that FreeType can walk. FreeType only: no GL context.
#include "Modules/Canvas/Text/VLFontDescriptorFromData.h"
#include "Platform/Foundation/VLUnicode.h"

#include FT_OUTLINE_H
#include FT_MULTIPLE_MASTERS_H

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// Walks the outline of each glyph; what a glyph fails to load is no fault, a crash is.
void walkOutlines(FT_Face face) {
    FT_Set_Char_Size(face, 0, 20 * 64, 72, 72);
    const FT_UInt glyphs[] = {0, 1, 2, FT_Get_Char_Index(face, 'a')};
    const FT_Outline_Funcs walker = {
        [](const FT_Vector*, void*) { return 0; },
        [](const FT_Vector*, void*) { return 0; },
        [](const FT_Vector*, const FT_Vector*, void*) { return 0; },
        [](const FT_Vector*, const FT_Vector*, const FT_Vector*, void*) { return 0; },
        0,
        0,
    };
    for (FT_UInt glyph : glyphs) {
        if (glyph >= FT_UInt(face->num_glyphs) || FT_Load_Glyph(face, glyph, FT_LOAD_NO_BITMAP) != 0)
            continue;
        if (face->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
            FT_BBox box;
            FT_Outline_Get_CBox(&face->glyph->outline, &box);
            FT_Outline_Decompose(&face->glyph->outline, &walker, nullptr);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    auto data = std::make_shared<const VLData>(bytes, bytes + size);
    std::string failure;
    const VLPlatformFontDescriptorRef descriptor = VLFontDescriptorFromData(data, failure);
    if (!descriptor) {
        if (failure != "it isn't a TrueType, OpenType, WOFF or WOFF2 font" &&
            failure != "the font can't be read")
            abort();
        return 0;
    }
    if (!failure.empty() || descriptor->bytes() != data)
        abort();
    for (const std::string* name : {&descriptor->familyName(), &descriptor->fullName(),
                                    &descriptor->postScriptName(), &descriptor->styleName()}) {
        if (!VLIsValidUTF8(*name))
            abort();
    }
    if (descriptor->weight() < 1 || descriptor->weight() > 1000)
        abort();
    const std::unique_ptr<VLFreeTypeFace> face = descriptor->openFace();
    if (!face)
        abort();
    walkOutlines(face->face());
    if (descriptor->hasWeightAxis()) {
        FT_MM_Var* axes = nullptr;
        if (FT_Get_MM_Var(face->face(), &axes) == 0) {
            std::vector<FT_Fixed> coordinates(axes->num_axis);
            for (FT_UInt axis = 0; axis < axes->num_axis; ++axis)
                coordinates[axis] = axes->axis[axis].maximum;
            FT_Set_Var_Design_Coordinates(face->face(), axes->num_axis, coordinates.data());
            FT_Done_MM_Var(VLFreeTypeFace::library(), axes);
            walkOutlines(face->face());
        }
    }
    return 0;
}
