#pragma once

#include "Core/Engine/JS/VLJSImmediateValues.h"

#include <JavaScriptCore/JavaScript.h>

#include <type_traits>

// What a native method answers, as the forwarding script method returns it: undefined for a method
// without a value. JavaScript thread.
template <typename Call>
JSValueRef VLWebGLForwardResult(JSContextRef ctx, const Call& call) {
    if constexpr (std::is_void_v<decltype(call())>) {
        call();
        return VLJSImmediateValues::undefined(ctx);
    } else {
        return call();
    }
}
