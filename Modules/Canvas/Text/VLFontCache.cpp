/*
 * Looks fonts up by descriptor, line width and bucketed contents scale, making and caching one
 * when none is found or the one found is full. Every font made shares the cache's atlas pool,
 * whose byte count decides when the whole cache is dropped.
 */
#include "Modules/Canvas/Text/VLFontCache.h"

namespace {

constexpr float kFillLineWidth = -1;

} // namespace

VLFontRef VLFontCache::font(const VLFontDescriptorRef& descriptor, bool fill, float lineWidth,
                            double contentsScale) {
    // Checked before the lookup: after clear() the lookup misses and a fresh font is made.
    if (_atlasPool->bytes() > _atlasBudget)
        clear();
    const VLFontCacheKey key =
        VLFontCacheKey::keyWithDescriptor(descriptor, fill ? kFillLineWidth : lineWidth, contentsScale);
    if (std::optional<VLFontRef> cached = _fonts->objectForKey(key); cached && !(*cached)->isFull())
        return std::move(*cached);
    // A full font found under the key is replaced here by a new one stored under that same key.
    auto made = std::make_shared<VLFont>(descriptor, fill, fill ? 0 : lineWidth, float(key.normalizedScale()),
                                         _atlasPool);
    _fonts->setObjectForKey(made, key);
    return made;
}

VLFontRef VLFontCache::fontWithDescriptor(const VLFontDescriptorRef& descriptor, double contentsScale) {
    return font(descriptor, true, 0, contentsScale);
}

VLFontRef VLFontCache::outlineFontWithDescriptor(const VLFontDescriptorRef& descriptor, float lineWidth,
                                                 double contentsScale) {
    return font(descriptor, false, lineWidth, contentsScale);
}

void VLFontCache::clear() {
    _fonts = std::make_unique<Fonts>(kCountLimit);
}
