#include "Modules/Window/Style/VLComponentStyleReader.h"

#include "Core/Engine/JS/VLJSString.h"
#include "Core/Engine/JS/VLJSValueBridge.h"
#include "Modules/Window/Style/VLComponentStyle.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr size_t kNameCount = VLComponentStyleNameList.size();
constexpr size_t kEntryCount = 1 + 2 * kNameCount;
// Added to a name's place when the value is a string.
constexpr double kTextMark = 64;

// The body of a function of (entries, texts) that answers the reader function; the names' places
// come first, as an object without prototype.
std::string factoryBody() {
    std::string body = "'use strict';\nconst places = { __proto__: null";
    for (size_t i = 0; i < kNameCount; ++i)
        body += ", " + std::string(VLComponentStyleNameList[i]) + ": " + std::to_string(i);
    body += R"( };
return function (object) {
    let count = 0, textCount = 0;
    try {
        for (const name in object) {
            const place = places[name];
            if (place === undefined)
                continue;
            let value;
            try {
                value = object[name];
            } catch {
                continue;
            }
            if (typeof value === 'number') {
                entries[1 + 2 * count] = place;
                entries[2 + 2 * count++] = value;
            } else if (typeof value === 'string') {
                entries[1 + 2 * count] = place + )" +
            std::to_string(int(kTextMark)) + R"(;
                entries[2 + 2 * count++] = textCount;
                texts[textCount++] = value;
            }
        }
    } catch {
        count = 0;
    }
    entries[0] = count;
};)";
    return body;
}

void freeEntries(void* bytes, void*) {
    delete[] static_cast<double*>(bytes);
}

// A Float64Array over entries that it frees; nullptr, with the entries freed, when it cannot be made.
JSObjectRef makeEntryArray(JSContextRef ctx, double* entries) {
    JSObjectRef buffer = JSObjectMakeArrayBufferWithBytesNoCopy(ctx, entries, kEntryCount * sizeof(double),
                                                                freeEntries, nullptr, nullptr);
    if (!buffer) {
        delete[] entries;
        return nullptr;
    }
    return JSObjectMakeTypedArrayWithArrayBuffer(ctx, kJSTypedArrayTypeFloat64Array, buffer, nullptr);
}

// An array with a slot of its own for every string a read may keep, so that writing one never looks
// at the array's prototype.
JSObjectRef makeTextArray(JSContextRef ctx) {
    const std::vector<JSValueRef> slots(kNameCount, VLJSValueFromNSString(ctx, ""));
    return JSObjectMakeArray(ctx, slots.size(), slots.data(), nullptr);
}

} // namespace

VLComponentStyleReader::VLComponentStyleReader(JSGlobalContextRef ctx) {
    auto* entries = new double[kEntryCount]();
    JSObjectRef entryArray = makeEntryArray(ctx, entries);
    JSObjectRef texts = makeTextArray(ctx);
    const VLJSString entriesName("entries"), textsName("texts"), body(factoryBody());
    const std::array<JSStringRef, 2> parameters{entriesName.get(), textsName.get()};
    JSValueRef exception = nullptr;
    JSObjectRef factory = entryArray && texts
                              ? JSObjectMakeFunction(ctx, nullptr, parameters.size(), parameters.data(),
                                                     body.get(), nullptr, 1, &exception)
                              : nullptr;
    if (!factory || exception)
        return;
    const std::array<JSValueRef, 2> arguments{entryArray, texts};
    JSValueRef function =
        JSObjectCallAsFunction(ctx, factory, nullptr, arguments.size(), arguments.data(), &exception);
    if (exception || !function || !JSValueIsObject(ctx, function))
        return;
    _function = JSValueToObject(ctx, function, nullptr);
    _texts = texts;
    _entries = entries;
    JSValueProtect(ctx, _function);
    JSValueProtect(ctx, _texts);
}

void VLComponentStyleReader::contextWillUnbind(JSGlobalContextRef ctx) {
    if (!_function)
        return;
    JSValueUnprotect(ctx, _function);
    JSValueUnprotect(ctx, _texts);
    _function = _texts = nullptr;
    _entries = nullptr;
}

bool VLComponentStyleReader::read(JSContextRef ctx, JSObjectRef object, VLDictionary& style) {
    if (!_function || _reading)
        return false;
    _reading = true;
    const JSValueRef argument = object;
    JSValueRef exception = nullptr;
    JSObjectCallAsFunction(ctx, _function, nullptr, 1, &argument, &exception);
    _reading = false;
    // The function catches what the object throws, so only a stopped script ends it early.
    const size_t count = exception ? 0 : std::min(size_t(_entries[0]), kNameCount);
    style.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const double place = _entries[1 + 2 * i];
        const double value = _entries[2 + 2 * i];
        if (place < kTextMark) {
            style.set(std::string(VLComponentStyleNameList[size_t(place)]), VLValue(value));
        } else if (std::optional<std::string> text = VLJSValueToNSString(
                       ctx, JSObjectGetPropertyAtIndex(ctx, _texts, unsigned(value), nullptr))) {
            style.set(std::string(VLComponentStyleNameList[size_t(place - kTextMark)]),
                      VLValue(std::move(*text)));
        }
    }
    return true;
}
