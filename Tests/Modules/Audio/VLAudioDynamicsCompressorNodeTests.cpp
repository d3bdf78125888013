#include "Modules/Audio/Graph/VLAudioConstantSourceNode.h"
#include "Modules/Audio/Graph/VLAudioContext.h"
#include "Modules/Audio/Graph/VLAudioDestinationNode.h"
#include "Modules/Audio/Nodes/VLAudioDynamicsCompressorNode.h"
#include "Tests/Modules/Audio/VLAudioTestGraph.h"

#include <gtest/gtest.h>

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
// in silence, releases towards 0, and the output is silent once within 0.001 dB of it.
TEST(VLAudioDynamicsCompressorNode, AttacksReleasesAndFallsSilent) {
    Context context(kTestRate, 1, 0);
    auto compressor = VLAudioAddNode<DynamicsCompressorNode>(context);
    auto source = VLAudioAddNode<ConstantSourceNode>(context);
    source->connect(0, compressor.get(), 0);
    compressor->connect(0, context.destination(), 0);
    source->start(0, 0, -1);
    source->stop(187 * 128 / 48000.0);

    const std::vector<float> attack = VLAudioRenderQuanta(context, 1, 2)[0];
    EXPECT_NEAR(attack[0], 4.491460f, 1e-5f);
    EXPECT_NEAR(attack[143], 0.921865f, 1e-5f);
    const std::vector<float> settled = VLAudioRenderQuanta(context, 1, 185)[0]; // to the stop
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
