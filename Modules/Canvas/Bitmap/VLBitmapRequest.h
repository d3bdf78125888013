#pragma once

#include <JavaScriptCore/JavaScript.h>

#include <cstddef>
#include <cstdint>

// What a script asks of a new image bitmap: an optional crop rectangle, a resize target, a flip and the
// alpha it wants for WebGL. Plain data; any thread.
struct VLBitmapRequest {
    // The number of values the script passes, in this order.
    static constexpr size_t kValueCount = 10;

    bool crop = false;
    // The rectangle, its width and height made positive (a negative side moves its origin).
    int32_t sx = 0;
    int32_t sy = 0;
    int32_t sw = 0;
    int32_t sh = 0;
    bool flipY = false;
    bool premultiply = false;
    // 0 when not given.
    int32_t resizeWidth = 0;
    int32_t resizeHeight = 0;
    bool pixelated = false;
};

// The request from the values a script passed (missing trailing ones are false or 0): booleans by
// truthiness, numbers truncated and kept within ±2^30, non-finite ones 0, resize sizes below 1 not
// given. On the JavaScript thread.
VLBitmapRequest VLBitmapRequestFromArguments(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
