/*
 * Tests the analyser node's frequency readout in decibels and bytes, its smoothing across quanta,
 * its waveform readout and how it clamps the size it is asked for. Each test builds a one-channel
 * context, feeds the analyser from an oscillator or a constant source, renders quanta with
 * VLAudioRenderQuanta and reads through getData. getData takes the kind of data, a destination, a
 * count of values, the transform size, the decibel range of the byte scale and the smoothing
 * constant.
 */
#include "Modules/Audio/Graph/VLAudioConstantSourceNode.h"
#include "Modules/Audio/Graph/VLAudioContext.h"
#include "Modules/Audio/Nodes/VLAudioAnalyserNode.h"
#include "Modules/Audio/Nodes/VLAudioOscillatorNode.h"
#include "Tests/Modules/Audio/VLAudioTestGraph.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

using VLAudio::AnalyserNode;
using VLAudio::Context;

namespace {

// What the decibel readout gives for a bin before any sound has reached the analyser, as the
// silence test checks.
constexpr float kMinusInfinity = -std::numeric_limits<float>::infinity();

// An analyser fed a sine of `frequency` for `quanta` quanta; connected to nothing else, so only the
// context's own pull of analysers reaches it.
std::shared_ptr<AnalyserNode> analyseSine(Context& context, float frequency, size_t quanta) {
    auto analyser = VLAudioAddNode<AnalyserNode>(context);
    auto oscillator = VLAudioAddNode<VLAudio::OscillatorNode>(context);
    oscillator->frequency().setValue(frequency, 0);
    oscillator->connect(0, analyser.get(), 0);
    oscillator->start(0, 0, -1);
    VLAudioRenderQuanta(context, 1, quanta);
    return analyser;
}

// Reads size / 2 floats, one per bin of a size-point transform. For 2048 points that is 1024
// values, with bin 32 at index 32.
std::vector<float> decibels(AnalyserNode& analyser, size_t size, double smoothing) {
    std::vector<float> values(size / 2);
    analyser.getData(AnalyserNode::FloatFrequency, values.data(), values.size(), size, -100, -30, smoothing);
    return values;
}

// Reads `count` bytes of a 2048-point transform with no smoothing; minimum and maximum are the
// decibel levels that map to 0 and 255.
std::vector<uint8_t> bytes(AnalyserNode& analyser, AnalyserNode::DataKind kind, size_t count,
                           double minimum = -100, double maximum = -30) {
    std::vector<uint8_t> values(count);
    analyser.getData(kind, values.data(), count, 2048, minimum, maximum, 0);
    return values;
}

} // namespace

TEST(VLAudioAnalyserNode, WindowsTheSpectrumAndSmoothsItOnceAQuantum) {
    Context context(kTestRate, 1, 0);
    // 17 quanta give 2176 frames, enough to fill the 2048-frame window.
    const auto analyser = analyseSine(context, 750, 17); // bin 32 of 2048 points
    EXPECT_EQ(analyser->written(), 17u * 128);

    const std::vector<float> plain = decibels(*analyser, 2048, 0);
    // The windowed peak reads 20·log10(0.21), about -13.6 dB, and each neighbour 20·log10(0.125),
    // about -18.1 dB. All other bins stay below the peak.
    EXPECT_NEAR(plain[32], 20 * std::log10(0.21), 0.01);
    EXPECT_NEAR(plain[31], 20 * std::log10(0.125), 0.01);
    EXPECT_NEAR(plain[33], 20 * std::log10(0.125), 0.01);
    EXPECT_EQ(std::max_element(plain.begin(), plain.end()) - plain.begin(), 32);

    // Another size starts its smoothing from nothing; asked again within the quantum, the same spectrum.
    for (int read = 0; read < 2; ++read)
        EXPECT_NEAR(decibels(*analyser, 1024, 0.8)[16], 20 * std::log10(0.21 * 0.2), 0.01) << read;
    // From an empty history, smoothing 0.8 gives 0.8 × 0 + 0.2 × 0.21 = 0.042 in magnitude, and a
    // second read in the same quantum does not smooth again.
    for (int read = 0; read < 2; ++read)
        EXPECT_NEAR(decibels(*analyser, 2048, 0.8)[32], 20 * std::log10(0.21 * 0.2), 0.01) << read;
    // A new quantum smooths once more.
    VLAudioRenderQuanta(context, 1, 1);
    // One quantum later the history is 0.042, so 0.8 × 0.042 + 0.2 × 0.21 = 0.0756.
    EXPECT_NEAR(decibels(*analyser, 2048, 0.8)[32], 20 * std::log10(0.21 * (0.8 * 0.2 + 0.2)), 0.01);

    // Bytes between two levels around the bin's: clamped above and below, half-way in between; NaN gives 0.
    const double level = decibels(*analyser, 2048, 0.8)[32];
    // A level 1 dB above the maximum clamps to 255.
    EXPECT_EQ(bytes(*analyser, AnalyserNode::ByteFrequency, 64, level - 70, level - 1)[32], 255);
    // A level 1 dB below the minimum clamps to 0.
    EXPECT_EQ(bytes(*analyser, AnalyserNode::ByteFrequency, 64, level + 1, level + 70)[32], 0);
    // Half-way up the range gives 255 × 0.5 = 127.5, written as 127.
    EXPECT_EQ(bytes(*analyser, AnalyserNode::ByteFrequency, 64, level - 10, level + 10)[32], 127);
    // A minimum of minus infinity makes the range infinite, so the scaled level is not a number.
    EXPECT_EQ(bytes(*analyser, AnalyserNode::ByteFrequency, 64, -kInfinity, 0)[32], 0);

    // Floats land unaligned as they would aligned.
    std::vector<uint8_t> raw(1 + 4 * 1024);
    // The floats are written from byte 1 of the vector, so none of them is aligned. Bin 32 lies at
    // byte 1 + 4 × 32.
    analyser->getData(AnalyserNode::FloatFrequency, raw.data() + 1, 1024, 2048, -100, -30, 0.8);
    float value;
    std::memcpy(&value, raw.data() + 1 + 4 * 32, sizeof value);
    // No quantum has passed since `level` was read, so this read matches it without further
    // smoothing.
    EXPECT_EQ(value, float(level));
}

