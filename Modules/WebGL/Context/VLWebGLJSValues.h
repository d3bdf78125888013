#pragma once

#include "Platform/Graphics/VLGLFunctions.h"

#include <JavaScriptCore/JavaScript.h>

#include <algorithm>
#include <cstddef>

// The script values that WebGL answers lists with. JavaScript thread only.

// A new typed array of the type (whose element is the values' type) holding the values; null when the
// engine cannot make one.
template <typename Value>
JSValueRef VLWebGLMakeTypedArray(JSContextRef ctx, JSTypedArrayType type, const Value* values, size_t count) {
    JSObjectRef array = JSObjectMakeTypedArray(ctx, type, count, nullptr);
    if (!array)
        return JSValueMakeNull(ctx);
    if (count > 0)
        std::copy_n(values, count, static_cast<Value*>(JSObjectGetTypedArrayBytesPtr(ctx, array, nullptr)));
    return array;
}

// A new array of booleans, true where a value is not 0.
template <typename Value>
JSValueRef VLWebGLMakeBooleanArray(JSContextRef ctx, const Value* values, size_t count) {
    JSValueRef booleans[16];
    count = std::min(count, std::size(booleans));
    for (size_t index = 0; index < count; ++index)
        booleans[index] = JSValueMakeBoolean(ctx, values[index] != 0);
    return JSObjectMakeArray(ctx, count, booleans, nullptr);
}
