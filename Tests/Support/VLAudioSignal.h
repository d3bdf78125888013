#pragma once

#include <cstddef>
#include <span>
#include <vector>

// Measures of recorded or rendered audio for tests.
class VLAudioSignal {
public:
    VLAudioSignal() = delete;

    // One channel of interleaved frames.
    static std::vector<float> channel(std::span<const float> interleaved, size_t channels, size_t index);
    static double rms(std::span<const float> samples);
    // Sign changes between neighbouring samples, zeros skipped.
    static size_t zeroCrossings(std::span<const float> samples);
    // The frequency in Hz, among those given, with the most energy in the samples (a Goertzel filter each).
    static double strongestOf(std::span<const float> samples, double sampleRate,
                              std::span<const double> frequencies);
};
