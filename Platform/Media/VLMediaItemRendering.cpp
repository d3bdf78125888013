// The render callback of VLMediaItem's output: real-time, no lock, no allocation.
#include "Platform/Media/VLMediaItem.h"

#include <cmath>

void VLMediaItem::render(float* const* channels, uint32_t channelCount, uint32_t frames) {
    if (frames == 0)
        return;
    const float from = _renderedGain;
    const float to = _gain.load(std::memory_order_relaxed);
    const size_t half = _queue.capacity() / 2;
    const size_t queued = _queue.queuedFrames();
    const VLMediaAudioQueue::Regions regions = _queue.readable(frames);
    const size_t taken = regions.frames();
    uint32_t frame = 0;
    const auto put = [&](std::span<const float> run) {
        for (size_t at = 0; at < run.size(); at += VLMediaAudioQueue::kChannels, ++frame) {
            const float gain = from + (to - from) * float(frame + 1) / float(frames);
            // Nothing that isn't finite leaves.
            const float left = std::isfinite(run[at]) ? run[at] * gain : 0.0f;
            const float right = std::isfinite(run[at + 1]) ? run[at + 1] * gain : 0.0f;
            if (channelCount == 1) {
                channels[0][frame] = 0.5f * (left + right);
                continue;
            }
            for (uint32_t channel = 0; channel < channelCount; ++channel)
                channels[channel][frame] = channel == 0 ? left : channel == 1 ? right : 0.0f;
        }
    };
    put(regions.first);
    put(regions.second);
    for (; frame < frames; ++frame)
        for (uint32_t channel = 0; channel < channelCount; ++channel)
            channels[channel][frame] = 0.0f;
    _renderedGain = to;
    _queue.consume(taken);

    if (taken < frames) {
        // Out of frames: the end, or the decoder fell behind.
        std::atomic<bool>& flag = _queue.isEndMarked() ? _playedToEnd : _starved;
        if (!flag.exchange(true))
            wake();
    } else if (queued >= half && queued - taken < half) {
        wake();
    }
}
