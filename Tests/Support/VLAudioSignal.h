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
    // The stretches of a recording between its dropouts, each less `edge` samples at both ends: a dropout
    // is a run of exact silence longer than `longestRun`, what a server plays while a stream underruns on a
    // loaded machine, which says nothing of what the stream held.
    static std::vector<std::vector<float>> steadyStretches(std::span<const float> samples,
                                                           size_t longestRun = 32, size_t edge = 64);
    // Over the stretches: their samples together.
    static std::vector<float> joined(const std::vector<std::vector<float>>& stretches);
    // The pitch of a steady tone in Hz: measured over each block of `blockSize` samples that holds no
    // dropout (as above), from the first to the last rising zero crossing, and the median kept, so that a
    // late render or a dropout on a loaded machine moves a few blocks, not the figure. 0 without a block.
    static double tonePitch(std::span<const float> samples, double sampleRate, size_t blockSize = 1024,
                            size_t longestRun = 32);
    static double rms(std::span<const float> samples);
    // Sign changes between neighbouring samples, zeros skipped.
    static size_t zeroCrossings(std::span<const float> samples);
    // The frequency in Hz, among those given, with the most energy in the samples (a Goertzel filter each).
    static double strongestOf(std::span<const float> samples, double sampleRate,
                              std::span<const double> frequencies);
};
