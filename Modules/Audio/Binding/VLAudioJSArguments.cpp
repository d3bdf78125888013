/*
 * Turns the audio binding's JavaScriptCore arguments into native values without running script:
 * strings, ids read the way ToUint32 reads them, node lookups in a context record, plain number
 * arrays, and Float32Array contents either borrowed in place or copied. Typed arrays are checked
 * by type before anything else, so a typed array never goes through the plain-array path.
 */
#include "Modules/Audio/Binding/VLAudioJSArguments.h"

#include "Core/Engine/JS/VLJSValueBridge.h"
#include "Modules/Audio/Binding/VLAudioContextRecord.h"
#include "Modules/Audio/Graph/VLAudioContext.h"
#include "Modules/Audio/Graph/VLAudioDestinationNode.h"
#include "Modules/Audio/Graph/VLAudioListenerNode.h"

#include <algorithm>
#include <cmath>
#include <cstring>

std::optional<std::string> VLAudioString(JSContextRef ctx, size_t argc, const JSValueRef argv[],
                                         size_t index) {
    if (index >= argc || !JSValueIsString(ctx, argv[index]))
        return std::nullopt;
    // A string whose conversion fails gives an empty string rather than nothing, so callers can
    // still tell a string from a non-string.
    return VLJSValueToNSString(ctx, argv[index]).value_or(std::string());
}

uint32_t VLAudioUint32(double number) {
    if (!std::isfinite(number))
        return 0;
    constexpr double kModulus = 4294967296.0;
    // fmod keeps the sign of its argument, so -1 stays -1 and then becomes 4294967295 after the
    // addition; 5e9 gives 705032704.
    double wrapped = std::fmod(std::trunc(number), kModulus);
    if (wrapped < 0)
        wrapped += kModulus;
    return uint32_t(wrapped);
}

int32_t VLAudioInt32(double number) {
    // Reinterprets the wrapped value modulo 2^32, so 4294967295 gives -1 and 2147483648 gives
    // -2147483648.
    return int32_t(VLAudioUint32(number));
}

std::shared_ptr<VLAudio::Node> VLAudioNode(const VLAudioContextRecord* record, double id) {
    if (!record)
        return nullptr;
    const uint32_t key = VLAudioUint32(id);
    // The aliasing constructors share the context's ownership while pointing at its destination or
    // listener, so the returned node keeps the whole context alive.
    if (key == VLAudio::kDestinationIdentifier)
        return std::shared_ptr<VLAudio::Node>(record->context, record->context->destination());
    if (key == VLAudio::kListenerIdentifier)
        return std::shared_ptr<VLAudio::Node>(record->context, record->context->listener());
    const auto found = record->nodes.find(key);
    return found == record->nodes.end() ? nullptr : found->second;
}

std::vector<double> VLAudioDoubles(JSContextRef ctx, JSValueRef value) {
    std::vector<double> numbers;
    // Typed arrays of any element type are refused here, as is a null value.
    if (!value || JSValueGetTypedArrayType(ctx, value, nullptr) != kJSTypedArrayTypeNone)
        return numbers;
    const VLValue converted = VLJSValueToNSObject(ctx, value);
    if (!converted.isArray())
        return numbers;
    for (const VLValue& element : converted.arrayValue())
        numbers.push_back(element.isNumber() ? element.doubleValue() : 0.0);
    return numbers;
}

std::optional<VLAudioFloatSpan> VLAudioFloatArray(JSContextRef ctx, JSValueRef value) {
    if (!value || JSValueGetTypedArrayType(ctx, value, nullptr) != kJSTypedArrayTypeFloat32Array)
        return std::nullopt;
    size_t bytes = 0;
    void* data = VLJSValueGetTypedArrayPtr(ctx, value, &bytes);
    // A null data pointer gives a count of zero, so callers never read through it.
    return VLAudioFloatSpan{static_cast<float*>(data), data ? bytes / sizeof(float) : 0};
}

std::shared_ptr<std::vector<float>> VLAudioFloats(JSContextRef ctx, JSValueRef value) {
    const std::optional<VLAudioFloatSpan> span = VLAudioFloatArray(ctx, value);
    if (!span)
        return nullptr;
    // Sized before it is filled, so an empty Float32Array gives an empty vector, not null.
    auto floats = std::make_shared<std::vector<float>>(span->count);
    // The view may start at any byte: copied as bytes.
    if (span->count > 0)
        std::memcpy(floats->data(), span->data, span->count * sizeof(float));
    return floats;
}

bool VLAudioResponseArrays(JSContextRef ctx, const JSValueRef arrays[3], float*& frequencies,
                           float*& magnitudes, float*& phases, size_t& count) {
    std::optional<VLAudioFloatSpan> spans[3];
    for (size_t index = 0; index < 3; ++index) {
        spans[index] = VLAudioFloatArray(ctx, arrays[index]);
        // The out parameters are written only after all three arrays pass, so a failure leaves
        // them untouched.
        if (!spans[index])
            return false;
    }
    frequencies = spans[0]->data;
    magnitudes = spans[1]->data;
    phases = spans[2]->data;
    // The pointers point into the script's own arrays, not copies; lengths of 8, 5 and 6 give a
    // count of 5.
    count = std::min({spans[0]->count, spans[1]->count, spans[2]->count});
    return true;
}
