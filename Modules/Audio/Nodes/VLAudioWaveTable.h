#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace VLAudio {

// One periodic wave as band-limited tables: table j holds one period in 4096 samples (plus sample 0
// repeated at 4096, for interpolation) with at most partialCounts()[j] harmonics; the counts fall by half
// an octave from table to table. An oscillator reads the fullest table whose harmonics stay below the
// Nyquist frequency.
//
// Made on the JavaScript thread and never changed afterwards, so the render thread reads it freely.
class WaveTable final {
public:
    static constexpr size_t kTableSize = 4096;
    static constexpr uint32_t kMaximumPartials = 2047;

    // The process-wide table of "sine", "square", "sawtooth" or "triangle" (case-sensitive), made on first
    // request and kept; null for any other name. JavaScript threads only: it may take a lock and build.
    static std::shared_ptr<WaveTable> standard(const std::string& name);
    // The wave sum over k ≥ 1 of real[k]·cos(kθ) + imag[k]·sin(kθ), at most 2047 harmonics (index 0, the DC
    // term, is ignored). With `normalize`, every table is scaled by the fullest table's peak.
    static std::shared_ptr<WaveTable> make(const std::vector<float>& real, const std::vector<float>& imag,
                                           bool normalize);

    // The first table whose partial count is at most (sampleRate / 2) / |frequency|, else the last.
    const float* table(float frequency, float sampleRate) const;
    const std::vector<uint32_t>& partialCounts() const { return _partialCounts; }
    const std::vector<std::vector<float>>& tables() const { return _tables; }

private:
    std::vector<uint32_t> _partialCounts; // strictly decreasing
    std::vector<std::vector<float>> _tables;
};

} // namespace VLAudio
