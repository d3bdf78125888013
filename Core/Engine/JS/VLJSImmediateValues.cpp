#include "Core/Engine/JS/VLJSImmediateValues.h"

#include <atomic>
#include <cstdint>

JSValueRef VLJSImmediateValues::undefined(JSContextRef ctx) {
    if constexpr (sizeof(JSValueRef) == sizeof(uint64_t)) {
        // One encoding for every context and virtual machine of the process, kept once made.
        static std::atomic<JSValueRef> made{nullptr};
        JSValueRef value = made.load(std::memory_order_relaxed);
        if (!value && ctx) {
            value = JSValueMakeUndefined(ctx);
            made.store(value, std::memory_order_relaxed);
        }
        return value;
    } else {
        return JSValueMakeUndefined(ctx);
    }
}
