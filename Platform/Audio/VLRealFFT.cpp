/*
 * Wraps kiss_fftr's real transform: a forward plan, an inverse plan and a scratch of n/2 + 1
 * complex bins that kiss writes into or reads from, with _pack and inverse converting between that
 * scratch and the packed split form.
 */
#include "Platform/Audio/VLRealFFT.h"

#include <kiss_fftr.h>

// The float scratch is reinterpreted as an array of complex pairs, which needs exactly this
// layout.
static_assert(sizeof(kiss_fft_cpx) == 2 * sizeof(float));

VLRealFFT::VLRealFFT(size_t length)
    : _length(length), _plan(kiss_fftr_alloc(static_cast<int>(length), 0, nullptr, nullptr)),
      _inversePlan(kiss_fftr_alloc(static_cast<int>(length), 1, nullptr, nullptr)),
      _spectrum(2 * (length / 2 + 1)) {}

VLRealFFT::~VLRealFFT() {
    kiss_fftr_free(_plan);
    kiss_fftr_free(_inversePlan);
}

void VLRealFFT::forward(const float* input, float* real, float* imaginary) {
    kiss_fftr(_plan, input, reinterpret_cast<kiss_fft_cpx*>(_spectrum.data()));
    _pack(2, real, imaginary);
}

void VLRealFFT::forwardUnscaled(const float* input, float* real, float* imaginary) {
    kiss_fftr(_plan, input, reinterpret_cast<kiss_fft_cpx*>(_spectrum.data()));
    _pack(1, real, imaginary);
}

// For n = 8, half is 4: real[0] gets bin 0, imaginary[0] gets bin 4's real part, and k = 1 to 3
// are copied. The imaginary parts of bins 0 and n/2 are dropped.
void VLRealFFT::_pack(float scale, float* real, float* imaginary) const {
    const auto* spectrum = reinterpret_cast<const kiss_fft_cpx*>(_spectrum.data());
    const size_t half = _length / 2;
    real[0] = scale * spectrum[0].r;
    imaginary[0] = scale * spectrum[half].r;
    for (size_t k = 1; k < half; ++k) {
        real[k] = scale * spectrum[k].r;
        imaginary[k] = scale * spectrum[k].i;
    }
}

// Rebuilds the same layout, with zero imaginary parts at bins 0 and n/2. The scale is applied to
// the spectrum, which the linear transform carries through to every output sample.
void VLRealFFT::inverse(const float* real, const float* imaginary, float* output, float scale) {
    auto* spectrum = reinterpret_cast<kiss_fft_cpx*>(_spectrum.data());
    const size_t half = _length / 2;
    spectrum[0] = {scale * real[0], 0};
    spectrum[half] = {scale * imaginary[0], 0};
    for (size_t k = 1; k < half; ++k)
        spectrum[k] = {scale * real[k], scale * imaginary[k]};
    kiss_fftri(_inversePlan, spectrum, output);
}
