#pragma once

#include "Modules/Audio/Graph/VLAudioNode.h"

namespace VLAudio {

// The end of every graph, id 1: its one input, of exactly the context's channel count, is what the
// context renders. Threads as for Node.
class DestinationNode final : public Node {
public:
    DestinationNode(Context& context, uint32_t channels);

    void process() override;
};

} // namespace VLAudio
