#pragma once

#include "Platform/Foundation/VLValue.h"

#include <cstddef>
#include <mutex>
#include <vector>

// Buffers of frames already written, kept for the next frames: a burst of messages then fills memory that
// is in place rather than memory the system hands out afresh and the writer's copy touches again, each of
// which cost more than the archiving. The main queue takes; whichever thread wrote a frame gives back.
// Any thread.
class ContentHostFrameBufferPool final {
public:
    // Keeps at most `count` buffers of `length` bytes, up to twice that: a frame that grew around one long
    // message doesn't hold its memory for good.
    ContentHostFrameBufferPool(size_t length, size_t count) : _length(length), _count(count) {}

    // A kept buffer, empty, or a new empty one without room reserved.
    VLData take();
    // Keeps the buffer when its size suits and the pool isn't full.
    void giveBack(VLData&& buffer);

private:
    const size_t _length;
    const size_t _count;
    std::mutex _lock; // guards _buffers
    std::vector<VLData> _buffers;
};
