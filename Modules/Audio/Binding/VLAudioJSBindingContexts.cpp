/*
 * Creates and drives the script's audio contexts. A realtime context plays through a device that
 * resumeContext makes on first use, and suspendContext and closeContext stop or tear that device
 * down. Each context's render thread reports through an eventfd watched on a shared queue, and the
 * report hops to the JavaScript thread, where _deliverNotifications turns ended sources into
 * "ended" listener calls. An offline context renders on the global queue into newly allocated
 * channels. _finishRendering then registers the result as a buffer and calls the listener's
 * "complete" with it.
 */
#include "Core/Engine/Binding/VLJSBindingContext.h"
#include "Core/Engine/JS/VLJSValueBridge.h"
#include "Core/Engine/Log/VLLog.h"
#include "Core/Runtime/VLRuntime.h"
#include "Modules/Audio/Binding/VLAudioJSBinding.h"
#include "Modules/Audio/Binding/VLAudioSampleStorage.h"
#include "Modules/Audio/Device/VLAudioDevice.h"
#include "Modules/Audio/Graph/VLAudioBus.h"
#include "Modules/Audio/Graph/VLAudioContext.h"
#include "Modules/Audio/Graph/VLAudioDestinationNode.h"
#include "Platform/Foundation/VLDispatchQueue.h"
#include "Platform/Foundation/VLDispatchSource.h"
#include "Platform/Foundation/VLGlobalQueue.h"
#include "Platform/Foundation/VLStringWithFormat.h"

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// The most bytes of samples a context renders into: what 2 GiB of f32 holds.
constexpr double kMaximumRenderedBytes = 2147483648.0;

// Where every context's wake-ups are read before they hop to their JavaScript thread.
const std::shared_ptr<VLDispatchQueue>& audioSignalQueue() {
    // Created on first use and never destroyed, so a signal cancelled at any time still finds its
    // queue.
    static const auto* queue =
        new std::shared_ptr<VLDispatchQueue>(VLDispatchQueue::create("app.velto.audio"));
    return *queue;
}

// The render thread's way to wake the JavaScript thread: an eventfd whose counter merges any number of
// wake-ups into one read, watched on the audio queue. The context's wake-up callable holds the only
// reference, so the watch ends and the descriptor closes with the context.
class VLAudioSignal final {
public:
    // Nothing when no descriptor can be had.
    static std::shared_ptr<VLAudioSignal> make(std::function<void()> handler) {
        // Non-blocking, so a write from the render thread never waits.
        const int fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        if (fd < 0)
            return nullptr;
        std::shared_ptr<VLDispatchSource> source =
            VLDispatchSource::create(fd, EPOLLIN, audioSignalQueue(), [fd, handler = std::move(handler)] {
                uint64_t count = 0;
                // The read drains the counter: three writes before one read give count 3 and a
                // single handler call. A read that finds the counter already drained fails and
                // calls nothing.
                if (read(fd, &count, sizeof count) == sizeof count)
                    handler();
            });
        return source ? std::make_shared<VLAudioSignal>(fd, std::move(source)) : nullptr;
    }

    VLAudioSignal(int fd, std::shared_ptr<VLDispatchSource> source) : _fd(fd), _source(std::move(source)) {}
    // Ends the watch; closing the descriptor is left to the source.
    ~VLAudioSignal() { _source->cancel(); }
    VLAudioSignal(const VLAudioSignal&) = delete;
    VLAudioSignal& operator=(const VLAudioSignal&) = delete;

    // Render thread: one system call; a full counter (EAGAIN) has a wake-up pending anyway.
    void signal() const {
        const uint64_t one = 1;
        // The result is ignored because a failed write still leaves a wake-up pending.
        [[maybe_unused]] const ssize_t written = write(_fd, &one, sizeof one);
    }

private:
    const int _fd; // owned by the source
    const std::shared_ptr<VLDispatchSource> _source;
};

} // namespace

// Creation

