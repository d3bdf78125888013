#pragma once

#include "Modules/Audio/Graph/VLAudioNode.h"

#include <atomic>
#include <vector>

namespace VLAudio {

// The static curve: the output level in dB for an input level, with a soft knee of `knee` dB centred on
// the threshold and the ratio's slope above it.
double compressorCurve(double input, double threshold, double knee, double ratio);

// Lowers loud passages: a peak detector over all channels, the static curve, attack and release smoothing
// of the gain change in dB, and a fixed make-up gain. The detector looks ahead: the signal comes out
// kLookAhead seconds late, so that the gain has fallen by the time a loud onset reaches the output, where
// the make-up gain would otherwise multiply it unreduced. Parameters, all k-rate: threshold (0, dB, -100 to
// 0, default -24), knee (1, dB, 0 to 40, 30), ratio (2, 1 to 20, 12), attack (3, s, 0 to 1, 0.003) and
// release (4, s, 0 to 1, 0.25). Threads as for Node; reduction() is also read by the JavaScript thread.
class DynamicsCompressorNode final : public Node {
public:
    // How far the detector runs ahead of the output, in seconds.
    static constexpr double kLookAhead = 0.006;

    explicit DynamicsCompressorNode(Context& context);

    Param& threshold() const { return *parameters()[0]; }
    Param& knee() const { return *parameters()[1]; }
    Param& ratio() const { return *parameters()[2]; }
    Param& attack() const { return *parameters()[3]; }
    Param& release() const { return *parameters()[4]; }
    // The current gain change in dB (0 or below), as of the last quantum; any thread.
    float reduction() const { return _reduction.load(std::memory_order_relaxed); }

    // The release, and the look-ahead still to come out.
    double tailTime() const override { return 1.0 + kLookAhead; }
    void process() override;

private:
    // Takes the input's channels into the delay line: the history of a channel that was not there in the
    // last quantum is silence.
    void _followChannels(uint32_t channels);

    std::atomic<float> _reduction{0}; // written by the render thread, read by the JavaScript thread
    double _envelope = 0;             // dB
    // The delayed signal: _delayFrames frames of each of the bus's greatest channel count, made with the
    // node so that rendering never allocates; a ring whose next frame out is at _delayPosition.
    const size_t _delayFrames;
    std::vector<float> _delayLine;
    size_t _delayPosition = 0;
    uint32_t _delayedChannels = 0;
    // Frames of silent input in a row, up to the delay: the line holds only silence once it reaches it.
    size_t _silentFrames;
};

} // namespace VLAudio
