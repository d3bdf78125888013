/*
 * Generates a repeatable test tone sample by sample, writes it as a WAVE file, and predicts the
 * float frames playback gives.
 */
#include "Tests/Support/VLTestWave.h"

#include "Tests/Support/VLWaveWriter.h"

#include <cmath>
#include <numbers>

int16_t VLTestWave::sample(size_t index) {
    // The ramp is index mod 4800, so it restarts every 0.1 s; peaks stay under 12000 + 4800, well
    // inside int16.
    return int16_t(12000 * std::sin(2 * std::numbers::pi * 440 * double(index) / kRate) +
                   double(index % 4800));
}

VLData VLTestWave::bytes(double seconds) {
    // The writer scales by 32767, which gives back each 16-bit sample exactly.
    return VLWaveWriter::make({.sampleRate = kRate}, uint64_t(seconds * kRate),
                              [](int, uint64_t frame) { return sample(size_t(frame)) / 32767.0; });
}

std::vector<float> VLTestWave::played(size_t first, size_t count) {
    std::vector<float> frames;
    for (size_t frame = first; frame < first + count; ++frame)
        frames.push_back(float(sample(frame)) / 32768.0f);
    return frames;
}
