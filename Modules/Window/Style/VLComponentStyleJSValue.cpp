/*
 * Turns script values into style values: numbers and strings pass through, and anything else gives
 * nothing. A plain object becomes a dictionary of its recognised style names, read by the optional
 * reader in one call or otherwise property by property, where each name is checked against the
 * style set before its getter runs.
 */
#include "Modules/Window/Style/VLComponentStyleJSValue.h"

#include "Core/Engine/JS/VLJSString.h"
#include "Core/Engine/JS/VLJSValueBridge.h"
#include "Modules/Window/Style/VLComponentStyle.h"
#include "Modules/Window/Style/VLComponentStyleReader.h"

#include <algorithm>
#include <array>
#include <memory>

std::optional<VLValue> VLComponentStyleValueFromJSValue(JSContextRef ctx, JSValueRef value) {
    if (!ctx || !value)
        return std::nullopt;
    if (JSValueIsNumber(ctx, value))
        return VLValue(JSValueToNumber(ctx, value, nullptr));
    if (std::optional<std::string> text = VLJSValueToNSString(ctx, value))
        return VLValue(std::move(*text));
    return std::nullopt;
}

namespace {

// The style name that a property name spells, read without making a string of it; empty for any other
// name. The longest style name has 15 letters, so longer names are not even read.
std::string_view styleNameOf(JSStringRef name) {
    constexpr size_t kLongest = 15;
    if (JSStringGetLength(name) > kLongest)
        return {};
    // Each UTF-16 unit takes at most three UTF-8 bytes, so 15 units fit in 45 bytes plus the
    // terminator.
    std::array<char, kLongest * 3 + 1> utf8;
    const size_t written = JSStringGetUTF8CString(name, utf8.data(), utf8.size());
    if (written == 0)
        return {};
    const std::unordered_set<std::string_view>& styleNames = VLComponentStyleNames();
    // The count written includes the terminator, so "top" gives 4 and a three-byte key.
    const auto found = styleNames.find(std::string_view(utf8.data(), written - 1));
    // The set's own view is returned, so the result outlives the local buffer.
    return found == styleNames.end() ? std::string_view() : *found;
}

bool isStyleObject(JSContextRef ctx, JSValueRef value) {
    return value && JSValueIsObject(ctx, value) && !JSValueIsArray(ctx, value) &&
           JSValueGetTypedArrayType(ctx, value, nullptr) == kJSTypedArrayTypeNone;
}

} // namespace

std::optional<VLDictionary> VLComponentStyleFromJSValue(JSContextRef ctx, JSValueRef value,
                                                        VLComponentStyleReader* reader) {
    if (!ctx || !isStyleObject(ctx, value))
        return std::nullopt;
    JSObjectRef object = JSValueToObject(ctx, value, nullptr);
    VLDictionary style;
    // A reader that is busy or was dropped declines, and the walk below serves instead.
    if (reader && reader->read(ctx, object, style))
        return style;
    std::unique_ptr<OpaqueJSPropertyNameArray, decltype(&JSPropertyNameArrayRelease)> names(
        VLJSObjectCopyPropertyNames(ctx, object), JSPropertyNameArrayRelease);
    if (!names)
        return style;
    const size_t count = JSPropertyNameArrayGetCount(names.get());
    // At most one entry per style name can be kept, however many properties the object has.
    style.reserve(std::min(count, VLComponentStyleNames().size()));
    for (size_t i = 0; i < count; ++i) {
        JSStringRef name = JSPropertyNameArrayGetNameAtIndex(names.get(), i);
        const std::string_view key = styleNameOf(name);
        if (key.empty())
            continue;
        JSValueRef thrown = nullptr;
        JSValueRef property = JSObjectGetProperty(ctx, object, name, &thrown);
        // A throwing getter drops only its own name, and the walk goes on.
        if (thrown)
            continue;
        if (std::optional<VLValue> converted = VLComponentStyleValueFromJSValue(ctx, property))
            style.set(std::string(key), std::move(*converted));
    }
    return style;
}
