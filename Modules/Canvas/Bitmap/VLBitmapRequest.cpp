/*
 * Reads the ten createImageBitmap values from JavaScript arguments into a VLBitmapRequest:
 * booleans by truthiness, numbers as truncated and clamped integers, then the rectangle's sides
 * made positive.
 */
#include "Modules/Canvas/Bitmap/VLBitmapRequest.h"

#include "Core/Engine/JS/VLJSValueBridge.h"

#include <algorithm>
#include <cmath>

namespace {

// Within these bounds every sum of two values still fits 32 bits.
constexpr double kLargestMagnitude = 1073741824;

bool booleanAt(JSContextRef ctx, size_t argc, const JSValueRef argv[], size_t index) {
    return index < argc && JSValueToBoolean(ctx, argv[index]);
}

// Example: 3.9 becomes 3, -2^40 becomes -2^30, NaN and the infinities become 0, and a missing
// argument reads as 0.
int32_t integerAt(JSContextRef ctx, size_t argc, const JSValueRef argv[], size_t index) {
    const double value = index < argc ? VLJSValueToNumberFast(ctx, argv[index]) : 0;
    if (!std::isfinite(value))
        return 0;
    return int32_t(std::clamp(std::trunc(value), -kLargestMagnitude, kLargestMagnitude));
}

// A negative side spans the other way from its origin.
void makePositive(int32_t& origin, int32_t& side) {
    if (side >= 0)
        return;
    // Example: sx=10, sw=-4 becomes sx=6, sw=4; both are within ±2^30, so the sum and the negation
    // fit 32 bits.
    origin = int32_t(int64_t(origin) + side);
    side = -side;
}

} // namespace

VLBitmapRequest VLBitmapRequestFromArguments(JSContextRef ctx, size_t argc, const JSValueRef argv[]) {
    VLBitmapRequest request;
    request.crop = booleanAt(ctx, argc, argv, 0);
    request.sx = integerAt(ctx, argc, argv, 1);
    request.sy = integerAt(ctx, argc, argv, 2);
    request.sw = integerAt(ctx, argc, argv, 3);
    request.sh = integerAt(ctx, argc, argv, 4);
    request.flipY = booleanAt(ctx, argc, argv, 5);
    request.premultiply = booleanAt(ctx, argc, argv, 6);
    // A negative resize size becomes 0, the same as not given.
    request.resizeWidth = std::max(integerAt(ctx, argc, argv, 7), 0);
    request.resizeHeight = std::max(integerAt(ctx, argc, argv, 8), 0);
    request.pixelated = booleanAt(ctx, argc, argv, 9);
    makePositive(request.sx, request.sw);
    makePositive(request.sy, request.sh);
    return request;
}
