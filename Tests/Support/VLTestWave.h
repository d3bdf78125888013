#pragma once

#include "Platform/Foundation/VLValue.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// A test medium: a WAVE file of 16-bit mono samples at 48 kHz, a 440 Hz tone with a ramp mixed in so that
// no two moments are alike.
class VLTestWave {
public:
    static constexpr int kRate = 48000;

    VLTestWave() = delete;

    static int16_t sample(size_t index);
    static VLData bytes(double seconds);
    // The frames from `first` on as the engine plays them (one channel, rate 1, gain 1).
    static std::vector<float> played(size_t first, size_t count);
};
