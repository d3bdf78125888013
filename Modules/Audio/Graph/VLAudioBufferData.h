#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace VLAudio {

// A block of planar f32 samples that the script owns and the render thread plays without a copy: each
// channel pointer addresses storage that the matching owner keeps alive. Always held through a shared
// pointer; made by the binding on the JavaScript thread, read by the render thread (the script may write
// the samples meanwhile, which is heard in that quantum or the next).
struct BufferData {
    float sampleRate = 0;
    uint64_t length = 0; // frames per channel
    std::vector<float*> channels;
    std::vector<std::shared_ptr<void>> owners; // one per channel
};

} // namespace VLAudio
