#include "Tests/Support/VLAudioSignal.h"

#include <cmath>
#include <numbers>

std::vector<float> VLAudioSignal::channel(std::span<const float> interleaved, size_t channels, size_t index) {
    std::vector<float> samples;
    for (size_t at = index; at < interleaved.size(); at += channels)
        samples.push_back(interleaved[at]);
    return samples;
}

double VLAudioSignal::rms(std::span<const float> samples) {
    if (samples.empty())
        return 0;
    double sum = 0;
    for (const float sample : samples)
        sum += double(sample) * sample;
    return std::sqrt(sum / double(samples.size()));
}

size_t VLAudioSignal::zeroCrossings(std::span<const float> samples) {
    size_t crossings = 0;
    int previous = 0;
    for (const float sample : samples) {
        const int sign = sample > 0 ? 1 : sample < 0 ? -1 : 0;
        if (sign != 0) {
            crossings += previous != 0 && sign != previous;
            previous = sign;
        }
    }
    return crossings;
}

double VLAudioSignal::strongestOf(std::span<const float> samples, double sampleRate,
                                  std::span<const double> frequencies) {
    double strongest = 0, strongestPower = -1;
    for (const double frequency : frequencies) {
        const double coefficient = 2 * std::cos(2 * std::numbers::pi * frequency / sampleRate);
        double previous = 0, beforePrevious = 0;
        for (const float sample : samples) {
            const double current = sample + coefficient * previous - beforePrevious;
            beforePrevious = previous;
            previous = current;
        }
        const double power =
            previous * previous + beforePrevious * beforePrevious - coefficient * previous * beforePrevious;
        if (power > strongestPower) {
            strongestPower = power;
            strongest = frequency;
        }
    }
    return strongest;
}
