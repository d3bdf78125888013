#pragma once

#include "Modules/Audio/Graph/VLAudioNode.h"

#include <cstdint>

namespace VLAudio {

// Merges n inputs, each mixed down to mono (explicit count 1, speakers), into the n channels of its one
// output; silent when every input is. Threads as for Node.
class ChannelMergerNode final : public Node {
public:
    // `inputs` is 1 to 32 (the factory clamps it).
    ChannelMergerNode(Context& context, uint32_t inputs);

    void process() override;
};

} // namespace VLAudio
