/*
 * Holds the listener's nine parameters and caches their values at the start of each quantum, so
 * panners read plain floats.
 */
#include "Modules/Audio/Graph/VLAudioListenerNode.h"

#include "Modules/Audio/Graph/VLAudioContext.h"

namespace VLAudio {

ListenerNode::ListenerNode(Context& context) : Node(context, 0, 0) {
    constexpr std::array<float, ParameterCount> defaults = {0, 0, 0, 0, 0, -1, 0, 1, 0};
    for (float value : defaults)
        addParameter(value, -kMaxFloat, kMaxFloat, true);
    // Until the first update(), currentValue() returns these defaults.
    _currentValues = defaults;
}

void ListenerNode::update() {
    // Every panner may call this within one quantum; only the first call computes. The initial
    // maximum index makes the very first call compute.
    if (_lastUpdatedQuantum == context().quantumIndex())
        return;
    _lastUpdatedQuantum = context().quantumIndex();
    const double time = currentTime();
    for (uint32_t i = 0; i < ParameterCount; ++i)
        _currentValues[i] = parameters()[i]->compute(time, context().sampleRate())[0];
}

} // namespace VLAudio
