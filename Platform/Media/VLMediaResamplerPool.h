#pragma once

extern "C" {
#include <libavutil/channel_layout.h>
}

#include <cstddef>
#include <mutex>
#include <vector>

struct SwrContext;

// Resamplers to the engine's float stereo, kept once their decoder is done with them. Building one's filter
// bank costs more than decoding a short sound whole, and widgets play the same few sounds again and
// again: a kept resampler for the same input only has its state reset.
//
// Threads: any; _lock guards the kept resamplers.
class VLMediaResamplerPool {
public:
    // Resamplers kept at most; the least recently given goes first.
    static constexpr size_t kKept = 4;

    // What a resampler takes and gives.
    struct Format {
        AVChannelLayout layout{}; // the input's; owned by whoever holds the Format
        int sampleFormat = -1;
        int sampleRate = 0;
        int outputRate = 0;
    };

    static VLMediaResamplerPool& shared();

    // A kept resampler for the format, reset to a fresh start and given up by the pool; nullptr when none
    // was kept.
    SwrContext* take(const Format& format);
    // Keeps the resampler, set up for the format, for the next decoder; frees what no longer fits.
    void give(SwrContext* resampler, const Format& format);

    VLMediaResamplerPool() = default;
    ~VLMediaResamplerPool();
    VLMediaResamplerPool(const VLMediaResamplerPool&) = delete;
    VLMediaResamplerPool& operator=(const VLMediaResamplerPool&) = delete;

private:
    struct Kept {
        SwrContext* resampler;
        Format format;
    };

    std::mutex _lock;        // guards _kept
    std::vector<Kept> _kept; // the most recently given last
};
