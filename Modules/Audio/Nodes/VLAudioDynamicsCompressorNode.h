#pragma once

#include "Modules/Audio/Graph/VLAudioNode.h"

#include <atomic>

namespace VLAudio {

// The static curve: the output level in dB for an input level, with a soft knee of `knee` dB centred on
// the threshold and the ratio's slope above it.
double compressorCurve(double input, double threshold, double knee, double ratio);

// Lowers loud passages: a peak detector over all channels, the static curve, attack and release smoothing
// of the gain change in dB, and a fixed make-up gain. Parameters, all k-rate: threshold (0, dB, -100 to 0,
// default -24), knee (1, dB, 0 to 40, 30), ratio (2, 1 to 20, 12), attack (3, s, 0 to 1, 0.003) and release
// (4, s, 0 to 1, 0.25). Threads as for Node; reduction() is also read by the JavaScript thread.
class DynamicsCompressorNode final : public Node {
public:
    explicit DynamicsCompressorNode(Context& context);

    Param& threshold() const { return *parameters()[0]; }
    Param& knee() const { return *parameters()[1]; }
    Param& ratio() const { return *parameters()[2]; }
    Param& attack() const { return *parameters()[3]; }
    Param& release() const { return *parameters()[4]; }
    // The current gain change in dB (0 or below), as of the last quantum; any thread.
    float reduction() const { return _reduction.load(std::memory_order_relaxed); }

    double tailTime() const override { return 1.0; }
    void process() override;

private:
    std::atomic<float> _reduction{0}; // written by the render thread, read by the JavaScript thread
    double _envelope = 0;             // dB
};

} // namespace VLAudio
