/*
 * Prepares an impulse response for convolution. It first rejects empty buffers, unsupported
 * channel counts and sizes that would overflow. It then optionally computes a loudness scale,
 * allocates the spectra and zeroed work buffers (returning null if allocation fails), and
 * transforms each 128-frame segment, zero-padded to 256 samples, into the packed spectrum layout.
 */
#include "Modules/Audio/Nodes/VLAudioConvolverKernel.h"

#include "Modules/Audio/Graph/VLAudioBufferData.h"
#include "Modules/Audio/Graph/VLAudioFFT.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <stdexcept>

namespace VLAudio {

namespace {

// Scales a response towards the loudness of an rms of 0.00125 at 44100 Hz; a true-stereo response, whose
// four channels sum in pairs, by half again.
double normalizationScale(const BufferData& buffer) {
    double power = 0;
    for (const float* samples : buffer.channels) {
        for (uint64_t i = 0; i < buffer.length; ++i)
            power += double(samples[i]) * double(samples[i]);
    }
    // The RMS is taken over every channel and frame together.
    const double rms = std::sqrt(power / (double(buffer.channels.size()) * double(buffer.length)));
    // The floor caps the scale at 10. For example, RMS 0.0025 at 48000 Hz gives 0.5 · 44100/48000
    // ≈ 0.459.
    double scale = 0.00125 / std::max(rms, 0.000125);
    if (buffer.sampleRate > 0)
        scale *= 44100 / double(buffer.sampleRate);
    if (buffer.channels.size() == 4)
        scale *= 0.5;
    return scale;
}

} // namespace

// The context's sample rate parameter is unnamed and unused.
std::shared_ptr<ConvolverKernel> ConvolverKernel::make(const BufferData& buffer, bool normalize, float) {
    const size_t channels = buffer.channels.size();
    if (buffer.length == 0 || (channels != 1 && channels != 2 && channels != 4))
        return nullptr;
    // Rounds up: 300 frames make 3 segments, the last holding 44 frames.
    const uint64_t segments = (buffer.length + kSegmentFrames - 1) / kSegmentFrames;
    // Ensures segments · kSpectrumSize · sizeof(float) fits in size_t before anything is
    // allocated.
    if (segments > std::numeric_limits<size_t>::max() / kSpectrumSize / sizeof(float))
        return nullptr;
    const double scale = normalize ? normalizationScale(buffer) : 1.0;

    // A response too large for memory makes no kernel rather than ending the process.
    std::shared_ptr<ConvolverKernel> kernel;
    try {
        kernel = std::make_shared<ConvolverKernel>();
        kernel->_spectra.assign(channels, std::vector<float>(segments * kSpectrumSize));
        kernel->_inputBlockBuffers.assign(2, std::vector<float>(kSpectrumSize, 0.0f));
        kernel->_inputSpectraBuffers.assign(2, std::vector<float>(segments * kSpectrumSize, 0.0f));
    } catch (const std::bad_alloc&) {
        return nullptr;
    } catch (const std::length_error&) {
        return nullptr;
    }
    kernel->_channels = uint32_t(channels);
    kernel->_segments = segments;
    kernel->_length = buffer.length;

    FFT fft(kSpectrumSize);
    float block[kSpectrumSize];
    for (size_t c = 0; c < channels; ++c) {
        const float* samples = buffer.channels[c];
        for (uint64_t segment = 0; segment < segments; ++segment) {
            const uint64_t first = segment * kSegmentFrames;
            const size_t count = size_t(std::min<uint64_t>(kSegmentFrames, buffer.length - first));
            // The block is cleared for every segment, so the second half, and the tail of a short
            // last segment, are zeros.
            std::fill(std::begin(block), std::end(block), 0.0f);
            for (size_t i = 0; i < count; ++i)
                block[i] = float(double(samples[first + i]) * scale);
            float* spectrum = kernel->_spectra[c].data() + segment * kSpectrumSize;
            // The real parts fill the first 128 values and the imaginary parts the next 128,
            // matching the packed layout.
            fft.forward(block, spectrum, spectrum + kSegmentFrames);
        }
    }
    return kernel;
}

} // namespace VLAudio
