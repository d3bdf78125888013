/*
 * Makes the buffers that scripts create and that offline renderings produce. createBuffer checks
 * the sizes and allocates one sample storage per channel. _registerBuffer then files a BufferData
 * under a fresh id, and _bufferObject hands the script a description whose channels are
 * ArrayBuffers over that same storage, so nothing is copied. releaseBuffer only drops the id from
 * _buffers; the ArrayBuffers a script still holds keep their samples alive on their own.
 */
#include "Core/Engine/JS/VLJSString.h"
#include "Modules/Audio/Binding/VLAudioJSBinding.h"
#include "Modules/Audio/Binding/VLAudioSampleStorage.h"
#include "Modules/Audio/Graph/VLAudioBufferData.h"
#include "Platform/Foundation/VLStringWithFormat.h"

#include <cmath>

namespace {

// The most bytes of samples a buffer holds.
constexpr double kMaximumBufferBytes = 2147483648.0;

// An ArrayBuffer over the storage, which keeps one reference to it until the engine lets the buffer go
// (on whatever thread collects it).
JSValueRef arrayBufferOverStorage(JSContextRef ctx, const std::shared_ptr<VLAudioSampleStorage>& storage) {
    // This heap reference is the deallocator's context, so the storage outlives releaseBuffer for
    // as long as the script keeps the ArrayBuffer.
    auto* reference = new std::shared_ptr<VLAudioSampleStorage>(storage);
    JSObjectRef buffer = JSObjectMakeArrayBufferWithBytesNoCopy(
        ctx, storage->samples(), storage->byteLength(),
        [](void*, void* context) { delete static_cast<std::shared_ptr<VLAudioSampleStorage>*>(context); },
        reference, nullptr);
    // When no ArrayBuffer is made, the reference is dropped here and that channel shows up as null
    // in the description.
    if (!buffer) {
        delete reference;
        return JSValueMakeNull(ctx);
    }
    return buffer;
}

void setDescriptionField(JSContextRef ctx, JSObjectRef object, const char* name, JSValueRef value) {
    JSObjectSetProperty(ctx, object, VLJSString(name).get(), value, kJSPropertyAttributeNone, nullptr);
}

} // namespace

JSValueRef VLAudioJSBinding::createBuffer(JSContextRef ctx, size_t argc, const JSValueRef argv[],
                                          JSValueRef*) {
    const double channelCount = VLAudioNumber(ctx, argc, argv, 0, 0);
    const double length = VLAudioNumber(ctx, argc, argv, 1, 0);
    const double sampleRate = VLAudioNumber(ctx, argc, argv, 2, 0);
    // The negated form also refuses NaN, because every comparison with NaN is false. A fractional
    // count such as 2.7 passes and becomes 2 channels in the loop below.
    if (!(channelCount >= 1 && channelCount <= 32))
        return VLAudioChannelCountError(ctx);
    if (!(length >= 1 && length <= 4294967296.0))
        return VLAudioLengthError(ctx);
    if (!(sampleRate >= 3000 && sampleRate <= 768000))
        return VLAudioSampleRateError(ctx, sampleRate);
    // For example, 32 channels × 16777216 frames × 4 bytes is exactly 2147483648 and is accepted;
    // one more frame is refused.
    if (std::floor(channelCount) * std::floor(length) * 4 > kMaximumBufferBytes)
        return VLAudioError(ctx, "NotSupportedError",
                            VLStringWithFormat("The buffer is too big, its samples can take at most 2 GiB"));
    // Truncates toward zero, so a length of 1.9 gives 1 frame.
    const auto frames = uint64_t(length);
    std::vector<std::shared_ptr<VLAudioSampleStorage>> channels;
    for (uint32_t channel = 0; channel < uint32_t(channelCount); ++channel) {
        channels.push_back(VLAudioSampleStorage::make(frames));
        // A failed allocation refuses the whole buffer, and the channels already made are freed
        // with the vector.
        if (!channels.back())
            return VLAudioError(ctx, "NotSupportedError", VLStringWithFormat("The buffer is too big"));
    }
    return _bufferObject(ctx, _registerBuffer(std::move(channels), frames, sampleRate));
}

JSValueRef VLAudioJSBinding::releaseBuffer(JSContextRef ctx, size_t argc, const JSValueRef argv[],
                                           JSValueRef*) {
    // Ids that are not whole or do not fit in 32 bits are ignored, and erasing an unknown id does
    // nothing.
    if (const std::optional<uint32_t> id = VLAudioIdKey(VLAudioNumber(ctx, argc, argv, 0, 0)))
        _buffers.erase(*id);
    return JSValueMakeUndefined(ctx);
}

VLAudioJSBinding::BufferDescription
VLAudioJSBinding::_registerBuffer(std::vector<std::shared_ptr<VLAudioSampleStorage>> channels,
                                  uint64_t length, double sampleRate) {
    // The graph reads raw channel pointers, while `owners` keeps the storage behind them alive.
    // The rate is narrowed to float here.
    auto data = std::make_shared<VLAudio::BufferData>();
    data->sampleRate = float(sampleRate);
    data->length = length;
    for (const std::shared_ptr<VLAudioSampleStorage>& storage : channels) {
        data->channels.push_back(storage->samples());
        data->owners.push_back(storage);
    }
    // Draws on the same counter as contexts, so a buffer id never equals a context id.
    const uint32_t id = _nextId();
    _buffers[id] = std::move(data);
    return {id, sampleRate, length, std::move(channels)};
}

JSValueRef VLAudioJSBinding::_bufferObject(JSContextRef ctx, const BufferDescription& description) const {
    // {id, sampleRate, length, channels}, where channels holds one ArrayBuffer per channel, in
    // channel order.
    JSObjectRef object = JSObjectMake(ctx, nullptr, nullptr);
    setDescriptionField(ctx, object, "id", JSValueMakeNumber(ctx, description.id));
    setDescriptionField(ctx, object, "sampleRate", JSValueMakeNumber(ctx, description.sampleRate));
    setDescriptionField(ctx, object, "length", JSValueMakeNumber(ctx, double(description.length)));
    std::vector<JSValueRef> buffers;
    buffers.reserve(description.channels.size());
    for (const std::shared_ptr<VLAudioSampleStorage>& storage : description.channels)
        buffers.push_back(arrayBufferOverStorage(ctx, storage));
    setDescriptionField(ctx, object, "channels",
                        JSObjectMakeArray(ctx, buffers.size(), buffers.data(), nullptr));
    return object;
}
