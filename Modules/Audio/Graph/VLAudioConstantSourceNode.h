#pragma once

#include "Modules/Audio/Graph/VLAudioScheduledSourceNode.h"

namespace VLAudio {

// A mono source that plays its offset parameter (index 0, a-rate, default 1) while it is scheduled to
// play. It has no properties. Threads as for Node.
class ConstantSourceNode final : public ScheduledSourceNode {
public:
    explicit ConstantSourceNode(Context& context);

    Param& offset() const { return *parameters()[0]; }
    void process() override;
};

} // namespace VLAudio
