/*
 * Checks VLAudio::FFT against a double-precision radix-2 reference and through a forward and
 * inverse round trip, on sizes from 32 to 32768. It also checks the packed layout: n/2 real and
 * n/2 imaginary values, with DC in real[0] and Nyquist in imag[0].
 */
#include "Modules/Audio/Graph/VLAudioFFT.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

namespace {

// The reference: a radix-2 FFT in double precision, whose error is far below the float transform's.
std::vector<std::complex<double>> referenceDFT(const std::vector<float>& input) {
    const size_t n = input.size();
    std::vector<std::complex<double>> x(n);
    // Places each input at its bit-reversed index: j counts in reversed bit order by clearing its
    // top set bits and setting the next one. For n = 8, input[1] goes to x[4] and input[2] to
    // x[2]; n must be a power of two.
    for (size_t i = 0, j = 0; i < n; ++i) {
        x[j] = input[i];
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j |= bit;
    }
    for (size_t length = 2; length <= n; length <<= 1) {
        // The negative exponent is the forward sign, so x[k] ends up as the sum of
        // input[i]·e^(-2πik/n).
        const std::complex<double> root = std::polar(1.0, -2 * std::numbers::pi / double(length));
        for (size_t start = 0; start < n; start += length) {
            std::complex<double> w = 1;
            for (size_t k = 0; k < length / 2; ++k, w *= root) {
                const std::complex<double> even = x[start + k], odd = w * x[start + k + length / 2];
                x[start + k] = even + odd;
                x[start + k + length / 2] = even - odd;
            }
        }
    }
    return x;
}

std::vector<float> testSignal(size_t n) {
    std::vector<float> samples(n);
    // A fixed xorshift seed makes the signal the same on every run. (state >> 8) / 2^24 lies in
    // [0, 1), so the noise spans [-0.5, 0.5), with a sine added and 0.1 so the DC bin is not zero.
    uint32_t state = 2463534242u;
    for (size_t i = 0; i < n; ++i) {
        state ^= state << 13, state ^= state >> 17, state ^= state << 5;
        samples[i] =
            float(0.5 * std::sin(0.05 * double(i)) + double(state >> 8) / double(1 << 24) - 0.5 + 0.1);
    }
    return samples;
}

} // namespace

// Forward against the reference (relative error of the whole spectrum), then back again.
TEST(VLAudioFFT, TransformsAsThePlainDFTAndBack) {
    for (size_t n : {32u, 256u, 4096u, 32768u}) {
        SCOPED_TRACE(n);
        const std::vector<float> input = testSignal(n);
        VLAudio::FFT fft(n);
        ASSERT_EQ(fft.size(), n);
        std::vector<float> real(n / 2), imag(n / 2), output(n);
        fft.forward(input.data(), real.data(), imag.data());

        const std::vector<std::complex<double>> expected = referenceDFT(input);
        double error = 0, norm = 0;
        const auto add = [&](std::complex<double> got, std::complex<double> want) {
            error += std::norm(got - want);
            norm += std::norm(want);
        };
        add(real[0], expected[0]);
        // In the packed first bin, imag[0] holds the Nyquist term, which is expected[n/2].
        add(imag[0], expected[n / 2]);
        for (size_t k = 1; k < n / 2; ++k)
            add({real[k], imag[k]}, expected[k]);
        EXPECT_LE(std::sqrt(error / norm), 1e-5);

        // The round trip is compared with the input unscaled, so inverse must already include the
        // division by n.
        fft.inverse(real.data(), imag.data(), output.data());
        float largestDifference = 0;
        for (size_t i = 0; i < n; ++i)
            largestDifference = std::max(largestDifference, std::fabs(output[i] - input[i]));
        EXPECT_LE(largestDifference, 1e-5f);
    }
}

// DC goes to real[0] and Nyquist to imag[0], each as the plain sum.
TEST(VLAudioFFT, PacksDCAndNyquistInTheFirstBin) {
    constexpr size_t n = 64;
    VLAudio::FFT fft(n);
    std::vector<float> dc(n, 0.5f), nyquist(n), real(n / 2), imag(n / 2);
    for (size_t i = 0; i < n; ++i)
        nyquist[i] = i % 2 ? -0.25f : 0.25f;
    fft.forward(dc.data(), real.data(), imag.data());
    // The sum of 64 samples of 0.5 is 32. The alternating ±0.25, summed with signs (-1)^i, gives
    // 64 · 0.25 = 16 for Nyquist.
    EXPECT_NEAR(real[0], 32, 1e-5);
    EXPECT_NEAR(imag[0], 0, 1e-5);
    fft.forward(nyquist.data(), real.data(), imag.data());
    EXPECT_NEAR(real[0], 0, 1e-5);
    EXPECT_NEAR(imag[0], 16, 1e-5);
    for (size_t k = 1; k < n / 2; ++k)
        EXPECT_NEAR(std::hypot(real[k], imag[k]), 0, 1e-5) << k;
}
