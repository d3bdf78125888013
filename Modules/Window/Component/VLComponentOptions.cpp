/*
 * Reads one property of the options object that a component constructor gets as its first
 * argument, either raw or as a native value, and takes the non-empty text of a string value. The
 * const char* overloads build a VLJSString and forward. While an exception is pending, the
 * converted reads return nil at once, so a constructor can chain several reads and check
 * `exception` once.
 */
#include "Modules/Window/Component/VLComponentOptions.h"

#include "Core/Engine/JS/VLJSString.h"
#include "Core/Engine/JS/VLJSValueBridge.h"

JSValueRef VLComponentGetOption(JSContextRef ctx, size_t argc, const JSValueRef argv[],
                                const VLJSString& name, JSValueRef* exception) {
    if (!ctx || argc < 1 || !argv[0] || !JSValueIsObject(ctx, argv[0]))
        return nullptr;
    // The value was already checked to be an object, so this conversion passes no exception slot.
    JSObjectRef options = JSValueToObject(ctx, argv[0], nullptr);
    JSValueRef thrown = nullptr;
    JSValueRef value = JSObjectGetProperty(ctx, options, name.get(), &thrown);
    if (thrown) {
        if (exception)
            *exception = thrown;
        return nullptr;
    }
    // An undefined property reads as absent, while null comes back as a value.
    return value && !JSValueIsUndefined(ctx, value) ? value : nullptr;
}

JSValueRef VLComponentGetOption(JSContextRef ctx, size_t argc, const JSValueRef argv[], const char* name,
                                JSValueRef* exception) {
    return VLComponentGetOption(ctx, argc, argv, VLJSString(name), exception);
}

VLValue VLComponentConvertedOption(JSContextRef ctx, size_t argc, const JSValueRef argv[],
                                   const VLJSString& name, JSValueRef* exception) {
    if (exception && *exception)
        return VLValue();
    JSValueRef value = VLComponentGetOption(ctx, argc, argv, name, exception);
    return value ? VLJSValueToNSObject(ctx, value) : VLValue();
}

VLValue VLComponentConvertedOption(JSContextRef ctx, size_t argc, const JSValueRef argv[], const char* name,
                                   JSValueRef* exception) {
    return VLComponentConvertedOption(ctx, argc, argv, VLJSString(name), exception);
}

std::optional<std::string> VLComponentSrcFromValue(JSContextRef ctx, JSValueRef value) {
    std::optional<std::string> text = VLJSValueToNSString(ctx, value);
    if (!text || text->empty())
        return std::nullopt;
    return text;
}
