// The render callback of VLMediaItem's output: real-time, no lock, no allocation.
#include "Platform/Media/VLMediaItem.h"

#include <algorithm>
#include <cmath>

void VLMediaItem::render(float* const* channels, uint32_t channelCount, uint32_t frames) {
    if (frames == 0)
        return;
    const float to = _gain.load(std::memory_order_relaxed);
    // A started output has played nothing yet to move from: its first block leaves at the gain as set.
    const float from = _outputRendered.load(std::memory_order_relaxed) ? _renderedGain : to;
    const size_t half = _queue.capacity() / 2;
    const size_t queued = _queue.queuedFrames();
    const VLMediaAudioQueue::Regions regions = _queue.readable(frames);
    const size_t taken = regions.frames();
    uint32_t frame = 0;
    // The gain moves from the last call's to the new one by equal steps over this call.
    const float step = (to - from) / float(frames);
    float gain = from;
    const auto put = [&](std::span<const float> run) {
        const size_t count = run.size() / VLMediaAudioQueue::kChannels;
        const float* samples = run.data();
        for (size_t at = 0; at < count; ++at, ++frame) {
            gain += step;
            // Nothing that isn't finite leaves.
            const float left = std::isfinite(samples[2 * at]) ? samples[2 * at] * gain : 0.0f;
            const float right = std::isfinite(samples[2 * at + 1]) ? samples[2 * at + 1] * gain : 0.0f;
            if (channelCount >= 2) {
                channels[0][frame] = left;
                channels[1][frame] = right;
            } else if (channelCount == 1) {
                channels[0][frame] = 0.5f * (left + right);
            }
        }
    };
    put(regions.first);
    put(regions.second);
    for (uint32_t channel = 2; channel < channelCount; ++channel)
        std::fill(channels[channel], channels[channel] + taken, 0.0f);
    for (; frame < frames; ++frame)
        for (uint32_t channel = 0; channel < channelCount; ++channel)
            channels[channel][frame] = 0.0f;
    _renderedGain = to;
    _queue.consume(taken);

    // The first block is out: the decode thread fills the rest of the queue now.
    if (!_outputRendered.load(std::memory_order_relaxed)) {
        _outputRendered.store(true, std::memory_order_release);
        wake();
    }

    if (taken < frames) {
        // Out of frames: the end, or the decoder fell behind.
        std::atomic<bool>& flag = _queue.isEndMarked() ? _playedToEnd : _starved;
        if (!flag.exchange(true))
            wake();
    } else if (queued >= half && queued - taken < half) {
        wake();
    }
}
