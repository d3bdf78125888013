#include "Platform/Foundation/VLKeyedArchiveTemplate.h"

#include "Platform/Foundation/VLBinaryPropertyListFormat.h"
#include "Platform/Foundation/VLBinaryPropertyListReader.h"
#include "Platform/Foundation/VLKeyedArchiver.h"
#include "Platform/Foundation/VLUnicode.h"

#include <algorithm>
#include <cstring>

namespace {

using Format = VLBinaryPropertyListFormat;

// The keys and texts of the value, at any depth, short enough to be shared.
void collectSharedTexts(const VLValue& value, std::vector<std::string>& texts) {
    const auto add = [&](const std::string& text) {
        if (text.size() <= VLKeyedArchiveLongestSharedText)
            texts.push_back(text);
    };
    if (value.isString()) {
        add(value.stringValue());
    } else if (value.isArray()) {
        for (const VLValue& element : value.arrayValue())
            collectSharedTexts(element, texts);
    } else if (value.isDictionary()) {
        for (const auto& [key, element] : value.dictionaryValue()) {
            add(key);
            collectSharedTexts(element, texts);
        }
    }
}

// The offsets, those from `firstMoved` on moved by `moved` (modulo 2^64, so that it may move them back),
// each in `Width` bytes: with the width fixed for the whole table, no offset pays for choosing it.
template <size_t Width>
uint8_t* putOffsets(uint8_t* out, const std::vector<uint64_t>& offsets, size_t firstMoved, uint64_t moved) {
    for (size_t index = 0; index < offsets.size(); ++index)
        out = Format::putUnsigned(out, index < firstMoved ? offsets[index] : offsets[index] + moved, Width);
    return out;
}

uint64_t readUnsigned(const uint8_t* bytes, size_t width) {
    uint64_t value = 0;
    for (size_t index = 0; index < width; ++index)
        value = (value << 8) | bytes[index];
    return value;
}

} // namespace

VLKeyedArchiveTemplate::VLKeyedArchiveTemplate(VLDictionary fixed, const std::string& key) {
    // A text longer than any shared one stands in: it is archived on its own, wherever it appears.
    fixed.set(key, std::string(VLKeyedArchiveLongestSharedText + 1, '?'));
    collectSharedTexts(fixed, _sharedTexts);
    auto archive = VLKeyedArchiver::archivedData(fixed);
    if (!archive)
        return;
    _archive = std::move(*archive);

    // The stand-in's object: the root's value at the key's place, through the UIDs of "$objects".
    VLBinaryPropertyListReader reader(_archive);
    const auto top = reader.object(reader.topObject());
    const auto objects = reader.object(*reader.find(top, "$objects"));
    const auto root = reader.object(reader.element(objects, 1));
    const auto values = reader.object(*reader.find(root, "NS.objects"));
    const auto place = size_t(
        std::find_if(fixed.begin(), fixed.end(), [&](const auto& entry) { return entry.first == key; }) -
        fixed.begin());
    _textIndex = reader.element(objects, reader.object(reader.element(values, place)).uid);

    const uint8_t* trailer = _archive.data() + _archive.size() - VLBinaryPropertyListTrailerLength;
    const size_t offsetSize = trailer[6];
    _referenceSize = trailer[7];
    _offsets.resize(readUnsigned(trailer + 8, 8));
    _topObject = readUnsigned(trailer + 16, 8);
    _tableStart = readUnsigned(trailer + 24, 8);
    for (size_t index = 0; index < _offsets.size(); ++index)
        _offsets[index] = readUnsigned(_archive.data() + _tableStart + index * offsetSize, offsetSize);
    // The writer lays objects out one after another in the order of their references.
    _textStart = _offsets[_textIndex];
    _textEnd = _textIndex + 1 < _offsets.size() ? _offsets[_textIndex + 1] : _tableStart;
}

bool VLKeyedArchiveTemplate::takesText(std::string_view text) const {
    return !_archive.empty() &&
           (text.size() > VLKeyedArchiveLongestSharedText ||
            std::find(_sharedTexts.begin(), _sharedTexts.end(), text) == _sharedTexts.end());
}

size_t VLKeyedArchiveTemplate::appendArchiveWithText(std::string_view text, VLData& into) const {
    // Written as the writer writes texts: ASCII as it is, anything else in UTF-16.
    const bool isASCII = VLIsASCII(text);
    const std::u16string units = isASCII ? std::u16string() : VLUTF16FromUTF8(text);
    const size_t count = isASCII ? text.size() : units.size();
    const size_t textEnd = _textStart + Format::headerLength(count) + (isASCII ? count : 2 * count);
    const uint64_t tableStart = _tableStart - _textEnd + textEnd;
    const size_t offsetSize = Format::widthFor(tableStart);
    const size_t length = tableStart + _offsets.size() * offsetSize + VLBinaryPropertyListTrailerLength;

    const size_t before = into.size();
    into.resize(before + length);
    uint8_t* out = std::copy_n(_archive.data(), _textStart, into.data() + before);
    out = Format::putHeader(out, isASCII ? Format::kASCIIMarker : Format::kUTF16Marker, count);
    if (isASCII) {
        std::memcpy(out, text.data(), count);
        out += count;
    } else {
        out = Format::putUTF16(out, units);
    }
    out = std::copy(_archive.data() + _textEnd, _archive.data() + _tableStart, out);
    const uint64_t moved = textEnd - _textEnd;
    switch (offsetSize) {
    case 1:
        out = putOffsets<1>(out, _offsets, _textIndex + 1, moved);
        break;
    case 2:
        out = putOffsets<2>(out, _offsets, _textIndex + 1, moved);
        break;
    case 4:
        out = putOffsets<4>(out, _offsets, _textIndex + 1, moved);
        break;
    default:
        out = putOffsets<8>(out, _offsets, _textIndex + 1, moved);
    }
    Format::putTrailer(out, offsetSize, _referenceSize, _offsets.size(), _topObject, tableStart);
    return length;
}
