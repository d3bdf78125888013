/*
 * Computes stereo output by uniformly partitioned overlap-save convolution, one kBins-frame
 * quantum at a time. process shifts each input channel's newest samples into a two-segment block
 * and transforms it into one slot of a per-channel spectrum ring. It then builds each output
 * channel by pairing input channels with kernel channels: _accumulate sums ring spectra times
 * kernel segment spectra into the shared accumulator, and _finish transforms the sum back.
 * setProperty takes over the new kernel's input block and spectrum buffers and resets the ring
 * position and channel layout, so the next process starts from cleared history.
 */
#include "Modules/Audio/Nodes/VLAudioConvolverNode.h"

#include "Modules/Audio/Graph/VLAudioContext.h"
#include "Modules/Audio/Nodes/VLAudioConvolverKernel.h"

#include <algorithm>

namespace VLAudio {

namespace {

// A 2·kBins-sample block transforms to kBins packed bins: kBins real parts, then kBins imaginary
// parts. Slot 0 of each half holds the DC and Nyquist values, both real.
constexpr size_t kBins = ConvolverKernel::kSegmentFrames;

// acc += x × h over packed spectra (real parts, then imaginary ones), every bin as a complex product; the
// first bin, which packs two real ones, is put right by the caller.
inline void multiplyAccumulate(float* __restrict acc, const float* __restrict x, const float* __restrict h) {
    float* __restrict accImaginary = acc + kBins;
    const float* __restrict xImaginary = x + kBins;
    const float* __restrict hImaginary = h + kBins;
    for (size_t k = 0; k < kBins; ++k) {
        acc[k] += x[k] * h[k] - xImaginary[k] * hImaginary[k];
        accImaginary[k] += x[k] * hImaginary[k] + xImaginary[k] * h[k];
    }
}

} // namespace

ConvolverNode::ConvolverNode(Context& context) : Node(context, 1, 1) {
    setChannelCountMode(ClampedMax);
}

ConvolverNode::~ConvolverNode() = default;

double ConvolverNode::tailTime() const {
    // For example, a 48000-frame kernel at 48000 Hz gives 1.0 s.
    return _kernel ? double(_kernel->length()) / double(context().sampleRate()) : 0.0;
}

void ConvolverNode::setProperty(const std::string& name, const PropertyValue& value) {
    if (name != "kernel")
        return;
    context().retire(std::move(_kernel));
    _kernel = std::static_pointer_cast<ConvolverKernel>(value.object);
    context().retire(_inputBlocks);
    context().retire(_inputSpectra);
    if (_kernel) {
        std::swap(_inputBlocks, _kernel->inputBlockBuffers());
        std::swap(_inputSpectra, _kernel->inputSpectraBuffers());
    }
    // Setting _channelsInUse to 0 makes the next process clear the new buffers, because the
    // channel count it computes is always 1 or 2.
    _ringPosition = 0;
    _channelsInUse = 0;
}

void ConvolverNode::process() {
    const Bus& input = inputBus(0);
    Bus& output = outputBus(0);
    if (!_kernel) {
        output.setChannels(input.channels());
        output.zero();
        return;
    }
    output.setChannels(2);
    // Stereo input reads buffers 0 and 1, so fewer than two of either means silence.
    if (_inputBlocks.size() < 2 || _inputSpectra.size() < 2) {
        output.zero();
        return;
    }
    // Input with more than two channels is treated as stereo, using its first two channels.
    const uint32_t channels = input.channels() < 2 ? 1 : 2;
    if (channels != _channelsInUse) { // the history of the other layout means nothing now
        for (std::vector<float>& buffer : _inputBlocks)
            std::fill(buffer.begin(), buffer.end(), 0.0f);
        for (std::vector<float>& buffer : _inputSpectra)
            std::fill(buffer.begin(), buffer.end(), 0.0f);
        _channelsInUse = channels;
        _ringPosition = 0;
    }
    const uint64_t segments = _kernel->segments();
    // The ring position steps back one slot each quantum, so with 4 segments it goes 0, 3, 2, 1,
    // 0. Walking forward from the newest slot therefore meets older blocks in step with later
    // kernel segments.
    _ringPosition = (_ringPosition + segments - 1) % segments;
    for (uint32_t c = 0; c < channels; ++c) {
        float* block = _inputBlocks[c].data();
        // Overlap-save: the previous quantum's samples move to the first half, and the new quantum
        // fills the second half.
        std::copy(block + kBins, block + 2 * kBins, block);
        std::copy_n(input.channel(c), kBins, block + kBins);
        float* spectrum = _inputSpectra[c].data() + _ringPosition * ConvolverKernel::kSpectrumSize;
        _fft.forward(block, spectrum, spectrum + kBins);
    }

    // Which input channel meets which kernel channel for each output channel.
    struct Pair {
        uint32_t input, kernel;
    };
    const auto convolve = [&](std::initializer_list<Pair> pairs, float* out) {
        _accumulator.fill(0.0f);
        _dc = _nyquist = 0;
        for (const Pair& pair : pairs)
            _accumulate(std::min(pair.input, channels - 1), pair.kernel);
        _finish(out);
    };
    float* left = output.channel(0);
    float* right = output.channel(1);
    // With a mono kernel, each input channel meets kernel channel 0. With a stereo kernel, each
    // channel meets its own kernel channel. Any other count is treated as true stereo: left is
    // in0·k0 + in1·k2, and right is in0·k1 + in1·k3.
    switch (_kernel->channels()) {
    case 1:
        convolve({{0, 0}}, left);
        if (channels == 2)
            convolve({{1, 0}}, right);
        else
            std::copy_n(left, kBins, right);
        break;
    case 2:
        convolve({{0, 0}}, left);
        convolve({{1, 1}}, right);
        break;
    default:
        convolve({{0, 0}, {1, 2}}, left);
        convolve({{0, 1}, {1, 3}}, right);
        break;
    }
    output.setSilent(false);
}

void ConvolverNode::_accumulate(uint32_t input, uint32_t kernelChannel) {
    constexpr size_t kSize = ConvolverKernel::kSpectrumSize;
    const uint64_t segments = _kernel->segments();
    const float* inputRing = _inputSpectra[input].data();
    const float* kernel = _kernel->spectra()[kernelChannel].data();
    uint64_t slot = _ringPosition; // the newest block meets the first segment
    for (uint64_t segment = 0; segment < segments; ++segment) {
        const float* x = inputRing + slot * kSize;
        const float* h = kernel + segment * kSize;
        // The packed DC and Nyquist bins are real-only, so their products are summed apart. Inside
        // multiplyAccumulate they would be mixed as if they were one complex bin.
        _dc += x[0] * h[0];
        _nyquist += x[kBins] * h[kBins];
        multiplyAccumulate(_accumulator.data(), x, h);
        if (++slot == segments)
            slot = 0;
    }
}

void ConvolverNode::_finish(float* out) {
    _accumulator[0] = _dc;
    _accumulator[kBins] = _nyquist;
    _fft.inverse(_accumulator.data(), _accumulator.data() + kBins, _outputBlock.data());
    // The first half of the inverse transform is wrapped around by the circular convolution. Only
    // the second kBins samples are the linear convolution of the newest quantum.
    std::copy_n(_outputBlock.data() + kBins, kBins, out);
}

} // namespace VLAudio
