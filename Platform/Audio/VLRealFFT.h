#pragma once

#include <cstddef>
#include <vector>

struct kiss_fftr_state;

// A real FFT of a fixed even length and its inverse, in packed split-complex form: for 0 < k < n/2,
// real[k] + i·imaginary[k] is bin k; real[0] holds bin 0 and imaginary[0] bin n/2 (both are real).
// forward() packs twice the plain DFT, which the spectrum code is written against; forwardUnscaled()
// packs the plain DFT X[k] = Σ x[m]·e^(-2πikm/n). Both plans and the scratch are made at construction,
// so no transform allocates or takes a lock. One thread at a time per object.
class VLRealFFT final {
public:
    // `length` is even and at least 2.
    explicit VLRealFFT(size_t length);
    ~VLRealFFT();
    VLRealFFT(const VLRealFFT&) = delete;
    VLRealFFT& operator=(const VLRealFFT&) = delete;

    size_t length() const { return _length; }
    // `input` holds length() samples; `real` and `imaginary` length() / 2 values each.
    void forward(const float* input, float* real, float* imaginary);
    void forwardUnscaled(const float* input, float* real, float* imaginary);
    // The inverse of forwardUnscaled() times n, each output sample multiplied by `scale`: a scale of
    // 1 / length() gives back the samples.
    void inverse(const float* real, const float* imaginary, float* output, float scale);

private:
    void _pack(float scale, float* real, float* imaginary) const;

    const size_t _length;
    kiss_fftr_state* _plan;
    kiss_fftr_state* _inversePlan;
    std::vector<float> _spectrum; // length / 2 + 1 bins, each a real and an imaginary part
};
