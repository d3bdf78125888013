/*
 * Builds and compares the keys fonts are cached under, from the descriptor, the line width and the
 * contents scale bucket.
 */
#include "Modules/Canvas/Text/VLFontCacheKey.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr int32_t kLargestScale = 32;

// The integer part, saturated: a huge or odd line width still gives a key.
int64_t saturatedInteger(double value) {
    if (std::isnan(value))
        return 0;
    constexpr double limit = 9.0e18;
    // Clamped before the cast, since converting a double beyond int64's range is undefined; 9e18
    // lies inside it.
    return int64_t(std::clamp(value, -limit, limit));
}

} // namespace

int32_t VLFontCacheKey::normalizedcontentsScale(double contentsScale) {
    int32_t scale = 1;
    // Doubling stops at 32 or at the first power not below the scale: 1.5 gives 2, 3 gives 4, 100
    // gives 32; a NaN scale compares false and stays 1.
    while (scale < kLargestScale && scale < contentsScale)
        scale *= 2;
    return scale;
}

VLFontCacheKey VLFontCacheKey::keyWithDescriptor(VLFontDescriptorRef descriptor, float lineWidth,
                                                 double contentsScale) {
    return VLFontCacheKey(std::move(descriptor), lineWidth, normalizedcontentsScale(contentsScale));
}

VLFontCacheKey::VLFontCacheKey(VLFontDescriptorRef descriptor, float lineWidth, int32_t normalizedScale)
    : _descriptor(std::move(descriptor)), _lineWidth(lineWidth), _normalizedScale(normalizedScale) {
    // A fill key's −1 line width adds −487, which wraps within the unsigned sum.
    _hash = uint64_t(normalizedScale) * 673 + (_descriptor ? _descriptor->hash() : 0) +
            uint64_t(saturatedInteger(double(lineWidth) * 487));
}

bool VLFontCacheKey::operator==(const VLFontCacheKey& other) const {
    // Written as a negated less-than, so a NaN width never matches any key, itself included.
    if (_normalizedScale != other._normalizedScale ||
        !(std::abs(_lineWidth - other._lineWidth) < std::numeric_limits<float>::epsilon()))
        return false;
    // A null descriptor equals only another null one.
    if (!_descriptor || !other._descriptor)
        return _descriptor == other._descriptor;
    return *_descriptor == *other._descriptor;
}
