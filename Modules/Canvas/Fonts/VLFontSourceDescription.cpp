#include "Modules/Canvas/Fonts/VLFontSourceDescription.h"

#include "Platform/Foundation/VLStringWithFormat.h"
#include "Platform/Foundation/VLUnicode.h"

namespace {

constexpr size_t kShownUnits = 64;
// No character takes more than four bytes, so a text longer than this has more units than are shown;
// only this much of it is converted, however long the source (a data URL may be megabytes).
constexpr size_t kLongestShownBytes = kShownUnits * 4;

bool isHighSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool isContinuationByte(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

} // namespace

std::string VLFontSourceDescription(std::string_view text) {
    std::string_view head = text;
    if (text.size() > kLongestShownBytes) {
        size_t end = kLongestShownBytes;
        while (end > 0 && isContinuationByte(text[end]))
            --end;
        head = text.substr(0, end);
    } else if (VLUTF16Length(text) <= kShownUnits) {
        return std::string(text);
    }
    std::u16string units = VLUTF16FromUTF8(head);
    units.resize(kShownUnits);
    if (isHighSurrogate(units.back()))
        units.pop_back();
    return VLStringWithFormat("%@…", VLUTF8FromUTF16(units));
}
