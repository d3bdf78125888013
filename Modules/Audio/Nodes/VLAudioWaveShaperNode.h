#pragma once

#include "Modules/Audio/Graph/VLAudioNode.h"

#include <memory>
#include <vector>

namespace VLAudio {

// Maps every sample through the script's curve, interpolating linearly: -1 reads its first value, 1 its
// last, and samples beyond read the ends. Without a curve it passes the input through. No oversampling.
// Threads as for Node.
class WaveShaperNode final : public Node {
public:
    explicit WaveShaperNode(Context& context);

    const std::shared_ptr<std::vector<float>>& curve() const { return _curve; }

    void process() override;
    // "curve": the value's floats (none removes the curve); the old curve is retired to the JavaScript
    // thread.
    void setProperty(const std::string& name, const PropertyValue& value) override;

private:
    std::shared_ptr<std::vector<float>> _curve;
};

} // namespace VLAudio
