/*
 * Copies channel i of the single input to mono output i. The constructor pins the input to exactly
 * `outputs` channels, interpreted as discrete, so channels are cut or padded rather than
 * speaker-mixed. An output is zeroed when the input is silent or has no channel i.
 */
#include "Modules/Audio/Nodes/VLAudioChannelSplitterNode.h"

#include <algorithm>

namespace VLAudio {

ChannelSplitterNode::ChannelSplitterNode(Context& context, uint32_t outputs) : Node(context, 1, outputs) {
    setChannelCount(outputs);
    setChannelCountMode(Explicit);
    setChannelInterpretation(uint32_t(ChannelInterpretation::Discrete));
}

void ChannelSplitterNode::process() {
    const Bus& input = inputBus(0);
    for (uint32_t index = 0; index < outputCount(); ++index) {
        Bus& output = outputBus(index);
        output.setChannels(1);
        if (input.isSilent() || index >= input.channels()) {
            output.zero();
            continue;
        }
        std::copy_n(input.channel(index), kRenderQuantumFrames, output.channel(0));
        output.setSilent(false);
    }
}

} // namespace VLAudio
