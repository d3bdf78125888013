#include "Core/Engine/Binding/VLJSBindingContext.h"
#include "Core/Engine/JS/VLJSValueBridge.h"
#include "Modules/Audio/Binding/VLAudioJSBinding.h"
#include "Modules/Audio/Binding/VLAudioSampleStorage.h"
#include "Modules/Audio/Decoding/VLAudioDecode.h"
#include "Platform/Foundation/VLGlobalQueue.h"
#include "Platform/Foundation/VLStringWithFormat.h"

#include <optional>
#include <vector>

namespace {

// What a decode hands back to the JavaScript thread.
struct DecodeOutcome {
    std::optional<std::vector<std::shared_ptr<VLAudioSampleStorage>>> channels;
    uint64_t length = 0;
    VLErrorRef error;
};

// A copy of the bytes of a typed array (from its offset) or an ArrayBuffer: the script may reuse its array
// at once. Anything else is no bytes.
VLData encodedBytes(JSContextRef ctx, JSValueRef value) {
    size_t length = 0;
    const auto* bytes = static_cast<const uint8_t*>(VLJSValueGetTypedArrayPtr(ctx, value, &length));
    return bytes ? VLData(bytes, bytes + length) : VLData();
}

} // namespace

JSValueRef VLAudioJSBinding::decode(JSContextRef ctx, size_t argc, const JSValueRef argv[], JSValueRef*) {
    if (argc < 3 || !JSValueIsObject(ctx, argv[2]) || _isTerminated())
        return JSValueMakeUndefined(ctx);
    // The runtime's end must reach the callbacks held here, also when no context was ever made.
    _observeRuntime();
    VLData data = encodedBytes(ctx, argv[0]);
    const double sampleRate = VLAudioNumber(ctx, argc, argv, 1, 48000);
    JSObjectRef callback = JSValueToObject(ctx, argv[2], nullptr);
    _protect(callback);
    const uint32_t id = _nextId();
    _pendingCallbacks[id] = callback;
    std::shared_ptr<VLJSEngine> engine = bindingContext() ? bindingContext()->engine() : nullptr;
    // Held until the answer has run, so that a tool running the widget waits for it.
    VLJSEngine::PendingWork pending = engine ? engine->beginPendingWork() : nullptr;
    VLGlobalQueue::async([hop = _hop(), data = std::move(data), sampleRate, id, pending,
                          stop = _backgroundWork.get_token()]() mutable {
        DecodeOutcome outcome;
        outcome.channels = VLAudioDecode(std::move(data), outcome.length, &outcome.error, sampleRate, stop);
        hop.now([id, sampleRate, outcome = std::move(outcome), pending](VLAudioJSBinding& binding) mutable {
            // Gone when the binding was invalidated meanwhile.
            const auto found = binding._pendingCallbacks.find(id);
            if (found == binding._pendingCallbacks.end())
                return;
            JSObjectRef callback = found->second;
            binding._pendingCallbacks.erase(found);
            if (JSGlobalContextRef context = binding._globalContext()) {
                JSValueRef arguments[2] = {JSValueMakeNull(context), nullptr};
                if (outcome.channels) {
                    arguments[1] =
                        binding._bufferObject(context, binding._registerBuffer(std::move(*outcome.channels),
                                                                               outcome.length, sampleRate));
                } else {
                    const bool described =
                        outcome.error && outcome.error->userInfo().contains(VLLocalizedDescriptionKey);
                    arguments[0] = VLJSValueFromNSObject(
                        context, VLDictionary{{"name", "EncodingError"},
                                              {"message", described ? outcome.error->localizedDescription()
                                                                    : VLStringWithFormat(
                                                                          "Unable to decode audio data")}});
                }
                binding._callFunction(callback, nullptr, std::span(arguments, outcome.channels ? 2 : 1));
            }
            binding._unprotect(callback);
        });
    });
    return JSValueMakeUndefined(ctx);
}
