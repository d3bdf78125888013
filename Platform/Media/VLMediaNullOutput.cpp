/*
 * An audio output with no device. Once started, a timer on a shared dispatch queue fires every
 * kPeriod. Each tick pulls from the render callback as many frames as wall time owes at the sample
 * rate, in chunks of at most kChunkFrames, into scratch buffers nothing reads. open, start, stop
 * and the ticks all take one lock.
 */
#include "Platform/Media/VLMediaNullOutput.h"

#include "Platform/Foundation/VLClock.h"
#include "Platform/Foundation/VLDelayScheduler.h"
#include "Platform/Foundation/VLDispatchQueue.h"
#include "Platform/Foundation/VLStringWithFormat.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr uint32_t kChunkFrames = 1024;

} // namespace

// Allocated once and never freed, so the queue survives static destruction.
const std::shared_ptr<VLDispatchQueue>& VLMediaNullOutput::queue() {
    static const auto* queue =
        new std::shared_ptr<VLDispatchQueue>(VLDispatchQueue::create("app.velto.media.null-output"));
    return *queue;
}

std::optional<VLAudioOutput::Failure> VLMediaNullOutput::open(double sampleRate, uint32_t channels,
                                                              RenderCallback render) {
    std::lock_guard lock(_lock);
    _render = std::move(render);
    // A rate that isn't finite or positive becomes 0, so no frames are ever owed.
    _sampleRate = std::isfinite(sampleRate) && sampleRate > 0 ? sampleRate : 0;
    _channels = channels;
    // One planar block of kChunkFrames per channel; _pointers point into it.
    _scratch.assign(size_t(kChunkFrames) * channels, 0.0f);
    for (uint32_t channel = 0; channel < channels; ++channel)
        _pointers.push_back(_scratch.data() + size_t(channel) * kChunkFrames);
    return std::nullopt;
}

std::optional<VLAudioOutput::Failure> VLMediaNullOutput::start() {
    std::lock_guard lock(_lock);
    if (_started || !_render)
        return std::nullopt;
    _started = true;
    _lastNanoseconds = VLClock::shared()->nanoseconds();
    _owedFrames = 0;
    schedule();
    return std::nullopt;
}

void VLMediaNullOutput::stop() {
    std::lock_guard lock(_lock);
    _started = false;
    if (_next)
        _next->cancel();
    _next = nullptr;
}

void VLMediaNullOutput::schedule() {
    _next = VLDelayScheduler::shared()->after(kPeriod, queue(), [weakSelf = weak_from_this()] {
        if (std::shared_ptr<VLMediaNullOutput> self = weakSelf.lock()) {
            std::lock_guard lock(self->_lock);
            if (self->_started) {
                self->renderDue();
                // The next tick is scheduled from inside this one, under the lock, only while
                // still started; stop() cancels the pending tick.
                self->schedule();
            }
        }
    });
}

void VLMediaNullOutput::renderDue() {
    const uint64_t now = VLClock::shared()->nanoseconds();
    // A clock that goes backwards owes nothing. The fraction of a frame carries over: 10.7 ms at
    // 48000 Hz owes 513.6 frames, so 513 render now and 0.6 stays.
    const double elapsed = now > _lastNanoseconds ? double(now - _lastNanoseconds) / 1e9 : 0;
    _lastNanoseconds = std::max(now, _lastNanoseconds);
    _owedFrames += elapsed * _sampleRate;
    auto frames = uint64_t(_owedFrames);
    _owedFrames -= double(frames);
    while (frames > 0) {
        const auto chunk = uint32_t(std::min<uint64_t>(frames, kChunkFrames));
        _render(_pointers.data(), _channels, chunk);
        frames -= chunk;
    }
}
