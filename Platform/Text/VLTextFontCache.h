#pragma once

#include "Platform/Text/VLTextFont.h"

#include <memory>
#include <vector>

// The fonts that one thread opened lately, by face, size and style, so that a font asked for again (a
// canvas font made afresh, a fallback face of another shaper) shares the FreeType face and HarfBuzz font
// already open, whose tables and glyph caches are warm: opening a face and shaping with it cold costs
// more than laying out a paragraph. A font is handed out only on the thread that opened it, as its face
// serves one thread.
class VLTextFontCache {
public:
    // Fonts kept beyond those still in use.
    static constexpr size_t kLimit = 8;

    // The calling thread's.
    static VLTextFontCache& current();

    // The font as VLTextFont::create makes it; nullptr where that fails.
    std::shared_ptr<VLTextFont> font(const VLPlatformFontDescriptorRef& descriptor, double size,
                                     const VLTextFontStyle& style = {});
    size_t count() const { return _entries.size(); }
    void clear() { _entries.clear(); }

private:
    struct Entry {
        std::shared_ptr<VLTextFont> font;
        VLTextFontStyle style;
    };

    // Least recently asked for first.
    std::vector<Entry> _entries;
};
