#include "Tests/Support/VLAudioSignal.h"

#include <cmath>
#include <numbers>

std::vector<float> VLAudioSignal::channel(std::span<const float> interleaved, size_t channels, size_t index) {
    std::vector<float> samples;
    for (size_t at = index; at < interleaved.size(); at += channels)
        samples.push_back(interleaved[at]);
    return samples;
}

std::vector<std::vector<float>> VLAudioSignal::steadyStretches(std::span<const float> samples,
                                                               size_t longestRun, size_t edge) {
    std::vector<std::vector<float>> stretches;
    size_t start = 0, zeros = 0;
    const auto close = [&](size_t end) {
        if (end > start + 4 * edge)
            stretches.emplace_back(samples.begin() + long(start + edge), samples.begin() + long(end - edge));
    };
    for (size_t at = 0; at < samples.size(); ++at) {
        if (samples[at] != 0.0f) {
            if (zeros > longestRun) {
                close(at - zeros);
                start = at;
            }
            zeros = 0;
        } else {
            ++zeros;
        }
    }
    close(samples.size() - (zeros > longestRun ? zeros : 0));
    return stretches;
}

std::vector<float> VLAudioSignal::joined(const std::vector<std::vector<float>>& stretches) {
    std::vector<float> all;
    for (const std::vector<float>& stretch : stretches)
        all.insert(all.end(), stretch.begin(), stretch.end());
    return all;
}

double VLAudioSignal::zeroCrossingsPerSecond(const std::vector<std::vector<float>>& stretches,
                                             double sampleRate) {
    size_t crossings = 0, count = 0;
    for (const std::vector<float>& stretch : stretches) {
        crossings += zeroCrossings(stretch);
        count += stretch.size();
    }
    return count > 0 ? double(crossings) * sampleRate / double(count) : 0;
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
