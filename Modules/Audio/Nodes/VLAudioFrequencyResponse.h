#pragma once

#include <cmath>
#include <complex>
#include <cstddef>
#include <limits>
#include <numbers>

namespace VLAudio {

// The filters' frequency responses: for each frequency in hertz, |H(z)| and its phase at
// z = e^(-iπ·f/Nyquist), from `transfer(z)`; NaN for both outside [0, Nyquist].
template <typename Transfer>
void VLAudioFrequencyResponse(double sampleRate, const float* frequencies, float* magnitude, float* phase,
                              size_t count, Transfer transfer) {
    const double nyquist = sampleRate / 2;
    for (size_t i = 0; i < count; ++i) {
        const double frequency = frequencies[i];
        if (frequency < 0 || frequency > nyquist) {
            magnitude[i] = phase[i] = std::numeric_limits<float>::quiet_NaN();
            continue;
        }
        const std::complex<double> response =
            transfer(std::polar(1.0, -std::numbers::pi * frequency / nyquist));
        magnitude[i] = float(std::abs(response));
        phase[i] = float(std::arg(response));
    }
}

} // namespace VLAudio
