/*
 * Wraps a real transform of power-of-two length: forward stays unscaled, while inverse scales by
 * 1/size.
 */
#include "Modules/Audio/Graph/VLAudioFFT.h"

#include <algorithm>
#include <cmath>

namespace VLAudio {

namespace {

size_t powerOfTwoNear(size_t n) {
    // The nearest power of two on a log scale: 1000 gives 2^10 = 1024, 3 gives 4, and 0 or 1 gives
    // 2.
    const int exponent = std::clamp(int(std::lround(std::log2(double(std::max<size_t>(n, 1))))), 1, 30);
    return size_t(1) << exponent;
}

} // namespace

FFT::FFT(size_t n) : _transform(powerOfTwoNear(n)) {}

void FFT::forward(const float* input, float* real, float* imag) {
    _transform.forwardUnscaled(input, real, imag);
}

void FFT::inverse(const float* real, const float* imag, float* output) {
    _transform.inverse(real, imag, output, 1.0f / float(size()));
}

} // namespace VLAudio