JSValueRef VLAudioJSBinding::createContext(JSContextRef ctx, size_t argc, const JSValueRef argv[],
                                           JSValueRef*) {
    // The listener in argument 1 must be an object; without one, or after termination, no context
    // is made.
    if (argc < 2 || !JSValueIsObject(ctx, argv[1]) || _isTerminated())
        return JSValueMakeNull(ctx);
    const VLValue options = VLJSValueToNSObject(ctx, argv[0]);
    const VLValue& offline = options["offline"];
    const bool isOffline = offline.isDictionary();
    // An offline context without a rate gets NaN, which the check below refuses and reports as
    // "nan". A realtime context falls back to the device's default rate.
    const double sampleRate = options["sampleRate"].isNumber() ? options["sampleRate"].doubleValue()
                              : isOffline                      ? std::numeric_limits<double>::quiet_NaN()
                                                               : VLAudioDevice::defaultSampleRate();
    if (!(sampleRate >= 3000 && sampleRate <= 768000))
        return VLAudioSampleRateError(ctx, sampleRate);
    uint32_t channels = 2;
    uint64_t length = 0;
    if (isOffline) {
        const double channelCount = offline["channels"].isNumber() ? offline["channels"].doubleValue()
                                                                   : std::numeric_limits<double>::quiet_NaN();
        // With no length given, a bad channel count is reported first: {channels: 0} gives the
        // channel error, while {channels: 2} gives the length error.
        const bool channelsFit = channelCount >= 1 && channelCount <= 32;
        if (!offline["length"].isNumber())
            return channelsFit ? VLAudioLengthError(ctx) : VLAudioChannelCountError(ctx);
        const double frames = offline["length"].doubleValue();
        if (!channelsFit)
            return VLAudioChannelCountError(ctx);
        // A NaN length also fails here.
        if (!(frames >= 1))
            return VLAudioLengthError(ctx);
        // The same 2 GiB rule as for buffers, counted on whole channels and frames.
        if (std::floor(channelCount) * std::floor(frames) * 4 > kMaximumRenderedBytes)
            return VLAudioError(
                ctx, "NotSupportedError",
                VLStringWithFormat("The length is too big, the rendered samples can take at most 2 GiB"));
        channels = uint32_t(channelCount);
        length = uint64_t(frames);
    }
    // Starts following the runtime before the context exists, so that suspension and volume
    // changes reach it.
    _observeRuntime();
    auto record = std::make_unique<VLAudioContextRecord>();
    record->context = std::make_shared<VLAudio::Context>(float(sampleRate), channels, length);
    // Starts at the runtime's current volume; without a runtime the context keeps its own default
    // gain.
    if (std::shared_ptr<VLRuntime> runtime = _runtime())
        record->context->setOutputGain(runtime->outputVolume());
    record->listener = JSValueToObject(ctx, argv[1], nullptr);
    // Stays protected until _closeContext unprotects it.
    _protect(record->listener);
    const uint32_t id = _nextId();
    // Installed before the record is stored. If the eventfd fails, the context is still made but
    // never wakes the binding.
    _installSignal(*record->context, id);
    _contexts[id] = std::move(record);
    // baseLatency is 128 frames at the context's rate, for example 128 / 48000 ≈ 0.00267 s.
    return VLJSValueFromNSObject(
        ctx, VLDictionary{{"id", id}, {"sampleRate", sampleRate}, {"baseLatency", 128 / sampleRate}});
}

void VLAudioJSBinding::_installSignal(VLAudio::Context& context, uint32_t id) {
    // Runs on the signal queue; the hop holds the binding weakly and drops the delivery once the
    // binding is gone or terminated.
    std::shared_ptr<VLAudioSignal> signal = VLAudioSignal::make([hop = _hop(), id] {
        hop.now([id](VLAudioJSBinding& binding) { binding._deliverNotifications(id); });
    });
    if (!signal) {
        VLLogError("VLAudioJSBinding", "Can't watch the audio context's wake-ups: %s", std::strerror(errno));
        return;
    }
    // This callable holds the only reference to the signal, so the watch ends when the context
    // lets go of its wake-up.
    context.setWakeUp([signal = std::move(signal)] { signal->signal(); });
}

void VLAudioJSBinding::_deliverNotifications(uint32_t id) {
    const auto found = _contexts.find(id);
    if (found == _contexts.end())
        return;
    // A local copy keeps the context alive even if a listener closes it during the loop.
    const std::shared_ptr<VLAudio::Context> context = found->second->context;
    for (const VLAudio::Context::Notification& notification : context->takeNotifications()) {
        // A listener may close the context meanwhile.
        const auto record = _contexts.find(id);
        if (record == _contexts.end())
            break;
        // Only ended sources reach the listener; other kinds of notification are taken and
        // dropped.
        if (notification.kind == VLAudio::Context::kSourceEnded)
            _callListener(record->second->listener, "ended", VLArray{notification.node});
    }
    // Runs even when a listener closed the context during the loop.
    context->collectGarbage();
}

// Playing

