#pragma once

#include "Modules/Audio/Graph/VLAudioNode.h"

#include <array>
#include <cstdint>
#include <limits>

namespace VLAudio {

// Where the listener of a context stands and looks, id 2: nine parameters (position, forward and up, each
// x, y, z) that the panners read once per quantum through update(). It has no connections of its own.
// Threads as for Node.
class ListenerNode final : public Node {
public:
    enum Parameter : uint32_t {
        PositionX,
        PositionY,
        PositionZ,
        ForwardX,
        ForwardY,
        ForwardZ,
        UpX,
        UpY,
        UpZ,
        ParameterCount
    };

    explicit ListenerNode(Context& context);

    void process() override {}
    // Once per quantum: each parameter's value at the quantum's first frame.
    void update();
    float currentValue(Parameter parameter) const { return _currentValues[parameter]; }

private:
    std::array<float, ParameterCount> _currentValues;
    uint64_t _lastUpdatedQuantum = std::numeric_limits<uint64_t>::max();
};

} // namespace VLAudio
