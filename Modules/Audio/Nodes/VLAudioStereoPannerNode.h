#pragma once

#include "Modules/Audio/Graph/VLAudioNode.h"

namespace VLAudio {

// Places a mono or stereo input between the left and right speakers by its pan (parameter 0, a-rate, -1
// to 1) with the equal-power law; its output is always stereo. Threads as for Node.
class StereoPannerNode final : public Node {
public:
    explicit StereoPannerNode(Context& context);

    Param& pan() const { return *parameters()[0]; }
    void process() override;
};

} // namespace VLAudio
