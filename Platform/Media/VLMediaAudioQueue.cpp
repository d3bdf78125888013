/*
 * Runs the ring on two 64-bit frame counters that only grow: their difference is the fill, and
 * each modulo the capacity gives its slot. The writer copies first and then publishes with a
 * release store, so a reader's acquire load sees the samples.
 */
#include "Platform/Media/VLMediaAudioQueue.h"

#include <algorithm>
#include <cstring>

// A capacity of at least 1 keeps the modulo from dividing by zero.
VLMediaAudioQueue::VLMediaAudioQueue(size_t capacityFrames)
    : _capacity(std::max<size_t>(capacityFrames, 1)), _samples(new float[_capacity * kChannels]) {}

size_t VLMediaAudioQueue::queuedFrames() const {
    const uint64_t read = _read.load(std::memory_order_acquire);
    return size_t(_written.load(std::memory_order_acquire) - read);
}

size_t VLMediaAudioQueue::write(const float* frames, size_t count) {
    const uint64_t written = _written.load(std::memory_order_relaxed);
    const size_t toWrite = std::min(count, freeFrames());
    const size_t start = size_t(written % _capacity);
    // Example: capacity 100, 290 written, 30 to write: the first 10 frames go to slots 90–99 and
    // the other 20 to slots 0–19.
    const size_t firstRun = std::min(toWrite, _capacity - start);
    std::memcpy(_samples.get() + start * kChannels, frames, firstRun * kChannels * sizeof(float));
    std::memcpy(_samples.get(), frames + firstRun * kChannels,
                (toWrite - firstRun) * kChannels * sizeof(float));
    _written.store(written + toWrite, std::memory_order_release);
    return toWrite;
}

void VLMediaAudioQueue::reset() {
    _read.store(0, std::memory_order_release);
    _written.store(0, std::memory_order_release);
    _endMarked.store(false, std::memory_order_release);
}

VLMediaAudioQueue::Regions VLMediaAudioQueue::readable(size_t frames) const {
    const uint64_t read = _read.load(std::memory_order_relaxed);
    const size_t count = std::min(frames, queuedFrames());
    const size_t start = size_t(read % _capacity);
    const size_t firstRun = std::min(count, _capacity - start);
    return {{_samples.get() + start * kChannels, firstRun * kChannels},
            {_samples.get(), (count - firstRun) * kChannels}};
}
