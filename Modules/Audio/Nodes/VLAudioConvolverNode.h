#pragma once

#include "Modules/Audio/Graph/VLAudioFFT.h"
#include "Modules/Audio/Graph/VLAudioNode.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace VLAudio {

class ConvolverKernel;

// Convolves its input with a prepared impulse response by uniformly partitioned FFT convolution:
// 128-frame segments, 256-point transforms, overlap-save, no added latency. A mono or stereo input meets a
// mono, stereo or true-stereo (four-channel) kernel; the output is stereo. Without a kernel it is silent.
// Threads as for Node; the node's transform is made with it, on the JavaScript thread.
class ConvolverNode final : public Node {
public:
    explicit ConvolverNode(Context& context);
    ~ConvolverNode() override;

    const std::shared_ptr<ConvolverKernel>& kernel() const { return _kernel; }

    // The kernel's length in seconds, 0 without one.
    double tailTime() const override;
    void process() override;
    // "kernel": a ConvolverKernel in the value's object, or none to remove it. The old kernel and the
    // work buffers are retired to the JavaScript thread; the new kernel's buffers are taken over.
    void setProperty(const std::string& name, const PropertyValue& value) override;

private:
    // The spectrum of input channel `input` convolved with kernel channel `kernelChannel`, summed into the
    // accumulator.
    void _accumulate(uint32_t input, uint32_t kernelChannel);
    // The accumulator back to samples: the second half of the block goes to `out`.
    void _finish(float* out);

    std::shared_ptr<ConvolverKernel> _kernel;
    FFT _fft{256};
    std::vector<std::vector<float>> _inputBlocks;  // per input channel the last 256 samples
    std::vector<std::vector<float>> _inputSpectra; // per input channel a ring of the blocks' spectra
    uint64_t _ringPosition = 0;
    uint32_t _channelsInUse = 0;
    std::array<float, 256> _accumulator{};
    std::array<float, 256> _outputBlock{};
    float _dc = 0, _nyquist = 0; // the accumulator's two real bins, summed apart
};

} // namespace VLAudio
