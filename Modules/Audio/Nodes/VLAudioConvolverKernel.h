#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace VLAudio {

struct BufferData;

// An impulse response prepared for the convolver: each channel cut into segments of 128 frames, each
// segment's spectrum as a 256-point packed FFT (128 real values, then 128 imaginary ones) of its scaled
// samples followed by 128 zeros; and, zeroed, the work buffers a convolver needs for it, which the
// convolver takes over so that installing a kernel allocates nothing on the render thread.
//
// Made on the JavaScript thread; the spectra are read-only afterwards.
class ConvolverKernel final {
public:
    static constexpr size_t kSegmentFrames = 128;
    static constexpr size_t kSpectrumSize = 2 * kSegmentFrames;

    // Null when the buffer has no frames, has other than 1, 2 or 4 channels, or is too large to prepare.
    // With `normalize`, the response is scaled towards a fixed loudness (by its own sample rate; the
    // context's rate changes nothing).
    static std::shared_ptr<ConvolverKernel> make(const BufferData& buffer, bool normalize, float sampleRate);

    uint32_t channels() const { return _channels; }
    uint64_t segments() const { return _segments; }
    uint64_t length() const { return _length; }
    // Per channel, segments() spectra of kSpectrumSize values.
    const std::vector<std::vector<float>>& spectra() const { return _spectra; }
    // The work buffers, for the convolver to take: two blocks of kSpectrumSize samples, and two rings of
    // segments() spectra.
    std::vector<std::vector<float>>& inputBlockBuffers() { return _inputBlockBuffers; }
    std::vector<std::vector<float>>& inputSpectraBuffers() { return _inputSpectraBuffers; }

private:
    uint32_t _channels = 0;
    uint64_t _segments = 0;
    uint64_t _length = 0;
    std::vector<std::vector<float>> _spectra;
    std::vector<std::vector<float>> _inputBlockBuffers;
    std::vector<std::vector<float>> _inputSpectraBuffers;
};

} // namespace VLAudio
