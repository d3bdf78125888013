/*
 * Tests band-limited wavetables and the oscillator that reads them. A WaveTable holds tables with
 * fewer and fewer partials and hands the oscillator the one whose partials stay below Nyquist for
 * the frequency asked. The tests check the partial counts and that choice, custom waves built from
 * Fourier coefficients, and that standard shapes are shared. The oscillator tests render at 48000
 * Hz and compare with direct sums of sines, across a change of wave and at frequencies that
 * overflow or wrap the phase.
 */
#include "Modules/Audio/Graph/VLAudioContext.h"
#include "Modules/Audio/Graph/VLAudioDestinationNode.h"
#include "Modules/Audio/Nodes/VLAudioOscillatorNode.h"
#include "Modules/Audio/Nodes/VLAudioWaveTable.h"
#include "Tests/Modules/Audio/VLAudioTestGraph.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

using VLAudio::Context;
using VLAudio::OscillatorNode;
using VLAudio::PropertyValue;
using VLAudio::WaveTable;

namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;

// An oscillator started at 0 into a mono destination, rendered for `frames` frames.
std::vector<float> renderOscillator(float frequency, float detune, size_t frames,
                                    std::shared_ptr<WaveTable> wave = nullptr) {
    Context context(kTestRate, 1, 0);
    auto oscillator = VLAudioAddNode<OscillatorNode>(context);
    oscillator->frequency().setValue(frequency, 0);
    oscillator->detune().setValue(detune, 0);
    // Without a wave the oscillator keeps its default, which the sine test below relies on.
    if (wave)
        oscillator->setProperty("wave", VLAudioObjectProperty(wave));
    oscillator->connect(0, context.destination(), 0);
    oscillator->start(0, 0, -1);
    // Renders whole 128-frame quanta, rounding up, then trims: 4800 frames are 38 quanta, 4864
    // frames, cut to 4800.
    std::vector<float> samples = VLAudioRenderQuanta(context, 1, (frames + 127) / 128)[0];
    samples.resize(frames);
    return samples;
}

// The 2047-partial square's largest value on the table's 4096 points, summed directly.
double squarePeak() {
    double peak = 0;
    // The second half of the table negates the first, so scanning [0, 2048) finds the same largest
    // magnitude.
    for (int n = 0; n < 2048; ++n) { // the wave is odd-symmetric
        double sum = 0;
        // Fourier series of a unit square wave: odd harmonics up to 2047, each of amplitude
        // 4/(kπ).
        for (int k = 1; k <= 2047; k += 2)
            sum += 4 / (k * std::numbers::pi) * std::sin(kTwoPi * k * n / 4096);
        peak = std::max(peak, std::fabs(sum));
    }
    return peak;
}

} // namespace

TEST(VLAudioWaveTable, FallsHalfAnOctaveATableAndPicksByTheNyquistLimit) {
    const std::shared_ptr<WaveTable> square = WaveTable::standard("square");
    ASSERT_TRUE(square);
    // Each count is about the one before divided by √2, half an octave: 2047/1447 ≈ 1.41,
    // 1447/1023 ≈ 1.41.
    EXPECT_EQ(square->partialCounts(),
              (std::vector<uint32_t>{2047, 1447, 1023, 723, 511, 361, 255, 180, 127, 90, 63,
                                     45,   31,   22,   15,  11,  7,   5,   3,   2,   1}));
    for (const std::vector<float>& table : square->tables()) {
        // The extra point repeats point 0, so interpolating past the last of the 4096 points reads
        // the wrapped value.
        ASSERT_EQ(table.size(), 4097u);
        EXPECT_EQ(table[4096], table[0]);
    }
    // Nyquist at 48000 Hz is 24000 Hz, so 440 Hz allows 24000/440 partials; table 11 is the first
    // whose count fits.
    EXPECT_EQ(square->table(440, kTestRate), square->tables()[11].data()); // 45 partials ≤ 54.5
    // The sign of the frequency is ignored when choosing.
    EXPECT_EQ(square->table(-440, kTestRate), square->tables()[11].data());
    // Zero frequency allows every partial, so the fullest table is chosen.
    EXPECT_EQ(square->table(0, kTestRate), square->tables()[0].data());
    // At 48000 Hz the limit is half a partial, below even the last table's one, yet that table is
    // returned.
    EXPECT_EQ(square->table(kTestRate, kTestRate), square->tables().back().data()); // none qualifies
    EXPECT_EQ(WaveTable::standard("square"), square);                               // kept for the process
    EXPECT_FALSE(WaveTable::standard("SINE"));
    EXPECT_FALSE(WaveTable::standard(""));
}

