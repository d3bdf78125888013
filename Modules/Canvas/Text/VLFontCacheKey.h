#pragma once

#include "Modules/Canvas/Text/VLFontDescriptor.h"

#include <cstdint>

// What a runtime's fonts are cached under: the descriptor, the line width (−1 for a fill font) and the
// contents scale rounded up to a power of two, so that zooming does not multiply fonts. A value; any
// thread.
class VLFontCacheKey {
public:
    static VLFontCacheKey keyWithDescriptor(VLFontDescriptorRef descriptor, float lineWidth,
                                            double contentsScale);
    // The smallest power of two from 1 to 32 not below the scale (1 for a scale that is not a number).
    static int32_t normalizedcontentsScale(double contentsScale);

    const VLFontDescriptorRef& descriptor() const { return _descriptor; }
    float lineWidth() const { return _lineWidth; }
    int32_t normalizedScale() const { return _normalizedScale; }
    uint64_t hash() const { return _hash; }

    bool operator==(const VLFontCacheKey& other) const;

    struct Hash {
        size_t operator()(const VLFontCacheKey& key) const { return size_t(key._hash); }
    };

private:
    VLFontCacheKey(VLFontDescriptorRef descriptor, float lineWidth, int32_t normalizedScale);

    VLFontDescriptorRef _descriptor;
    float _lineWidth;
    int32_t _normalizedScale;
    uint64_t _hash;
};
