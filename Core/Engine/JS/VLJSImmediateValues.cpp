/*
 * Makes undefined through the engine and caches it for 64-bit references, and checks once whether
 * the engine encodes numbers, booleans, null and undefined the way number() decodes them,
 * recording the answer.
 */
#include "Core/Engine/JS/VLJSImmediateValues.h"

#include <cmath>
#include <limits>

JSValueRef VLJSImmediateValues::makeUndefined(JSContextRef ctx) {
    if (!ctx)
        return nullptr;
    JSValueRef value = JSValueMakeUndefined(ctx);
    // Kept only where references are 64-bit, the only case in which undefined() reads the cache.
    if constexpr (sizeof(JSValueRef) == sizeof(uint64_t))
        _undefined.store(value, std::memory_order_relaxed);
    return value;
}

bool VLJSImmediateValues::checkEncoding(JSContextRef ctx) {
    if constexpr (sizeof(JSValueRef) != sizeof(uint64_t))
        return false;
    if (!ctx)
        return false;
    const auto same = [](JSValueRef value, double expected) {
        const double decoded = number(value);
        return std::isnan(expected) ? std::isnan(decoded)
                                    : decoded == expected && std::signbit(decoded) == std::signbit(expected);
    };
    bool known = true;
    // The samples cover a small int32, the int32 minimum, plain doubles, negative zero (sign
    // compared), infinity and NaN.
    for (double value : {7.0, -2147483648.0, 1.5, -0.0, 1e300, -std::numeric_limits<double>::infinity(),
                         std::numeric_limits<double>::quiet_NaN()})
        known = known && same(JSValueMakeNumber(ctx, value), value);
    // True must read as 1, and false, null and undefined as 0.
    known = known && same(JSValueMakeBoolean(ctx, true), 1) && same(JSValueMakeBoolean(ctx, false), 0) &&
            same(JSValueMakeNull(ctx), 0) && same(JSValueMakeUndefined(ctx), 0);
    _encoding.store(known ? Encoding::Known : Encoding::Other, std::memory_order_relaxed);
    return known;
}
