#pragma once

#include "Modules/Audio/Graph/VLAudioNode.h"

namespace VLAudio {

// Multiplies its input by its gain parameter (index 0, a-rate, default 1), keeping the input's channel
// count. Threads as for Node.
class GainNode final : public Node {
public:
    explicit GainNode(Context& context);

    Param& gain() const { return *parameters()[0]; }
    void process() override;
};

} // namespace VLAudio
