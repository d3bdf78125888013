/*
 * Builds and looks up band-limited tables for one periodic wave. make turns harmonic amplitudes
 * into one table per partial count from partialCountsFrom, each by an inverse FFT of the spectrum
 * cut off at that count, and optionally scales all of them by the first table's peak. standard
 * builds the four named waves from standardSineTerms once, under a mutex, and shares them. table
 * picks a table by frequency on the render thread without locking.
 */
#include "Modules/Audio/Nodes/VLAudioWaveTable.h"

#include "Modules/Audio/Graph/VLAudioFFT.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <mutex>
#include <numbers>

namespace VLAudio {

namespace {

// Each count half an octave below the previous one, down to 1.
std::vector<uint32_t> partialCountsFrom(uint32_t base) {
    std::vector<uint32_t> counts;
    for (int step = 0;; ++step) {
        // From 2047 this gives 2047, 1447, 1023, 723, 511, 361, 255, 180, 127, 90, 63, 45, 31 and
        // so on. The check drops repeats near the bottom, and the list ends at 1.
        const auto count = uint32_t(std::floor(double(base) / std::pow(2.0, step / 2.0)));
        if (counts.empty() || counts.back() > count)
            counts.push_back(count);
        if (count <= 1)
            return counts;
    }
}

// The standard waves' harmonic amplitudes, in f64 and stored as f32: all sines.
std::vector<float> standardSineTerms(const std::string& name) {
    std::vector<float> imag(WaveTable::kMaximumPartials + 1, 0.0f);
    const double pi = std::numbers::pi;
    for (uint32_t k = 1; k <= WaveTable::kMaximumPartials; ++k) {
        const double harmonic = double(k);
        const double sign = k % 2 == 1 ? 1.0 : -1.0; // (-1)^(k+1)
        if (name == "sine")
            imag[k] = k == 1 ? 1.0f : 0.0f;
        else if (name == "square")
            imag[k] = float(2.0 / (harmonic * pi) * (1.0 + sign));
        else if (name == "sawtooth")
            imag[k] = float(2.0 * sign / (harmonic * pi));
        else
            imag[k] = float(8.0 * std::sin(harmonic * pi / 2) / ((harmonic * pi) * (harmonic * pi)));
    }
    return imag;
}

bool isStandardName(const std::string& name) {
    return name == "sine" || name == "square" || name == "sawtooth" || name == "triangle";
}

} // namespace

std::shared_ptr<WaveTable> WaveTable::standard(const std::string& name) {
    if (!isStandardName(name))
        return nullptr;
    static std::mutex mutex;
    static std::map<std::string, std::shared_ptr<WaveTable>> tables;
    std::lock_guard lock(mutex);
    // The first request for a name inserts an empty entry, which is filled while the lock is still
    // held.
    std::shared_ptr<WaveTable>& table = tables[name];
    if (!table)
        table = make({}, standardSineTerms(name), true);
    return table;
}

std::shared_ptr<WaveTable> WaveTable::make(const std::vector<float>& real, const std::vector<float>& imag,
                                           bool normalize) {
    const size_t terms = std::max(real.size(), imag.size());
    // Index 0 is the DC term, so the highest harmonic is terms − 1. With 3 real and 5 imag values,
    // top is 4 and the counts are 4, 2 and 1.
    const auto top = uint32_t(std::min<size_t>(terms == 0 ? 0 : terms - 1, kMaximumPartials));
    auto wave = std::make_shared<WaveTable>();
    // At least 1, so even empty input gets one (silent) table.
    wave->_partialCounts = partialCountsFrom(std::max(top, 1u));

    // Bin k of the inverse transform is (n/2)(real[k] - i·imag[k]), which sums to real[k]·cos + imag[k]·sin.
    FFT fft(kTableSize);
    const float half = float(kTableSize / 2);
    std::vector<float> binsReal(kTableSize / 2), binsImag(kTableSize / 2);
    for (uint32_t count : wave->_partialCounts) {
        std::fill(binsReal.begin(), binsReal.end(), 0.0f);
        std::fill(binsImag.begin(), binsImag.end(), 0.0f);
        // Bin 0 stays zero, so DC is dropped; k never exceeds 2047, which keeps it inside the 2048
        // bins.
        for (uint32_t k = 1; k <= std::min(count, kMaximumPartials); ++k) {
            binsReal[k] = k < real.size() ? half * real[k] : 0.0f;
            binsImag[k] = k < imag.size() ? -half * imag[k] : 0.0f;
        }
        std::vector<float>& table = wave->_tables.emplace_back(kTableSize + 1);
        fft.inverse(binsReal.data(), binsImag.data(), table.data());
        table[kTableSize] = table[0];
    }

    if (normalize) {
        // The first table holds the most harmonics. One factor is applied to every table, so
        // switching tables doesn't change the level; a zero peak leaves everything unscaled.
        float peak = 0;
        for (float sample : wave->_tables.front())
            peak = std::max(peak, std::fabs(sample));
        const float scale = peak > 0 ? 1.0f / peak : 1.0f;
        for (std::vector<float>& table : wave->_tables) {
            for (float& sample : table)
                sample *= scale;
        }
    }
    return wave;
}

const float* WaveTable::table(float frequency, float sampleRate) const {
    // At 48000 Hz and 440 Hz the limit is about 54.5, which picks the standard waves' 45-partial
    // table. A frequency of 0 takes the first table, and a negative frequency is treated as its
    // absolute value.
    const float limit =
        frequency == 0 ? std::numeric_limits<float>::infinity() : sampleRate * 0.5f / std::fabs(frequency);
    for (size_t j = 0; j < _partialCounts.size(); ++j) {
        if (float(_partialCounts[j]) <= limit)
            return _tables[j].data();
    }
    // Reached when the limit is below 1, that is, a frequency above Nyquist; this last table holds
    // one partial.
    return _tables.back().data();
}

} // namespace VLAudio
