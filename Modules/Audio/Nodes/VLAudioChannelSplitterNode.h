#pragma once

#include "Modules/Audio/Graph/VLAudioNode.h"

#include <cstdint>

namespace VLAudio {

// Splits its input's channels (kept apart: explicit count n, discrete) onto n mono outputs; outputs past
// the input's channels are silent. Threads as for Node.
class ChannelSplitterNode final : public Node {
public:
    // `outputs` is 1 to 32 (the factory clamps it).
    ChannelSplitterNode(Context& context, uint32_t outputs);

    void process() override;
};

} // namespace VLAudio
