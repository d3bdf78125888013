/*
 * Passes the destination's mixed input unchanged to its output, which is the bus the context
 * renders.
 */
#include "Modules/Audio/Graph/VLAudioDestinationNode.h"

namespace VLAudio {

DestinationNode::DestinationNode(Context& context, uint32_t channels) : Node(context, 1, 1) {
    setChannelCount(channels);
    setChannelCountMode(Explicit);
    setChannelInterpretation(uint32_t(ChannelInterpretation::Speakers));
}

void DestinationNode::process() {
    const Bus& input = inputBus(0);
    Bus& output = outputBus(0);
    // The output takes the input's channel count, so the discrete copy goes channel for channel.
    output.setChannels(input.channels());
    output.copyFrom(input, ChannelInterpretation::Discrete);
}

} // namespace VLAudio
