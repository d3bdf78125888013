#pragma once

#include "Modules/Audio/Graph/VLAudioVectorMath.h"

#include <cstdint>
#include <vector>

namespace VLAudio {

// How a bus of one channel count is summed into a bus of another: speakers mixes the mono, stereo, quad and
// 5.1 layouts up and down; discrete (and every other count) matches channels by index.
enum class ChannelInterpretation : uint32_t { Speakers = 0, Discrete = 1 };

// One quantum of audio on a connection of the graph: 1 to 32 planar channels of 128 frames, and whether
// they are known to be silence. Storage only grows, so a bus that once held 6 channels keeps room for
// them; the only allocation a bus makes is growing to a channel count it has not held before.
// Owned by a node, a parameter or the context; used by whichever thread holds the graph (see Context).
class Bus final {
public:
    static constexpr uint32_t kMaximumChannels = 32;

    explicit Bus(uint32_t channels);

    uint32_t channels() const { return _channels; }
    bool isSilent() const { return _silent; }
    void setSilent(bool silent) { _silent = silent; }
    float* channel(uint32_t index) { return _samples.data() + index * kRenderQuantumFrames; }
    const float* channel(uint32_t index) const { return _samples.data() + index * kRenderQuantumFrames; }

    // Clamped to 1...32; neither clears samples nor changes the silent flag.
    void setChannels(uint32_t channels);
    void zero();
    // Adds `source` into this bus. A silent source changes nothing; any other makes this bus not silent.
    void sumFrom(const Bus& source, ChannelInterpretation interpretation);
    void copyFrom(const Bus& source, ChannelInterpretation interpretation);

private:
    bool _mixSpeakers(const Bus& source);
    void _sumDiscrete(const Bus& source);

    uint32_t _channels = 1;
    bool _silent = true;
    std::vector<float> _samples;
};

} // namespace VLAudio
