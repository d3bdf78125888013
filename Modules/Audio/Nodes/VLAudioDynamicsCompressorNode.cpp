/*
 * Compresses one sample frame at a time. Each frame's peak over all channels, in dB, goes through
 * compressorCurve to a target gain change. That target is smoothed into _envelope, using the
 * attack coefficient when it calls for more reduction and the release coefficient otherwise. The
 * resulting gain is applied to the samples leaving a per-channel delay line, so the reduction runs
 * kLookAhead ahead of the audio. The parameters are read once per quantum. After each quantum the
 * envelope is published through _reduction for other threads.
 */
#include "Modules/Audio/Nodes/VLAudioDynamicsCompressorNode.h"

#include "Modules/Audio/Graph/VLAudioContext.h"

#include <algorithm>
#include <cmath>

namespace VLAudio {

namespace {

// How fast the envelope follows over `seconds` at `sampleRate`.
double smoothingCoefficient(double seconds, double sampleRate) {
    // One-pole coefficient e^(-1/(seconds·rate)). A time of 0 is raised to 0.1 ms, which avoids
    // division by zero. For example, 0.003 s at 48000 Hz gives e^(-1/144) ≈ 0.9931.
    return std::exp(-1 / (std::max(seconds, 0.0001) * sampleRate));
}

} // namespace

double compressorCurve(double input, double threshold, double knee, double ratio) {
    const double over = input - threshold;
    // An input below the knee's lower edge, that is more than knee/2 under the threshold, passes
    // unchanged.
    if (2 * over < -knee)
        return input;
    // A quadratic meets both lines. At over = −knee/2 it gives the input, and at +knee/2 it gives
    // threshold + over/ratio. With threshold −24, knee 30, ratio 12 and input −24, the result is
    // −24 − 0.9167·225/60 = −27.44. A knee of 0 skips this branch and leaves a hard knee.
    if (knee > 0 && 2 * std::fabs(over) <= knee)
        return input + (1 / ratio - 1) * (over + knee / 2) * (over + knee / 2) / (2 * knee);
    return threshold + over / ratio;
}

DynamicsCompressorNode::DynamicsCompressorNode(Context& context)
    : Node(context, 1, 1),
      _delayFrames(std::max<size_t>(1, size_t(std::lround(kLookAhead * double(context.sampleRate()))))),
      _delayLine(_delayFrames * Bus::kMaximumChannels, 0.0f), _silentFrames(_delayFrames) {
    setChannelCountMode(ClampedMax);
    addParameter(-24, -100, 0, false);
    addParameter(30, 0, 40, false);
    addParameter(12, 1, 20, false);
    addParameter(0.003f, 0, 1, false);
    addParameter(0.25f, 0, 1, false);
}

void DynamicsCompressorNode::process() {
    const double time = currentTime();
    const double sampleRate = context().sampleRate();
    double settings[5];
    for (uint32_t index = 0; index < 5; ++index)
        settings[index] = parameters()[index]->compute(time, float(sampleRate))[0];
    const auto [thresholdDb, kneeDb, slope, attackTime, releaseTime] = settings;
    const double attackCoefficient = smoothingCoefficient(attackTime, sampleRate);
    const double releaseCoefficient = smoothingCoefficient(releaseTime, sampleRate);
    // With the defaults, a 0 dB input is 24 dB over the threshold, beyond the knee's edge at 15.
    // The curve gives −24 + 24/12 = −22, so makeUp is −13.2, and subtracting it lifts the gain by
    // 13.2 dB.
    const double makeUp = 0.6 * compressorCurve(0, thresholdDb, kneeDb, slope);

    const Bus& input = inputBus(0);
    Bus& output = outputBus(0);
    const uint32_t channels = input.channels();
    output.setChannels(channels);
    _followChannels(channels);
    for (size_t i = 0; i < kRenderQuantumFrames; ++i) {
        float peak = 0;
        for (uint32_t c = 0; c < channels; ++c)
            peak = std::max(peak, std::fabs(input.channel(c)[i]));
        // Peaks at or below 1e-6 read as −120 dB, which avoids log10(0).
        const double level = double(peak) > 1e-6 ? 20 * std::log10(double(peak)) : -120.0;
        const double target = compressorCurve(level, thresholdDb, kneeDb, slope) - level;
        const double coefficient = target < _envelope ? attackCoefficient : releaseCoefficient;
        _envelope = _envelope * coefficient + (1 - coefficient) * target;
        // Until a slow attack has brought the envelope down to a loud onset, the make-up gain would
        // multiply the onset nearly unreduced: the gain stays within unity or the static curve's gain for
        // the level heard, whichever is larger.
        const double gainDb = std::min(_envelope - makeUp, std::max(0.0, target - makeUp));
        const auto gain = float(std::pow(10.0, gainDb / 20));
        for (uint32_t c = 0; c < channels; ++c) {
            // The slot at _delayPosition still holds the sample from _delayFrames frames back, so
            // it is read before the new input overwrites it.
            float& delayed = _delayLine[c * _delayFrames + _delayPosition];
            output.channel(c)[i] = delayed * gain;
            delayed = input.channel(c)[i];
        }
        _delayPosition = _delayPosition + 1 == _delayFrames ? 0 : _delayPosition + 1;
    }
    // The count saturates at _delayFrames, and one non-silent quantum resets it to 0.
    _silentFrames = input.isSilent() ? std::min(_silentFrames + kRenderQuantumFrames, _delayFrames) : 0;
    _reduction.store(float(_envelope), std::memory_order_relaxed);
    output.setSilent(std::fabs(_envelope) < 0.001 && _silentFrames == _delayFrames);
}

void DynamicsCompressorNode::_followChannels(uint32_t channels) {
    // A channel that appears gets its stored history zeroed. When the count shrinks, the old
    // history is left as is and is zeroed again if that channel returns.
    if (channels > _delayedChannels)
        std::fill(_delayLine.begin() + std::ptrdiff_t(_delayedChannels * _delayFrames),
                  _delayLine.begin() + std::ptrdiff_t(channels * _delayFrames), 0.0f);
    _delayedChannels = channels;
}

} // namespace VLAudio
