/*
 * Copies the mono channel of each input into the output channel with the same index. The
 * constructor pins every input to one channel with speaker mixdown, so input i becomes channel i.
 * Silent inputs leave their channel at the zeros written by output.zero().
 */
#include "Modules/Audio/Nodes/VLAudioChannelMergerNode.h"

#include <algorithm>

namespace VLAudio {

ChannelMergerNode::ChannelMergerNode(Context& context, uint32_t inputs) : Node(context, inputs, 1) {
    setChannelCount(1);
    setChannelCountMode(Explicit);
    setChannelInterpretation(uint32_t(ChannelInterpretation::Speakers));
}

void ChannelMergerNode::process() {
    Bus& output = outputBus(0);
    output.setChannels(inputCount());
    output.zero();
    for (uint32_t index = 0; index < inputCount() && index < output.channels(); ++index) {
        const Bus& input = inputBus(index);
        if (input.isSilent())
            continue;
        std::copy_n(input.channel(0), kRenderQuantumFrames, output.channel(index));
        output.setSilent(false);
    }
}

} // namespace VLAudio
