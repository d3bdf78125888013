#pragma once

#include "Platform/Foundation/VLValue.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The keyed archive of a dictionary whose entries stay the same from message to message but for one text,
// made once: each archive copies it around the new text and moves the offsets after it, where
// VLKeyedArchiver would build and write every object again, and comes out byte for byte as the archiver
// writes the whole dictionary. A text that the archiver would share with an equal key or text of the
// dictionary lays the archive out otherwise: the template doesn't take it, nor anything when the
// dictionary can't be archived; the caller archives the dictionary then. Unchanged once made: any thread.
class VLKeyedArchiveTemplate {
public:
    // The dictionary with `key` (set last, or where it is already) holding the text that changes.
    VLKeyedArchiveTemplate(VLDictionary fixed, const std::string& key);

    bool takesText(std::string_view text) const;
    // Appends the archive with a text that the template takes to `into`, and answers its length.
    size_t appendArchiveWithText(std::string_view text, VLData& into) const;

private:
    // The archive with a stand-in text that nothing shares, and where that text lies.
    VLData _archive;
    size_t _textIndex = 0;
    size_t _textStart = 0;
    size_t _textEnd = 0;
    // From the archive's trailer: where each object starts, and the rest that doesn't move.
    std::vector<uint64_t> _offsets;
    uint64_t _tableStart = 0;
    uint64_t _topObject = 0;
    size_t _referenceSize = 0;
    // The keys and texts that a text equal to one of them would be shared with.
    std::vector<std::string> _sharedTexts;
};