TEST(VLAudioWaveTable, MakesCustomWavesWithAtMost2047Partials) {
    // Only real[1]: a cosine. Normalising scales by the peak; without it the sum stands as it is.
    for (const auto& [level, normalize, peak] :
         {std::tuple{1.0f, true, 1.0f}, std::tuple{1.0f, false, 1.0f}, std::tuple{2.0f, false, 2.0f},
          std::tuple{2.0f, true, 1.0f}}) {
        // Coefficient index 1 is the fundamental; only real[1] is set, giving a cosine of
        // amplitude level.
        const auto wave = WaveTable::make({0, level}, {}, normalize);
        const std::vector<float>& table = wave->tables()[0];
        EXPECT_EQ(wave->partialCounts(), std::vector<uint32_t>{1});
        for (int n : {0, 512, 1024, 2048, 3000})
            EXPECT_NEAR(table[size_t(n)], peak * std::cos(kTwoPi * n / 4096), 1e-6) << n << " " << normalize;
    }
    // 5000 imaginary coefficients are cut to 2047 partials.
    EXPECT_EQ(WaveTable::make({}, std::vector<float>(5000, 0.5f), false)->partialCounts().front(), 2047u);
    const auto silent = WaveTable::make({}, {}, true); // nothing to normalise: zeros
    EXPECT_EQ(silent->tables()[0][100], 0.0f);
}

TEST(VLAudioOscillatorNode, PlaysTheSineAtItsDetunedFrequencyAcrossWaveChanges) {
    struct Case {
        float frequency, detune;
        double cycles; // per second, signed
    };
    for (const Case& c :
         {Case{440, 0, 440}, Case{-440, 0, -440}, Case{220, 1200, 440}, Case{880, -1200, 440}}) {
        const std::vector<float> samples = renderOscillator(c.frequency, c.detune, 4800);
        double worst = 0;
        for (size_t n = 0; n < samples.size(); ++n)
            worst =
                std::max(worst, std::fabs(samples[n] - std::sin(kTwoPi * c.cycles * double(n) / kTestRate)));
        EXPECT_LT(worst, 1e-5) << c.frequency << " " << c.detune;
    }

    // A new wave takes over at the phase reached.
    Context context(kTestRate, 1, 0);
    auto oscillator = VLAudioAddNode<OscillatorNode>(context);
    oscillator->connect(0, context.destination(), 0);
    oscillator->start(0, 0, -1);
    VLAudioRenderQuanta(context, 1, 1);
    // Set after one quantum; the cosine must resume at the phase reached, 440·128/48000 of a
    // cycle, not at 0.
    oscillator->setProperty("wave", VLAudioObjectProperty(WaveTable::make({0, 1}, {}, true)));
    // An empty PropertyValue carries no object, so the cosine wave set just before stays.
    oscillator->setProperty("wave", PropertyValue{}); // no object: kept
    const std::vector<float> next = VLAudioRenderQuanta(context, 1, 1)[0];
    EXPECT_NEAR(next[0], std::cos(kTwoPi * 440 * 128 / kTestRate), 1e-5);
}

TEST(VLAudioOscillatorNode, PlaysTheSquareFromItsBandLimitedTable) {
    // Both checks below divide by this peak of the fullest table although they read narrower
    // tables.
    const double peak = squarePeak();
    EXPECT_NEAR(peak, 1.17898, 1e-5);
    const std::vector<float> samples = renderOscillator(440, 0, 4800, WaveTable::standard("square"));
    double worst = 0;
    for (size_t n = 0; n < samples.size(); ++n) {
        const double phase = 440.0 * double(n) / kTestRate;
        double sum = 0;
        // 440 Hz reads table 11, whose 45 partials are the odd harmonics 1 to 45, 23 terms.
        for (int k = 1; k <= 45; k += 2)
            sum += 4 / (k * std::numbers::pi) * std::sin(kTwoPi * k * phase);
        worst = std::max(worst, std::fabs(samples[n] - sum / peak));
    }
    // Linear interpolation between 4096 points is off by up to h²/8·max|x''| = 1.7e-4 for these 23 partials.
    EXPECT_LT(worst, 2e-4);

    // At 12000 Hz only the fundamental is left: a quarter cycle a frame.
    const std::vector<float> high = renderOscillator(12000, 0, 8, WaveTable::standard("square"));
    const float amplitude = float(4 / std::numbers::pi / peak);
    EXPECT_NEAR(amplitude, 1.07995f, 1e-5f);
    // Frames fall at 0, 1/4, 1/2 and 3/4 of a cycle: sine 0, 1, 0, -1 times the amplitude.
    const float expected[] = {0, amplitude, 0, -amplitude};
    for (size_t n = 0; n < 8; ++n)
        EXPECT_NEAR(high[n], expected[n % 4], 1e-5f) << n;
}

// Detunes at their limits overflow single precision, and a tiny negative frequency wraps the phase to 1.0;
// neither may read outside the table.
TEST(VLAudioOscillatorNode, StaysWithinItsTableAtExtremeFrequencies) {
    // 153600 cents is 128 octaves: 440·2^128 ≈ 1.5e41 exceeds the single-precision maximum near
    // 3.4e38, and -153600 shrinks 440 toward zero.
    for (const auto& [frequency, detune] :
         {std::pair{440.0f, 153600.0f}, std::pair{-440.0f, 153600.0f}, std::pair{440.0f, -153600.0f},
          std::pair{-1e-30f, 0.0f}, std::pair{-1e-3f, 0.0f}}) {
        const std::vector<float> samples =
            renderOscillator(frequency, detune, size_t(10 * kTestRate), WaveTable::standard("sawtooth"));
        for (float sample : samples) {
            ASSERT_TRUE(std::isfinite(sample) && std::fabs(sample) <= 1.1f) << frequency << " " << detune;
        }
    }
}