JSValueRef VLAudioJSBinding::resumeContext(JSContextRef ctx, size_t argc, const JSValueRef argv[],
                                           JSValueRef*) {
    VLAudioContextRecord* record = _record(argc, argv);
    // Offline contexts and unknown ids get the same refusal.
    if (!record || record->context->isOffline())
        return VLAudioError(ctx, "InvalidStateError", VLStringWithFormat("The context can't be resumed"));
    if (JSValueRef refusal = _permissionRefusal(ctx))
        return refusal;
    // Marked running before the suspension check, so the runtime's return can restart the device;
    // until then the script reads "interrupted".
    record->running = true;
    if (std::shared_ptr<VLRuntime> runtime = _runtime(); runtime && runtime->isSuspended()) {
        record->interrupted = true;
        return VLJSValueFromNSString(ctx, "interrupted");
    }
    VLErrorRef error;
    if (_startDevice(*record, &error)) {
        record->interrupted = false;
        return VLJSValueFromNSString(ctx, "running");
    }
    // A failed start leaves the context not running. A missing error yields an empty message.
    record->running = false;
    return VLAudioError(ctx, "InvalidStateError", error ? error->localizedDescription() : "");
}

JSValueRef VLAudioJSBinding::suspendContext(JSContextRef ctx, size_t argc, const JSValueRef argv[],
                                            JSValueRef*) {
    if (VLAudioContextRecord* record = _record(argc, argv)) {
        // Clearing both flags keeps the runtime's return from restarting this context. Unknown ids
        // are ignored.
        record->running = false;
        record->interrupted = false;
        _stopDevice(*record);
    }
    return JSValueMakeUndefined(ctx);
}

JSValueRef VLAudioJSBinding::closeContext(JSContextRef ctx, size_t argc, const JSValueRef argv[],
                                          JSValueRef*) {
    if (VLAudioContextRecord* record = _record(argc, argv)) {
        const uint32_t id = uint32_t(VLAudioNumber(ctx, argc, argv, 0, 0));
        // Stops and releases everything before erase destroys the record and its reference to the
        // context.
        _closeContext(*record);
        _contexts.erase(id);
    }
    return JSValueMakeUndefined(ctx);
}

JSValueRef VLAudioJSBinding::currentTime(JSContextRef ctx, size_t argc, const JSValueRef argv[],
                                         JSValueRef*) {
    const VLAudioContextRecord* record = _record(argc, argv);
    // The frames rendered over the rate, for example 96000 frames at 48000 Hz reads as 2 s; an
    // unknown id reads 0.
    return JSValueMakeNumber(
        ctx, record ? double(record->context->currentFrame()) / double(record->context->sampleRate()) : 0.0);
}

JSValueRef VLAudioJSBinding::outputLatency(JSContextRef ctx, size_t argc, const JSValueRef argv[],
                                           JSValueRef*) {
    const VLAudioContextRecord* record = _record(argc, argv);
    // Reads 0 unless a device exists and is running.
    const bool playing = record && record->device && record->device->isRunning();
    return JSValueMakeNumber(ctx, playing ? record->device->outputLatency() : 0.0);
}

bool VLAudioJSBinding::_startDevice(VLAudioContextRecord& record, VLErrorRef* error) {
    // The device is made on the first resume and reused by every later one.
    if (!record.device)
        record.device = std::make_unique<VLAudioDevice>(record.context);
    if (!record.device->start(error))
        return false;
    // A playing context keeps a tool that runs the widget going until its time-out.
    if (std::shared_ptr<VLJSBindingContext> context = bindingContext(); context && !record.playing)
        if (std::shared_ptr<VLJSEngine> engine = context->engine())
            record.playing = engine->beginLastingWork();
    return true;
}

void VLAudioJSBinding::_stopDevice(VLAudioContextRecord& record) {
    if (record.device)
        record.device->stop();
    // Releasing the handle ends the lasting work even when there is no device.
    record.playing.reset();
}

void VLAudioJSBinding::_closeContext(VLAudioContextRecord& record) {
    _stopDevice(record);
    // The device is destroyed only after it has been stopped; clearing nodes drops the record's
    // hold on them.
    record.device.reset();
    record.nodes.clear();
    _unprotect(record.listener);
    record.listener = nullptr;
}

// Offline rendering

JSValueRef VLAudioJSBinding::startRendering(JSContextRef ctx, size_t argc, const JSValueRef argv[],
                                            JSValueRef*) {
    VLAudioContextRecord* record = _record(argc, argv);
    // Unknown ids, realtime contexts and a rendering already under way are all ignored without an
    // error.
    if (!record || !record->context->isOffline() || record->context->isRendering())
        return JSValueMakeUndefined(ctx);
    const uint32_t id = uint32_t(VLAudioNumber(ctx, argc, argv, 0, 0));
    _render(id, record->context);
    return JSValueMakeUndefined(ctx);
}

