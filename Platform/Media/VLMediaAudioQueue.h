#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

// The decoded audio between the decode thread and the render thread: interleaved float stereo in a ring of
// fixed capacity, written by one thread and read by the other without locks, with a mark for the end of
// the medium after the last frame written.
//
// Threads: one writer (the decode thread: write, markEnd, and reset while no reader runs) and one reader
// (the render thread: the readable regions and consume). The counts may be read anywhere.
class VLMediaAudioQueue {
public:
    static constexpr size_t kChannels = 2;

    explicit VLMediaAudioQueue(size_t capacityFrames);
    VLMediaAudioQueue(const VLMediaAudioQueue&) = delete;
    VLMediaAudioQueue& operator=(const VLMediaAudioQueue&) = delete;

    size_t capacity() const { return _capacity; }
    size_t queuedFrames() const;
    size_t freeFrames() const { return _capacity - queuedFrames(); }
    // Frames consumed since the last reset.
    uint64_t consumedFrames() const { return _read.load(std::memory_order_acquire); }
    bool isEndMarked() const { return _endMarked.load(std::memory_order_acquire); }

    // Writer. Writes as many of the frames as fit; how many.
    size_t write(const float* frames, size_t count);
    // Writer. No frame follows those written, until a reset.
    void markEnd() { _endMarked.store(true, std::memory_order_release); }
    // Writer, while no reader runs: empties the queue and clears the end.
    void reset();

    // Reader. Up to `frames` queued frames, as one or two runs of the ring.
    struct Regions {
        std::span<const float> first, second;
        size_t frames() const { return (first.size() + second.size()) / kChannels; }
    };
    Regions readable(size_t frames) const;
    void consume(size_t frames) { _read.fetch_add(frames, std::memory_order_acq_rel); }

private:
    const size_t _capacity;
    // Not cleared: a medium without sound never touches its pages.
    const std::unique_ptr<float[]> _samples;
    std::atomic<uint64_t> _written{0};
    std::atomic<uint64_t> _read{0};
    std::atomic<bool> _endMarked{false};
};
