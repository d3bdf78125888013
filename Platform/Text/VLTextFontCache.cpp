/*
 * Keeps each thread's recently made fonts, so text drawn repeatedly in one face, size and style
 * reuses one VLTextFont. Entries sit in least-recently-used order: a hit moves to the back, and a
 * new font evicts the front once kLimit is reached.
 */
#include "Platform/Text/VLTextFontCache.h"

#include <algorithm>

VLTextFontCache& VLTextFontCache::current() {
    thread_local VLTextFontCache cache;
    return cache;
}

std::shared_ptr<VLTextFont> VLTextFontCache::font(const VLPlatformFontDescriptorRef& descriptor, double size,
                                                  const VLTextFontStyle& style) {
    // The entry holds the descriptor, so a pointer seen here is never one reused by another face.
    const auto found = std::find_if(_entries.begin(), _entries.end(), [&](const Entry& entry) {
        // Sizes and weights compare exactly, so 12 and 12.0001 make separate fonts.
        return entry.font->descriptor() == descriptor && entry.font->size() == size &&
               entry.style.weight == style.weight && entry.style.skewed == style.skewed;
    });
    if (found != _entries.end()) {
        // Moving the hit to the back marks it most recently used.
        std::rotate(found, found + 1, _entries.end());
        return _entries.back().font;
    }
    std::shared_ptr<VLTextFont> made = VLTextFont::create(descriptor, size, style);
    if (!made)
        return nullptr;
    // The front entry is the one used least recently.
    if (_entries.size() >= kLimit)
        _entries.erase(_entries.begin());
    _entries.push_back({made, style});
    return made;
}