void VLAudioJSBinding::_render(uint32_t id, const std::shared_ptr<VLAudio::Context>& context) {
    // One channel per destination channel, clamped so that at least one and at most the bus
    // maximum are rendered.
    const uint32_t channelCount =
        std::clamp(context->destination()->channelCount(), 1u, VLAudio::Bus::kMaximumChannels);
    std::vector<std::shared_ptr<VLAudioSampleStorage>> channels;
    for (uint32_t channel = 0; channel < channelCount; ++channel) {
        // If any channel cannot be allocated, the rendering never starts and no "complete"
        // follows; the rendering flag stays clear, so a later call may try again.
        channels.push_back(VLAudioSampleStorage::make(context->length()));
        if (!channels.back()) {
            VLLogError("VLAudioJSBinding", "No memory for %llu rendered frames",
                       static_cast<unsigned long long>(context->length()));
            return;
        }
    }
    // Set before the work is queued, so a second startRendering is ignored until _finishRendering
    // clears it.
    context->setRendering(true);
    std::shared_ptr<VLJSBindingContext> bindingContext = this->bindingContext();
    std::shared_ptr<VLJSEngine> engine = bindingContext ? bindingContext->engine() : nullptr;
    // Held until the answer has run, so a tool that runs the widget waits for it.
    VLJSEngine::PendingWork pending = engine ? engine->beginPendingWork() : nullptr;
    // The runtime's end stops it at once, whichever thread ends it: the JavaScript thread may never run
    // the notice by which the binding closes its contexts.
    std::shared_ptr<VLRuntime> runtime = _runtime();
    // Without a runtime at the start, only the binding's stop token can end the rendering.
    const auto ended = [stop = _backgroundWork.get_token(), weakRuntime = std::weak_ptr(runtime),
                        followsRuntime = runtime != nullptr] {
        if (stop.stop_requested())
            return true;
        std::shared_ptr<VLRuntime> strong = weakRuntime.lock();
        return followsRuntime && (!strong || strong->isTerminated());
    };
    VLGlobalQueue::async([hop = _hop(), id, context, channels = std::move(channels), pending,
                          ended]() mutable {
        VLAudio::Bus bus(uint32_t(channels.size()));
        const uint64_t length = context->length();
        // An early end still sends the channels back with the remaining frames left unrendered;
        // the hop skips them once the binding has terminated.
        for (uint64_t position = 0; position < length && !ended();) {
            // The JavaScript thread holds the graph only briefly: try again at once, unless it ended.
            do
                bus.setChannels(uint32_t(channels.size()));
            while (!context->renderQuantum(bus) && !ended());
            // The last quantum may be partial: with 128-frame quanta, a length of 300 copies 128,
            // then 128, then 44 frames.
            const uint64_t frames = std::min<uint64_t>(length - position, VLAudio::kRenderQuantumFrames);
            for (size_t channel = 0; channel < channels.size(); ++channel)
                std::memcpy(channels[channel]->samples() + position, bus.channel(uint32_t(channel)),
                            frames * sizeof(float));
            position += frames;
        }
        hop.now([id, context, channels = std::move(channels), pending](VLAudioJSBinding& binding) mutable {
            binding._finishRendering(id, context, std::move(channels));
        });
    });
}

void VLAudioJSBinding::_finishRendering(uint32_t id, const std::shared_ptr<VLAudio::Context>& context,
                                        std::vector<std::shared_ptr<VLAudioSampleStorage>> channels) {
    // Cleared first so that the context can render again.
    context->setRendering(false);
    // Sources that ended within the rendering say so before it completes, whenever their wake-up comes.
    _deliverNotifications(id);
    const auto found = _contexts.find(id);
    JSGlobalContextRef ctx = _globalContext();
    // When the context was closed meanwhile, or there is no global context, nothing is registered
    // and the channels are freed here.
    if (found == _contexts.end() || !ctx)
        return;
    // The rendering becomes a registered buffer, so the script can use its id like any other
    // buffer's.
    const BufferDescription buffer =
        _registerBuffer(std::move(channels), context->length(), context->sampleRate());
    const JSValueRef argument = _bufferObject(ctx, buffer);
    _callListener(found->second->listener, "complete", std::span(&argument, 1));
}
