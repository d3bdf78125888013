/*
 * Provides stateless measures over float sample spans: de-interleaving, splitting a recording at
 * long runs of exact zeros, and estimating pitch, level, sign changes, and which of several
 * candidate frequencies dominates. steadyStretches and tonePitch share one dropout rule, a zero
 * run longer than longestRun, so pitch is measured only over blocks the signal did not drop out
 * of.
 */
#include "Tests/Support/VLAudioSignal.h"

#include <algorithm>
#include <cmath>
#include <numbers>

std::vector<float> VLAudioSignal::channel(std::span<const float> interleaved, size_t channels, size_t index) {
    std::vector<float> samples;
    // Starts at the channel's offset and steps by the frame width; a trailing partial frame
    // contributes only the channels it holds.
    for (size_t at = index; at < interleaved.size(); at += channels)
        samples.push_back(interleaved[at]);
    return samples;
}

std::vector<std::vector<float>> VLAudioSignal::steadyStretches(std::span<const float> samples,
                                                               size_t longestRun, size_t edge) {
    std::vector<std::vector<float>> stretches;
    size_t start = 0, zeros = 0;
    // A stretch is kept only when it is longer than four edges, and is then trimmed by edge at
    // both ends. For example, with edge 64 a stretch of 300 samples yields its samples 64 through
    // 235, while a stretch of 256 samples is dropped.
    const auto close = [&](size_t end) {
        if (end > start + 4 * edge)
            stretches.emplace_back(samples.begin() + long(start + edge), samples.begin() + long(end - edge));
    };
    for (size_t at = 0; at < samples.size(); ++at) {
        if (samples[at] != 0.0f) {
            // A nonzero sample that follows a run longer than longestRun ends the current stretch
            // where that run began and opens a new one here; shorter zero runs stay inside the
            // stretch.
            if (zeros > longestRun) {
                // A leading dropout closes an empty first stretch here, which close discards.
                close(at - zeros);
                start = at;
            }
            zeros = 0;
        } else {
            ++zeros;
        }
    }
    // The last stretch ends where a trailing dropout begins, or at the end of the samples when
    // there is none.
    close(samples.size() - (zeros > longestRun ? zeros : 0));
    return stretches;
}

std::vector<float> VLAudioSignal::joined(const std::vector<std::vector<float>>& stretches) {
    std::vector<float> all;
    for (const std::vector<float>& stretch : stretches)
        all.insert(all.end(), stretch.begin(), stretch.end());
    return all;
}

namespace {

bool holdsDropout(std::span<const float> block, size_t longestRun) {
    size_t zeros = 0;
    for (const float sample : block) {
        // The counter resets on any nonzero sample, so only consecutive zeros count toward a
        // dropout.
        zeros = sample == 0.0f ? zeros + 1 : 0;
        if (zeros > longestRun)
            return true;
    }
    return false;
}

// Cycles a second between the first and last rising zero crossings, each placed between its two samples
// by linear interpolation; 0 with fewer than two crossings.
double blockPitch(std::span<const float> block, double sampleRate) {
    double first = -1, last = -1;
    size_t cycles = 0;
    for (size_t at = 1; at < block.size(); ++at) {
        // A rising crossing is a negative sample followed by a non-negative one.
        if (block[at - 1] < 0.0f && block[at] >= 0.0f) {
            // Finds where the line through the two samples hits zero. For example, -0.25 then 0.75
            // at indices 9 and 10 gives 9 + (-0.25)/(-1.0) = 9.25.
            const double position =
                double(at - 1) + double(block[at - 1]) / double(block[at - 1] - block[at]);
            if (first < 0)
                first = position;
            else
                ++cycles;
            last = position;
        }
    }
    // Divides the whole cycles between the first and last crossings by their distance in samples,
    // then scales by the rate. For example, 10 cycles across 1000 samples at 48000 Hz gives 480
    // Hz.
    return cycles > 0 ? double(cycles) * sampleRate / (last - first) : 0;
}

} // namespace

double VLAudioSignal::tonePitch(std::span<const float> samples, double sampleRate, size_t blockSize,
                                size_t longestRun) {
    std::vector<double> pitches;
    // Only whole blocks are measured; a tail shorter than blockSize is ignored.
    for (size_t start = 0; start + blockSize <= samples.size(); start += blockSize) {
        const std::span<const float> block = samples.subspan(start, blockSize);
        if (!holdsDropout(block, longestRun))
            pitches.push_back(blockPitch(block, sampleRate));
    }
    if (pitches.empty())
        return 0;
    // nth_element places the median, the upper of the two for an even count, without a full sort.
    // A block with no complete cycle contributes 0 to the list.
    auto middle = pitches.begin() + long(pitches.size() / 2);
    std::nth_element(pitches.begin(), middle, pitches.end());
    return *middle;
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
            // Only a change between two nonzero signs counts. So 1, 0, -1 yields one crossing, and
            // leading zeros yield none.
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
        // Uses the Goertzel coefficient 2cos(2πf/rate) in the second-order recurrence, and the
        // closing expression is the squared magnitude at f. Because that magnitude is never
        // negative, the first frequency beats the initial -1. Ties keep the earlier frequency, and
        // an empty list gives 0.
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
