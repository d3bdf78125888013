/*
 * Runs a direct-form recursive filter per channel: y = Σ b[k]·x[n−k] − Σ a[k]·y[n−k] for k ≥ 1,
 * using the coefficients the constructor normalised. Each channel's histories are slices of two
 * flat vectors, starting at channel × coefficient count. process clears the histories whenever the
 * channel count changes, then calls _filter for each channel. frequencyResponse is static and
 * evaluates B(z)/A(z) through the shared response helper.
 */
#include "Modules/Audio/Nodes/VLAudioIIRFilterNode.h"

#include "Modules/Audio/Graph/VLAudioContext.h"
#include "Modules/Audio/Nodes/VLAudioFrequencyResponse.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace VLAudio {

namespace {

// Puts `value` first and shifts the rest one place towards the end, dropping the oldest.
inline void pushFront(double* history, size_t length, double value) {
    if (length == 0)
        return;
    // The ranges overlap and move towards the end, hence copy_backward. For example, [a, b, c]
    // with v becomes [v, a, b].
    std::copy_backward(history, history + length - 1, history + length);
    history[0] = value;
}

// The polynomial Σ coefficients[k]·z^k, its powers by repeated multiplication.
std::complex<double> polynomial(const std::vector<double>& coefficients, std::complex<double> z) {
    std::complex<double> sum = 0, power = 1;
    for (double coefficient : coefficients) {
        sum += coefficient * power;
        power *= z;
    }
    return sum;
}

} // namespace

IIRFilterNode::IIRFilterNode(Context& context, std::vector<double> feedforward, std::vector<double> feedback)
    : Node(context, 1, 1), _feedforward(std::move(feedforward)), _feedback(std::move(feedback)),
      _inputHistory(_feedforward.size() * Bus::kMaximumChannels),
      _outputHistory(_feedback.size() * Bus::kMaximumChannels) {
    // Dividing by a first coefficient of NaN would only make every coefficient NaN.
    if (!_feedback.empty() && _feedback[0] != 0 && !std::isnan(_feedback[0])) {
        const double first = _feedback[0];
        for (double& coefficient : _feedforward)
            coefficient /= first;
        for (double& coefficient : _feedback)
            coefficient /= first;
    }
}

void IIRFilterNode::process() {
    const Bus& input = inputBus(0);
    Bus& output = outputBus(0);
    const uint32_t channels = input.channels();
    output.setChannels(channels);
    if (_historyChannels != channels) {
        // Only the slices for the new channel count are cleared, because the rest are not read.
        std::fill_n(_inputHistory.begin(), _feedforward.size() * channels, 0.0);
        std::fill_n(_outputHistory.begin(), _feedback.size() * channels, 0.0);
        _historyChannels = channels;
    }
    bool sounding = false;
    for (uint32_t c = 0; c < channels; ++c)
        sounding = _filter(c) || sounding;
    output.setSilent(input.isSilent() && !sounding);
}

bool IIRFilterNode::_filter(uint32_t channel) {
    const float* in = inputBus(0).channel(channel);
    float* out = outputBus(0).channel(channel);
    const size_t forwardLength = _feedforward.size();
    const size_t backLength = _feedback.size();
    double* inputs = _inputHistory.data() + channel * forwardLength;
    double* outputs = _outputHistory.data() + channel * backLength;
    bool sounding = false;
    for (size_t i = 0; i < kRenderQuantumFrames; ++i) {
        pushFront(inputs, forwardLength, in[i]);
        double y = 0;
        for (size_t k = 0; k < forwardLength; ++k)
            y += _feedforward[k] * inputs[k];
        // With fewer than two feedback coefficients there is no recursion, and the output history
        // stays unused. feedback[0] enters only through the constructor's division.
        if (backLength >= 2) {
            for (size_t k = 1; k < backLength; ++k)
                y -= _feedback[k] * outputs[k - 1];
            pushFront(outputs, backLength, y);
        }
        out[i] = float(y);
        sounding = sounding || std::fabs(y) > 1e-9;
    }
    return sounding;
}

void IIRFilterNode::frequencyResponse(const std::vector<double>& feedforward,
                                      const std::vector<double>& feedback, double sampleRate,
                                      const float* frequencies, float* magnitude, float* phase,
                                      size_t count) {
    VLAudioFrequencyResponse(sampleRate, frequencies, magnitude, phase, count, [&](std::complex<double> z) {
        return polynomial(feedforward, z) / polynomial(feedback, z);
    });
}

} // namespace VLAudio
