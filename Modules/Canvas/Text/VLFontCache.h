#pragma once

#include "Modules/Canvas/Text/VLFont.h"
#include "Modules/Canvas/Text/VLFontCacheKey.h"
#include "Platform/Foundation/VLCache.h"

#include <memory>

// A runtime's fonts: at most 60, fill and outline fonts apart, per descriptor and contents scale bucket;
// any may make room for another and be made again later. Their atlases are kept within 64 atlases' worth
// of bytes by counts alone: past that the next lookup drops every font, and a font whose atlases are
// full is made afresh at its next lookup, so that later text draws again. A font being drawn stays alive
// with its caller meanwhile.
//
// On the runtime's JavaScript thread, with its GL context current.
class VLFontCache {
public:
    static constexpr size_t kCountLimit = 60;
    static constexpr uint64_t kAtlasBudget = 64 * VLFontAtlasPool::kAtlasBytes;

    explicit VLFontCache(uint64_t atlasBudget = kAtlasBudget) : _atlasBudget(atlasBudget) {}
    VLFontCache(const VLFontCache&) = delete;
    VLFontCache& operator=(const VLFontCache&) = delete;

    VLFontRef fontWithDescriptor(const VLFontDescriptorRef& descriptor, double contentsScale);
    VLFontRef outlineFontWithDescriptor(const VLFontDescriptorRef& descriptor, float lineWidth,
                                        double contentsScale);
    void clear();
    size_t count() { return _fonts->count(); }

private:
    VLFontRef font(const VLFontDescriptorRef& descriptor, bool fill, float lineWidth, double contentsScale);

    using Fonts = VLCache<VLFontCacheKey, VLFontRef, VLFontCacheKey::Hash>;
    const uint64_t _atlasBudget;
    // Atlases go from font to font through it, so a font made after another went opens none afresh.
    std::shared_ptr<VLFontAtlasPool> _atlasPool = std::make_shared<VLFontAtlasPool>();
    std::unique_ptr<Fonts> _fonts = std::make_unique<Fonts>(kCountLimit);
};
