#pragma once

#include "Modules/Audio/Graph/VLAudioNode.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

namespace VLAudio {

class FFT;

// Passes its input through and keeps the last 32768 frames of it mixed to mono, from which the JavaScript
// thread asks for a waveform or a smoothed spectrum (Blackman window, magnitudes divided by the size,
// smoothing over time, decibels, bytes between two decibel levels). The context pulls it every quantum,
// connected or not.
//
// The render thread only copies, mixes down and stores the history; getData() runs on the JavaScript
// thread and owns everything it computes with. The history's samples are relaxed atomics and `written` is
// published with release after them, so a read that overlaps the next quantum sees values of neighbouring
// quanta, never torn ones.
class AnalyserNode final : public Node {
public:
    enum DataKind : uint32_t {
        FloatFrequency = 0,
        ByteFrequency = 1,
        FloatTimeDomain = 2,
        ByteTimeDomain = 3
    };
    static constexpr size_t kHistoryFrames = 32768;
    static constexpr size_t kMinimumSize = 32;
    static constexpr size_t kMaximumSize = 32768;

    explicit AnalyserNode(Context& context);
    ~AnalyserNode() override;

    void process() override;
    // Its history keeps moving on, silence or not.
    bool isQuiet() const override { return false; }
    // Up to `count` elements into `out`, which need not be aligned: f32 for the float kinds, bytes for the
    // byte kinds. The size is clamped to [32, 32768] (and a power of two); a spectrum has size / 2 bins.
    // JavaScript thread.
    void getData(DataKind kind, void* out, size_t count, size_t fftSize, double minDecibels,
                 double maxDecibels, double smoothingTimeConstant);
    // Frames written so far, a multiple of 128.
    uint64_t written() const { return _written.load(std::memory_order_acquire); }

private:
    // The last n frames (zeros before the first one) into `out`; the frame count `out` starts at.
    uint64_t _copyTimeDomain(float* out, size_t n);
    // The spectrum in dB of the last n frames, smoothed with the previous ones.
    void _computeSpectrum(size_t n, double smoothingTimeConstant);

    // Render thread writes, JavaScript thread reads:
    std::vector<std::atomic<float>> _history;
    std::atomic<uint64_t> _written{0};
    // Render thread:
    Bus _monoBus{1};
    // JavaScript thread:
    std::unique_ptr<FFT> _fft;
    std::vector<float> _window;
    std::vector<float> _samples, _real, _imaginary;
    std::vector<float> _smoothed;
    std::vector<float> _decibels;
    uint64_t _computedAt = std::numeric_limits<uint64_t>::max();
    uint64_t _computedSize = 0;
};

} // namespace VLAudio
