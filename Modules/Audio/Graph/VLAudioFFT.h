#pragma once

#include "Platform/Audio/VLRealFFT.h"

#include <cstddef>

namespace VLAudio {

// The real FFT of the wave tables, the analyser and the convolver, in packed form: forward() gives the
// plain DFT X[k] = Σ x[m]·e^(-2πikm/n) as real[k] + i·imag[k] for 0 < k < n/2, with X[0] in real[0]
// and X[n/2] in imag[0]; inverse() undoes it, 1/n included. The plan is made on the constructing thread;
// neither transform allocates. One thread at a time.
class FFT final {
public:
    // `n` is rounded to a power of two, at least 2.
    explicit FFT(size_t n);

    size_t size() const { return _transform.length(); }
    // `input` and `output` hold size() samples, `real` and `imag` size() / 2 values.
    void forward(const float* input, float* real, float* imag);
    void inverse(const float* real, const float* imag, float* output);

private:
    VLRealFFT _transform;
};

} // namespace VLAudio
