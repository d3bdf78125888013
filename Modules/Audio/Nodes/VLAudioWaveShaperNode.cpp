/*
 * Shapes samples through the curve held in _curve. setProperty swaps a new curve in and hands the
 * old one to the context to retire. process maps every input channel frame by frame through
 * shaped, or copies the input through when there is no curve or the curve is empty.
 */
#include "Modules/Audio/Nodes/VLAudioWaveShaperNode.h"

#include "Modules/Audio/Graph/VLAudioContext.h"

#include <cmath>

namespace VLAudio {

namespace {

// The curve's value at a sample; NaN reads the first value.
inline float shaped(const std::vector<float>& curve, float sample) {
    const size_t last = curve.size() - 1;
    // With a 3-value curve, last is 2: a sample of 0 lands on position 1 and reads curve[1], and
    // 0.5 lands halfway between curve[1] and curve[2]. A 1-value curve always reads curve[0].
    const double position = (double(sample) + 1) * double(last) / 2;
    if (!(position > 0))
        return curve[0];
    if (position >= double(last))
        return curve[last];
    const auto index = size_t(position);
    return float(curve[index] + (curve[index + 1] - curve[index]) * (position - double(index)));
}

} // namespace

WaveShaperNode::WaveShaperNode(Context& context) : Node(context, 1, 1) {}

void WaveShaperNode::setProperty(const std::string& name, const PropertyValue& value) {
    if (name != "curve")
        return;
    context().retire(std::move(_curve));
    _curve = value.floats;
}

void WaveShaperNode::process() {
    const Bus& input = inputBus(0);
    Bus& output = outputBus(0);
    output.setChannels(input.channels());
    // The empty check also keeps curve.size() − 1 in shaped from wrapping around.
    if (!_curve || _curve->empty()) {
        output.copyFrom(input, ChannelInterpretation::Discrete);
        return;
    }
    const std::vector<float>& curve = *_curve;
    for (uint32_t c = 0; c < input.channels(); ++c) {
        const float* in = input.channel(c);
        float* out = output.channel(c);
        for (size_t i = 0; i < kRenderQuantumFrames; ++i)
            out[i] = shaped(curve, in[i]);
    }
    output.setSilent(false);
}

} // namespace VLAudio