// Before any render, the time domain reads as zero signal (byte 128) and the frequency domain as
// nothing (byte 0, minus infinity dB).
TEST(VLAudioAnalyserNode, ReadsTheWaveformAndSilenceBeforeAnything) {
    Context context(kTestRate, 1, 0);
    auto analyser = VLAudioAddNode<AnalyserNode>(context);
    EXPECT_EQ(bytes(*analyser, AnalyserNode::ByteTimeDomain, 4), (std::vector<uint8_t>{128, 128, 128, 128}));
    EXPECT_EQ(bytes(*analyser, AnalyserNode::ByteFrequency, 4), (std::vector<uint8_t>{0, 0, 0, 0}));
    EXPECT_EQ(decibels(*analyser, 32, 0.8)[3], kMinusInfinity);

    auto source = VLAudioAddNode<VLAudio::ConstantSourceNode>(context);
    source->connect(0, analyser.get(), 0);
    source->start(0, 0, -1);
    VLAudioRenderQuanta(context, 1, 1);
    // The last 2048 frames: 1920 before the first, then 128 of the constant 1.
    std::vector<float> wave(2048);
    analyser->getData(AnalyserNode::FloatTimeDomain, wave.data(), wave.size(), 2048, -100, -30, 0);
    EXPECT_EQ(wave[1919], 0.0f);
    // One quantum of the constant source fills only the last 128 of the 2048 frames.
    EXPECT_EQ(wave[1920], 1.0f);
    const std::vector<uint8_t> waveBytes = bytes(*analyser, AnalyserNode::ByteTimeDomain, 2048);
    EXPECT_EQ(waveBytes[1919], 128);
    // On the byte scale, a sample of 0 maps to 128 and a sample of 1 maps to 255.
    EXPECT_EQ(waveBytes[2047], 255);
}

// Sizes clamp to 32...32768, and 3000 comes down to 2048. Each read fills a vector of 7s, so the
// first untouched index shows how many values were written. That is the clamped size for the
// waveform and half of it for the spectrum.
TEST(VLAudioAnalyserNode, ClampsItsSize) {
    Context context(kTestRate, 1, 0);
    const auto analyser = analyseSine(context, 750, 1);
    for (const auto& [size, clamped] : {std::pair<size_t, size_t>{0, 32},
                                        {16, 32},
                                        {65536, 32768},
                                        {size_t(1) << 40, 32768},
                                        {2048, 2048},
                                        {3000, 2048}}) {
        for (const auto kind : {AnalyserNode::FloatTimeDomain, AnalyserNode::FloatFrequency}) {
            std::vector<float> values(40000, 7.0f);
            analyser->getData(kind, values.data(), values.size(), size, -100, -30, 0);
            const size_t expected = kind == AnalyserNode::FloatTimeDomain ? clamped : clamped / 2;
            EXPECT_NE(values[expected - 1], 7.0f) << size;
            EXPECT_EQ(values[expected], 7.0f) << size;
        }
    }
    std::vector<float> few(3, 7.0f);
    // A count of 2 limits the write even though the size is 2048.
    analyser->getData(AnalyserNode::FloatTimeDomain, few.data(), 2, 2048, -100, -30, 0);
    EXPECT_EQ(few[2], 7.0f);
}
