#include "Modules/Audio/Graph/VLAudioConstantSourceNode.h"
#include "Modules/Audio/Graph/VLAudioContext.h"
#include "Modules/Audio/Graph/VLAudioDestinationNode.h"
#include "Modules/Audio/Nodes/VLAudioDynamicsCompressorNode.h"
#include "Tests/Modules/Audio/VLAudioTestGraph.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using VLAudio::compressorCurve;
using VLAudio::ConstantSourceNode;
using VLAudio::Context;
using VLAudio::DynamicsCompressorNode;

TEST(VLAudioDynamicsCompressorNode, FollowsItsCurveThroughTheKnee) {
    struct Case {
        double input, knee, output;
    };
    for (const Case& c : {Case{-40, 30, -40}, Case{-39, 30, -39}, Case{-24, 30, -24 - 11.0 / 12 * 225 / 60},
                          Case{-9, 30, -22.75}, Case{0, 30, -22}, Case{12, 30, -21}, Case{-25, 0, -25},
                          Case{-23, 0, -24 + 1.0 / 12}}) {
        EXPECT_NEAR(compressorCurve(c.input, -24, c.knee, 12), c.output, 1e-12) << c.input << " " << c.knee;
    }
}

// A constant 1 (0 dB): the envelope attacks towards -22 dB with the make-up gain of 13.2 dB on top, then,
// in silence, releases towards 0, and the output is silent once within 0.001 dB of it. The signal comes out
// 6 ms (288 frames) late, by which time the envelope has fallen by 19 dB.
TEST(VLAudioDynamicsCompressorNode, AttacksReleasesAndFallsSilent) {
    Context context(kTestRate, 1, 0);
    auto compressor = VLAudioAddNode<DynamicsCompressorNode>(context);
    auto source = VLAudioAddNode<ConstantSourceNode>(context);
    source->connect(0, compressor.get(), 0);
    compressor->connect(0, context.destination(), 0);
    source->start(0, 0, -1);
    source->stop(187 * 128 / 48000.0);

    const std::vector<float> attack = VLAudioRenderQuanta(context, 1, 4)[0];
    EXPECT_EQ(attack[287], 0.0f);
    EXPECT_NEAR(attack[288], 0.510315f, 1e-5f);
    EXPECT_NEAR(attack[288 + 143], 0.411875f, 1e-5f);
    const std::vector<float> settled = VLAudioRenderQuanta(context, 1, 183)[0]; // to the stop
    EXPECT_NEAR(settled.back(), 0.363078f, 1e-5f);
    EXPECT_NEAR(compressor->reduction(), -22.0f, 1e-4f);

    const double release = std::exp(-1 / (0.25 * kTestRate));
    const float atStop = compressor->reduction();
    size_t quanta = 0;
    while (!compressor->outputBus(0).isSilent() && quanta < 2000) {
        EXPECT_GE(std::fabs(compressor->reduction()), 0.001f);
        VLAudioRenderQuanta(context, 1, 1);
        ++quanta;
        if (quanta == 100) {
            EXPECT_NEAR(compressor->reduction(), atStop * std::pow(release, 100 * 128), 1e-3);
        }
    }
    EXPECT_LT(std::fabs(compressor->reduction()), 0.001f);
    EXPECT_EQ(quanta, size_t(std::ceil(std::log(0.001 / 22) / std::log(release) / 128)));
}

// A loud onset comes out reduced, not multiplied by the make-up gain: the look-ahead lets the attack take
// the gain down by all but e^-2 of the reduction before the onset reaches the output. The steady level is
// the static curve's.
TEST(VLAudioDynamicsCompressorNode, LoudOnsetsComeOutNearTheirSteadyLevel) {
    for (const float level : {0.1f, 0.5f, 0.9f, 1.9f}) {
        Context context(kTestRate, 1, 0);
        auto compressor = VLAudioAddNode<DynamicsCompressorNode>(context);
        auto source = VLAudioAddNode<ConstantSourceNode>(context);
        source->offset().setValue(level, 0);
        source->connect(0, compressor.get(), 0);
        compressor->connect(0, context.destination(), 0);
        source->start(0, 0, -1);

        const std::vector<float> output = VLAudioRenderQuanta(context, 1, 375)[0]; // 1 s
        const double decibels = 20 * std::log10(double(level));
        const double steady =
            level * std::pow(10, (compressorCurve(decibels, -24, 30, 12) - decibels + 13.2) / 20);
        EXPECT_NEAR(output.back(), steady, 1e-4 * steady) << level;
        float peak = 0;
        for (const float sample : output)
            peak = std::max(peak, std::fabs(sample));
        EXPECT_LE(peak, 1.6 * steady) << level;
    }
}

// At the extremes (threshold -100 dB, knee 40, ratio 20, attack and release 1 s) the make-up gain is 57 dB:
// a loud onset comes out no louder than it went in while the slow attack catches up, then falls towards
// the static curve's level.
TEST(VLAudioDynamicsCompressorNode, ASlowAttackLetsNoOnsetThroughAmplified) {
    Context context(kTestRate, 1, 0);
    auto compressor = VLAudioAddNode<DynamicsCompressorNode>(context);
    for (const auto& [param, value] : {std::pair{&compressor->threshold(), -100.0f},
                                       {&compressor->knee(), 40.0f},
                                       {&compressor->ratio(), 20.0f},
                                       {&compressor->attack(), 1.0f},
                                       {&compressor->release(), 1.0f}})
        param->setValue(value, 0);
    auto source = VLAudioAddNode<ConstantSourceNode>(context);
    source->connect(0, compressor.get(), 0);
    compressor->connect(0, context.destination(), 0);
    source->start(0, 0, -1);

    const std::vector<float> output = VLAudioRenderQuanta(context, 1, 375)[0]; // 1 s
    EXPECT_LE(*std::max_element(output.begin(), output.end()), 1.0f);
    EXPECT_EQ(output[1000], 1.0f);
    EXPECT_LT(output.back(), 0.75f); // -60 dB of envelope and 57 of make-up
}
