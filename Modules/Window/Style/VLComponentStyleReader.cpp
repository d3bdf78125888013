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
// What an entry holds, added to its name's place: a number, a string in the texts, a string in the
// texts that the reader keeps under the next number, or the number of a string kept before.
constexpr size_t kKindStep = 64;
static_assert(kNameCount < kKindStep, "a name's place and its kind share one number");
enum Kind : size_t { kNumber, kText, kTextToKeep, kKeptText };
// The strings kept: short ones, and not too many, as most are keywords or colours met again and again.
constexpr size_t kKeptLength = 32;
constexpr size_t kKeptCount = 256;

// The body of a function of (entries, texts) that answers the reader function; the names' places
// come first, as an object without prototype.
std::string factoryBody() {
    std::string body = "'use strict';\nconst TEXT = " + std::to_string(kText * kKindStep) +
                       ", TEXT_TO_KEEP = " + std::to_string(kTextToKeep * kKindStep) +
                       ", KEPT_TEXT = " + std::to_string(kKeptText * kKindStep) +
                       ", KEPT_COUNT = " + std::to_string(kKeptCount) +
                       ", KEPT_LENGTH = " + std::to_string(kKeptLength) +
                       ";\nconst places = { __proto__: null";
    for (size_t i = 0; i < kNameCount; ++i)
        body += ", " + std::string(VLComponentStyleNameList[i]) + ": " + std::to_string(i);
    body += R"( };
const kept = { __proto__: null };
let keptCount = 0;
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
                const number = kept[value];
                if (number !== undefined) {
                    entries[1 + 2 * count] = place + KEPT_TEXT;
                    entries[2 + 2 * count++] = number;
                } else {
                    entries[1 + 2 * count] = place + TEXT;
                    entries[2 + 2 * count++] = textCount;
                    texts[textCount++] = value;
                }
            }
        }
    } catch {
        count = 0;
    }
    // Once the walk is over, new short strings are kept, in the order of their entries.
    for (let i = 0; i < count && keptCount < KEPT_COUNT; ++i) {
        const mark = entries[1 + 2 * i];
        if (mark < TEXT || mark >= TEXT_TO_KEEP)
            continue;
        const text = texts[entries[2 + 2 * i]];
        if (text.length <= KEPT_LENGTH && kept[text] === undefined) {
            kept[text] = keptCount++;
            entries[1 + 2 * i] = mark + TEXT_TO_KEEP - TEXT;
        }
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
    drop(ctx);
}

void VLComponentStyleReader::drop(JSContextRef ctx) {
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
    // The function catches what the object throws, so only a stopped script or an exhausted stack ends
    // it early; it may have kept strings by then that the reader never numbered, so reads go name by name
    // from now on.
    if (exception) {
        drop(ctx);
        return false;
    }
    const size_t count = std::min(size_t(_entries[0]), kNameCount);
    style.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const auto mark = size_t(_entries[1 + 2 * i]);
        const double value = _entries[2 + 2 * i];
        if (std::optional<VLValue> converted = entryValue(ctx, Kind(mark / kKindStep), value))
            style.set(std::string(VLComponentStyleNameList[mark % kKindStep]), std::move(*converted));
    }
    return true;
}

std::optional<VLValue> VLComponentStyleReader::entryValue(JSContextRef ctx, size_t kind, double value) {
    switch (kind) {
    case kNumber:
        return VLValue(value);
    case kKeptText:
        if (size_t(value) < _keptTexts.size())
            return VLValue(_keptTexts[size_t(value)]);
        return std::nullopt;
    default:
        break;
    }
    std::optional<std::string> text =
        VLJSValueToNSString(ctx, JSObjectGetPropertyAtIndex(ctx, _texts, unsigned(value), nullptr));
    if (kind == kTextToKeep)
        _keptTexts.push_back(text.value_or(std::string()));
    return text ? std::optional(VLValue(std::move(*text))) : std::nullopt;
}
