#pragma once

#include "Platform/Foundation/VLValue.h"

#include <cstdint>
#include <functional>
#include <optional>

// WAVE files made in memory for tests: a canonical 44-byte header and little-endian samples.
class VLWaveWriter final {
public:
    enum class Encoding { Integer, Float };
    struct Format {
        Encoding encoding = Encoding::Integer;
        int bits = 16; // 8, 16, 24 or 32 for integers (8 is unsigned, as WAVE has it); 32 or 64 for floats
        int channels = 1;
        int sampleRate = 44100;
    };
    // A sample in -1…1 of the channel at the frame.
    using Sample = std::function<double(int channel, uint64_t frame)>;

    VLWaveWriter() = delete;

    // `frames` frames of the samples. The header announces `announcedDataBytes` of samples when given
    // (a header that lies), else the bytes that follow it.
    static VLData make(const Format& format, uint64_t frames, const Sample& sample,
                       std::optional<uint32_t> announcedDataBytes = std::nullopt);
};
