/*
 * Checks that a wave shaper maps each sample through its curve, interpolating over [-1, 1] and
 * clamping beyond it, and passes input through when the curve is empty or removed. Each case plays
 * the inputs as constants, one per channel, renders one quantum and reads frame 0 of each
 * destination channel.
 */
#include "Modules/Audio/Graph/VLAudioContext.h"
#include "Modules/Audio/Graph/VLAudioDestinationNode.h"
#include "Modules/Audio/Nodes/VLAudioWaveShaperNode.h"
#include "Tests/Modules/Audio/VLAudioTestGraph.h"

#include <gtest/gtest.h>

#include <cmath>

using VLAudio::Context;
using VLAudio::PropertyValue;
using VLAudio::WaveShaperNode;

TEST(VLAudioWaveShaperNode, MapsSamplesThroughItsCurve) {
    const float nan = std::nanf("");
    const std::vector<float> input{-1, -0.5f, 0, 0.25f, 1, 3, -3, nan};
    struct Case {
        std::vector<float> curve;
        std::vector<float> expected;
    };
    // With {0, 1, 0}, 0.25 lands at curve position (0.25 + 1) / 2 * 2 = 1.25, a quarter of the way
    // from 1 to 0, giving 0.75; NaN takes the first entry.
    for (const Case& c : {Case{{-1, 1}, {-1, -0.5f, 0, 0.25f, 1, 1, -1, -1}},
                          Case{{0.25f}, {0.25f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f}},
                          Case{{0, 1, 0}, {0, 0.5f, 1, 0.75f, 0, 0, 0, 0}}, Case{{}, input}}) {
        // One input sample a channel.
        Context context(kTestRate, uint32_t(input.size()), 0);
        auto shaper = VLAudioAddNode<WaveShaperNode>(context);
        PropertyValue curve;
        curve.floats = std::make_shared<std::vector<float>>(c.curve);
        shaper->setProperty("curve", curve);
        auto source = VLAudioAddNode<VLAudioTestNode>(context, 0, 1, input);
        source->connect(0, shaper.get(), 0);
        shaper->connect(0, context.destination(), 0);
        // VLAudioRenderQuanta skips render()'s clipping, so the empty curve's passed-through 3 and
        // -3 survive.
        const auto out = VLAudioRenderQuanta(context, uint32_t(input.size()), 1);
        for (size_t i = 0; i < input.size(); ++i) {
            // Only the empty curve passes NaN through, and EXPECT_FLOAT_EQ cannot match NaN.
            if (std::isnan(c.expected[i])) {
                EXPECT_TRUE(std::isnan(out[i][0])) << c.curve.size() << " sample " << i;
            } else {
                EXPECT_FLOAT_EQ(out[i][0], c.expected[i]) << c.curve.size() << " sample " << i;
            }
        }
    }

    // Removing the curve passes the input through again, silence included.
    Context context(kTestRate, 1, 0);
    auto shaper = VLAudioAddNode<WaveShaperNode>(context);
    shaper->connect(0, context.destination(), 0);
    PropertyValue curve;
    curve.floats = std::make_shared<std::vector<float>>(std::vector<float>{0.5f});
    shaper->setProperty("curve", curve);
    // With nothing connected, the silent input 0 still maps through the one-entry curve to 0.5.
    EXPECT_EQ(VLAudioRenderQuanta(context, 1, 1)[0][0], 0.5f);
    shaper->setProperty("curve", PropertyValue{});
    EXPECT_EQ(VLAudioRenderQuanta(context, 1, 1)[0][0], 0.0f);
    EXPECT_TRUE(shaper->outputBus(0).isSilent());
}
