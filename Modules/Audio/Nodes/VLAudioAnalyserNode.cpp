/*
 * Passes its input through unchanged and keeps a ring of the latest frames mixed down to mono,
 * which getData reads as time-domain samples or as a windowed, smoothed spectrum. process() fills
 * the ring and then publishes the new frame count with a release store. Readers copy backward from
 * the count they get through written(). The spectrum is recomputed only when new frames have
 * arrived or the size has changed.
 */
#include "Modules/Audio/Nodes/VLAudioAnalyserNode.h"

#include "Modules/Audio/Graph/VLAudioFFT.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <numbers>

namespace VLAudio {

namespace {

// A byte from a level already scaled to [0, 256): floored and clamped; NaN becomes 0.
inline uint8_t toByte(double scaled) {
    const double floored = std::floor(scaled);
    // Written as !(x > 0) so that NaN fails along with zero and negatives; 300.7 floors to 300 and
    // clamps to 255.
    if (!(floored > 0))
        return 0;
    return floored < 255 ? uint8_t(floored) : 255;
}

// Floats into memory that may not be aligned for them.
void copyFloats(void* out, const float* values, size_t count) {
    std::memcpy(out, values, count * sizeof(float));
}

// The Blackman coefficient over a period of n, so i = 0 gives 0.42 − 0.5 + 0.08 = 0.
float blackman(size_t i, size_t n) {
    const double phase = 2 * std::numbers::pi * double(i) / double(n);
    return float(0.42 - 0.5 * std::cos(phase) + 0.08 * std::cos(2 * phase));
}

} // namespace

AnalyserNode::AnalyserNode(Context& context) : Node(context, 1, 1), _history(kHistoryFrames) {}

AnalyserNode::~AnalyserNode() = default;

void AnalyserNode::process() {
    const Bus& input = inputBus(0);
    Bus& output = outputBus(0);
    output.setChannels(input.channels());
    output.copyFrom(input, ChannelInterpretation::Discrete);
    // The output keeps the input's channels as they are, while the ring gets a speaker-rule
    // downmix to one channel.
    _monoBus.setChannels(1);
    _monoBus.copyFrom(input, ChannelInterpretation::Speakers);

    const uint64_t written = _written.load(std::memory_order_relaxed);
    const float* mono = _monoBus.channel(0);
    // The block is stored in one run from start, which relies on the ring length being a multiple
    // of the 128 frames added each quantum.
    const size_t start = written % kHistoryFrames;
    for (size_t i = 0; i < kRenderQuantumFrames; ++i)
        _history[start + i].store(mono[i], std::memory_order_relaxed);
    // Release ordering makes the stored samples visible before the count that covers them.
    _written.store(written + kRenderQuantumFrames, std::memory_order_release);
}

uint64_t AnalyserNode::_copyTimeDomain(float* out, size_t n) {
    const uint64_t written = this->written();
    // Frames before the first are zeros; the rest come from the ring in at most two runs.
    const size_t missing = written < n ? size_t(n - written) : 0;
    std::fill_n(out, missing, 0.0f);
    uint64_t frame = written - (n - missing);
    for (size_t k = missing; k < n;) {
        const size_t start = size_t(frame % kHistoryFrames);
        const size_t run = std::min(n - k, kHistoryFrames - start);
        for (size_t i = 0; i < run; ++i)
            out[k + i] = _history[start + i].load(std::memory_order_relaxed);
        k += run;
        frame += run;
    }
    // Returns the frame of out[0]. When written is below n, this wraps around as an unsigned
    // value, and adding n back gives written again.
    return written - n;
}

void AnalyserNode::getData(DataKind kind, void* out, size_t count, size_t fftSize, double minDecibels,
                           double maxDecibels, double smoothingTimeConstant) {
    // Sizes other than powers of two would not fit the transform.
    const size_t size = std::bit_floor(std::clamp(fftSize, kMinimumSize, kMaximumSize));
    if (kind == FloatTimeDomain || kind == ByteTimeDomain) {
        _samples.resize(size);
        _copyTimeDomain(_samples.data(), size);
        // Copies the oldest frames of the window first: an fftSize of 3000 becomes 2048, and a
        // count of 1000 gets the first 1000 of those.
        const size_t elements = std::min(size, count);
        if (kind == FloatTimeDomain) {
            copyFloats(out, _samples.data(), elements);
        } else {
            auto* bytes = static_cast<uint8_t*>(out);
            // Maps [-1, 1] onto bytes: 0 becomes 128, -1 becomes 0, and 1 clamps to 255.
            for (size_t i = 0; i < elements; ++i)
                bytes[i] = toByte(double((_samples[i] + 1) * 128.0f));
        }
        return;
    }
    if (kind != FloatFrequency && kind != ByteFrequency)
        return;

    const size_t bins = size / 2;
    // Calls within the same quantum at the same size reuse the cached spectrum, so the smoothing
    // advances at most once per new block.
    if (_computedAt != written() || _computedSize != size)
        _computeSpectrum(size, smoothingTimeConstant);
    const size_t elements = std::min(bins, count);
    if (kind == FloatFrequency) {
        copyFloats(out, _decibels.data(), elements);
        return;
    }
    auto* bytes = static_cast<uint8_t*>(out);
    // Sends minDecibels to 0 and maxDecibels to 255; with −100 to −30, −65 dB scales to 127.5 and
    // becomes 127.
    const double scale = 255 / (maxDecibels - minDecibels);
    for (size_t i = 0; i < elements; ++i)
        bytes[i] = toByte((double(_decibels[i]) - minDecibels) * scale);
}

void AnalyserNode::_computeSpectrum(size_t n, double smoothingTimeConstant) {
    const size_t bins = n / 2;
    // The transform and the window are rebuilt only when the size changes.
    if (!_fft || _fft->size() != n) {
        _fft = std::make_unique<FFT>(n);
        _window.resize(n);
        for (size_t i = 0; i < n; ++i)
            _window[i] = blackman(i, n);
    }
    // The smoothing history restarts from zero whenever the bin count changes.
    if (_smoothed.size() != bins)
        _smoothed.assign(bins, 0.0f);
    _decibels.resize(bins);
    _samples.resize(n);
    _real.resize(bins);
    _imaginary.resize(bins);

    _computedAt = _copyTimeDomain(_samples.data(), n) + n;
    _computedSize = n;
    for (size_t i = 0; i < n; ++i)
        _samples[i] *= _window[i];
    _fft->forward(_samples.data(), _real.data(), _imaginary.data());
    _imaginary[0] = 0; // the Nyquist bin, packed there, is not one of the bins

    const double smoothing = std::clamp(smoothingTimeConstant, 0.0, 1.0);
    // Folds the (1 − smoothing) weight and the 1/n scaling into one factor.
    const double normalization = (1 - smoothing) / double(n);
    for (size_t k = 0; k < bins; ++k) {
        const float magnitude = std::sqrt(_real[k] * _real[k] + _imaginary[k] * _imaginary[k]);
        double smoothed = smoothing * _smoothed[k] + double(magnitude) * normalization;
        // A non-finite value would stay in every later smoothed result, so it is reset to 0.
        if (!std::isfinite(smoothed))
            smoothed = 0;
        _smoothed[k] = float(smoothed);
    }
    for (size_t k = 0; k < bins; ++k)
        _decibels[k] =
            _smoothed[k] > 0 ? 20 * std::log10(_smoothed[k]) : -std::numeric_limits<float>::infinity();
}

} // namespace VLAudio
