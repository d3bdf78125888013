#pragma once

#include <cstddef>
#include <cstdint>

struct AVCodecContext;
struct AVFrame;

// The memory video decoders decode into, shared by the process. A decoder opened after another (the next
// copy of a looping video, the next item of a queue) takes the frames the last one gave back, still mapped,
// instead of faulting in and zeroing fresh pages: on a virtual machine that is most of what a first picture
// costs. Frames given back wait here up to kIdleBytes, the warmest taken first; above that they are freed.
// A frame that last held another decoder's pictures is cleared before it is handed over.
// Conversions borrow their scratch memory from it too.
//
// Threads: any (decoders ask from their frame threads, frames come back from whichever thread lets go of
// them last); the idle frames are under the pool's own lock.
class VLMediaVideoFramePool {
public:
    static constexpr size_t kIdleBytes = size_t(24) << 20;

    // Makes the decoder, before it opens, take its frames from the pool (those of formats the pool can't
    // lay out still come from FFmpeg's own allocator).
    static void attach(AVCodecContext* codec);
    // At least `size` bytes from the same idle memory, contents left as they were: room to convert a
    // picture into before it is copied on. Given back with giveBackScratch.
    static uint8_t* takeScratch(size_t size);
    static void giveBackScratch(uint8_t* scratch);
    // For tests: the bytes waiting to be reused.
    static size_t idleBytes();

private:
    static int getBuffer(AVCodecContext* codec, AVFrame* frame, int flags);
};
