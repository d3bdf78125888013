#pragma once

#include "Modules/Audio/Graph/VLAudioMappedAllocator.h"
#include "Modules/Audio/Graph/VLAudioNode.h"

#include <array>
#include <cstdint>
#include <limits>
#include <vector>

namespace VLAudio {

// Delays its input by its delay time (parameter 0, a-rate, 0 to the maximum delay time) through one ring
// per channel, interpolating linearly. It may sit inside a cycle, which it then breaks wherever the pull
// enters the cycle: its output for a quantum comes from its ring, with at least one quantum of delay, and
// its input is pulled once the context has pulled everything else. Once its input has been silent for a
// whole ring, it outputs silence marked silent. Threads as for Node.
class DelayNode final : public Node {
public:
    // `maximumDelayTime` is finite and positive (the factory checks it); the first ring is made here.
    DelayNode(Context& context, double maximumDelayTime);

    Param& delayTime() const { return *parameters()[0]; }
    double maximumDelayTime() const { return _maximumDelayTime; }
    // Frames per ring: the longest delay, a quantum and the interpolation neighbour.
    uint64_t ringSize() const { return _ringSize; }

    const Bus* pull(uint32_t output) override;
    void process() override {}
    double tailTime() const override { return _maximumDelayTime; }
    // Once its whole ring holds silence.
    bool isQuiet() const override { return _silentInputFrames > _ringSize; }

    // Whether what its output reaches feeds its input; the context finds it when connections change.
    bool breaksCycle() const { return _breaksCycle; }
    void setBreaksCycle(bool breaks) { _breaksCycle = breaks; }
    // The input of a quantum whose output came from the ring, called by the context.
    void pullDeferredInput();
    // The context's chain of delays whose input waits.
    DelayNode* nextDeferred() const { return _nextDeferred; }
    void setNextDeferred(DelayNode* next) { _nextDeferred = next; }
    // The context's chain of quiet delays whose cycle may go dormant.
    DelayNode* nextDeferredSleep() const { return _nextDeferredSleep; }
    void setNextDeferredSleep(DelayNode* next) { _nextDeferredSleep = next; }

private:
    const Bus* _readBeforeInput(uint64_t quantum, uint32_t output);
    static bool _isSilence(const Bus& input);
    void _prepare();
    void _write();
    void _advance();
    void _read(double minimumDelay);
    // Rings for `channels` input channels; a ring coming into use is zeroed, and made when it never was.
    void _useRings(uint32_t channels);

    const double _maximumDelayTime;
    const uint64_t _ringSize;
    // Rings made so far; the first `_ringChannels` are in use. The others keep their storage, so that a
    // channel count that comes back costs no allocation on the render thread. A second of ring is large:
    // mapped, it goes back to the system as soon as the node is freed.
    std::vector<std::vector<float, MappedAllocator<float>>> _rings;
    uint32_t _ringChannels = 1;
    uint64_t _writeIndex = 0;
    std::array<float, kRenderQuantumFrames> _delayTimes{};
    uint64_t _preparedQuantum = std::numeric_limits<uint64_t>::max();
    uint64_t _silentInputFrames = uint64_t(std::numeric_limits<int64_t>::max());
    bool _breaksCycle = false;
    DelayNode* _nextDeferred = nullptr;
    DelayNode* _nextDeferredSleep = nullptr;
};

} // namespace VLAudio
