/*
 * Scales every input channel by the gain: by one factor when the parameter is constant for the
 * quantum, and sample by sample otherwise.
 */
#include "Modules/Audio/Graph/VLAudioGainNode.h"

#include "Modules/Audio/Graph/VLAudioContext.h"

namespace VLAudio {

GainNode::GainNode(Context& context) : Node(context, 1, 1) {
    addParameter(1, -kMaxFloat, kMaxFloat, true);
}

void GainNode::process() {
    Param& gain = this->gain();
    const float* factors = gain.compute(currentTime(), context().sampleRate());
    const Bus& input = inputBus(0);
    Bus& output = outputBus(0);
    output.setChannels(input.channels());
    // A silent input or a constant zero gain only zeroes the output, with no multiplying.
    if (input.isSilent() || (gain.isConstant() && factors[0] == 0)) {
        output.zero();
        return;
    }
    // The constant test is repeated for each channel, and factors[0] holds the value when it
    // passes.
    for (uint32_t c = 0; c < input.channels(); ++c) {
        if (gain.isConstant())
            vectorScale(output.channel(c), input.channel(c), factors[0]);
        else
            vectorMultiply(output.channel(c), input.channel(c), factors);
    }
    output.setSilent(false);
}

} // namespace VLAudio
