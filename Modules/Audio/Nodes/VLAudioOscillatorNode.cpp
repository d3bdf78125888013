#include "Modules/Audio/Nodes/VLAudioOscillatorNode.h"

#include "Modules/Audio/Graph/VLAudioContext.h"
#include "Modules/Audio/Nodes/VLAudioWaveTable.h"

#include <algorithm>
#include <cmath>

namespace VLAudio {

namespace {

// The detuned frequency in f64: a detune near its limit overflows f32. A frequency that is still not finite
// holds the phase.
inline double detunedFrequency(float frequency, float detune) {
    const double result = std::exp2(double(detune) / 1200.0) * double(frequency);
    return std::isfinite(result) ? result : 0.0;
}

// The table's sample at `phase` (in [0, 1)), interpolated; then the phase moves on by `increment` cycles
// and wraps, backwards too.
inline float tableSample(const float* table, double& phase, double increment) {
    const double position = phase * double(WaveTable::kTableSize);
    const auto k = int64_t(position); // the floor, for a position that is not negative
    const float sample = table[k] + float(position - double(k)) * (table[k + 1] - table[k]);
    // Wrapping only when the phase leaves [0, 1) gives the same values as always subtracting its floor, and
    // keeps the floor off the chain of additions from frame to frame.
    phase += increment;
    if (!(phase >= 0.0 && phase < 1.0)) {
        phase -= std::floor(phase);
        // A tiny negative phase wraps to 1.0 exactly, one past the table's last interval.
        if (phase >= 1.0)
            phase = 0.0;
    }
    return sample;
}

} // namespace

OscillatorNode::OscillatorNode(Context& context)
    : ScheduledSourceNode(context, 1), _wave(WaveTable::standard("sine")) {
    const float nyquist = context.sampleRate() / 2;
    addParameter(440, -nyquist, nyquist, true);
    addParameter(0, -153600, 153600, true);
}

void OscillatorNode::setProperty(const std::string& name, const PropertyValue& value) {
    if (name != "wave" || !value.object)
        return;
    context().retire(std::move(_wave));
    _wave = std::static_pointer_cast<WaveTable>(value.object);
}

void OscillatorNode::process() {
    const double time = currentTime();
    const float sampleRate = context().sampleRate();
    const float* frequencies = frequency().compute(time, sampleRate);
    const float* detunes = detune().compute(time, sampleRate);
    const bool constant = frequency().isConstant() && detune().isConstant();
    Bus& output = outputBus(0);
    output.setChannels(1);
    output.zero();
    uint64_t begin = 0;
    uint64_t end = 0;
    if (!framesToRender(begin, end) || !_wave)
        return;

    const double first = detunedFrequency(frequencies[begin], detunes[begin]);
    const float* table = _wave->table(float(first), sampleRate);
    const double phaseStep = 1.0 / double(sampleRate);
    float* samples = output.channel(0);
    double phase = _phase;
    if (constant) {
        const double increment = first * phaseStep;
        for (uint64_t i = begin; i < end; ++i)
            samples[i] = tableSample(table, phase, increment);
    } else {
        for (uint64_t i = begin; i < end; ++i)
            samples[i] = tableSample(table, phase, detunedFrequency(frequencies[i], detunes[i]) * phaseStep);
    }
    _phase = phase;
    output.setSilent(false);
}

} // namespace VLAudio
