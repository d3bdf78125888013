/*
 * Checks the stereo panner and the spatial panner. Each case wires a constant test source through
 * the node into a two-channel destination, renders quanta with VLAudioRenderQuanta and reads
 * out[channel][frame]. Expected values are equal-power gains times distance and cone gains, so
 * every number can be traced by hand. The case loops build a fresh Context each time, so gain
 * smoothing never carries from one case to the next. The ramp and listener tests reuse one context
 * across renders, because carrying state between renders is what they check.
 */
#include "Modules/Audio/Graph/VLAudioConstantSourceNode.h"
#include "Modules/Audio/Graph/VLAudioContext.h"
#include "Modules/Audio/Graph/VLAudioDestinationNode.h"
#include "Modules/Audio/Graph/VLAudioListenerNode.h"
#include "Modules/Audio/Nodes/VLAudioPannerNode.h"
#include "Modules/Audio/Nodes/VLAudioStereoPannerNode.h"
#include "Tests/Modules/Audio/VLAudioTestGraph.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using VLAudio::ConstantSourceNode;
using VLAudio::Context;
using VLAudio::PannerNode;
using VLAudio::StereoPannerNode;

namespace {

// cos(π/4), about 0.7071. This is the gain each side gets from equal-power panning at the centre,
// where the cos and sin of π/4 are equal.
const float kEqual = float(std::cos(std::numbers::pi / 4));

// A constant input of one level per channel into `node`, which feeds a stereo destination.
std::shared_ptr<VLAudioTestNode> levelsInto(Context& context, VLAudio::Node& node,
                                            std::vector<float> levels) {
    auto source = VLAudioAddNode<VLAudioTestNode>(context, 0, 1, std::move(levels));
    source->connect(0, &node, 0);
    node.connect(0, context.destination(), 0);
    return source;
}

} // namespace

TEST(VLAudioStereoPannerNode, PansMonoAndStereoWithEqualPower) {
    struct Case {
        float pan;
        std::vector<float> levels;
        float left, right;
    };
    // Mono input uses x = (pan + 1) / 2, left = cos(xπ/2) and right = sin(xπ/2); pan −0.5 gives x
    // = 0.25, so the gains are cos(π/8) = 0.9238795 and sin(π/8) = 0.3826834. Stereo input at pan
    // ≤ 0 keeps left and adds right·cos((pan + 1)π/2) to it, so pan −1 gives 0.5 + 0.25 = 0.75. At
    // pan > 0 it adds left·sin(pan·π/2) to right, so pan 0.5 gives 0.25 + 0.5·kEqual.
    for (const Case& c :
         {Case{0, {1}, kEqual, kEqual}, Case{-0.5f, {1}, 0.9238795f, 0.3826834f}, Case{1, {0.5f}, 0, 0.5f},
          Case{-1, {0.5f, 0.25f}, 0.75f, 0}, Case{0, {0.5f, 0.25f}, 0.5f, 0.25f},
          Case{0.5f, {0.5f, 0.25f}, 0.5f * kEqual, 0.25f + 0.5f * kEqual}}) {
        Context context(kTestRate, 2, 0);
        auto panner = VLAudioAddNode<StereoPannerNode>(context);
        panner->pan().setValue(c.pan, 0);
        levelsInto(context, *panner, c.levels);
        const auto out = VLAudioRenderQuanta(context, 2, 1);
        EXPECT_NEAR(out[0][5], c.left, 1e-6f) << c.pan << " " << c.levels.size();
        EXPECT_NEAR(out[1][5], c.right, 1e-6f) << c.pan << " " << c.levels.size();
    }

    // Moving pan: each frame its own gains.
    Context context(kTestRate, 2, 0);
    auto panner = VLAudioAddNode<StereoPannerNode>(context);
    panner->pan().setValue(-1, 0);
    // Ramps pan from −1 to 1, ending 127 frames in at 48000 frames a second. Frame 0 then has pan
    // −1 (left cos 0 = 1) and frame 127 has pan 1 (right sin(π/2) = 1), which holds only if the
    // gains are recomputed for each frame.
    panner->pan().insertEvent(VLAudioMakeEvent(VLAudio::Param::Event::LinearRamp, 127 / 48000.0, 1));
    levelsInto(context, *panner, {1});
    const auto out = VLAudioRenderQuanta(context, 2, 1);
    EXPECT_NEAR(out[0][0], 1, 1e-6f);
    EXPECT_NEAR(out[1][127], 1, 1e-6f);

    // Silence in, silence out, marked so.
    Context silent(kTestRate, 2, 0);
    // Nothing feeds this panner's input, so it renders with no signal at all.
    auto idle = VLAudioAddNode<StereoPannerNode>(silent);
    idle->connect(0, silent.destination(), 0);
    VLAudioRenderQuanta(silent, 2, 1);
    EXPECT_TRUE(idle->outputBus(0).isSilent());
    // Even when marked silent, the output bus keeps its two channels.
    EXPECT_EQ(idle->outputBus(0).channels(), 2u);
}

TEST(VLAudioPannerNode, PlacesItsSourceByAzimuthDistanceAndCone) {
    struct Case {
        const char* label;
        float x, y, z;
        std::vector<std::pair<const char*, double>> numbers;
        const char* model; // or null
        std::vector<float> levels;
        float left, right;
    };
    // The inverse distance gain at distance 3, with refDistance and rolloffFactor of 1: 1 / (1 +
    // 1·(3 − 1)).
    const float third = 1.0f / 3;
    // Distance gains traced: linear at 5.5 with maxDistance 10 is 1 − (5.5 − 1)/(10 − 1) = 0.5,
    // and exponential with rolloff 2 is 3^−2 = 1/9. A maxDistance not above the reference
    // distance, or a refDistance of 0, leaves gain 1. A source to the right gets all its gain on
    // the right; one straight behind is centred like one in front, and one on the listener is
    // centred with gain 1.
    const Case cases[] = {
        {"right, inverse", 3, 0, 0, {}, nullptr, {1}, 0, third},
        {"left, inverse", -3, 0, 0, {}, nullptr, {1}, third, 0},
        {"on the listener, inverse", 0, 0, 0, {}, nullptr, {1}, kEqual, kEqual},
        {"on the listener, linear", 0, 0, 0, {}, "linear", {1}, kEqual, kEqual},
        {"on the listener, exponential", 0, 0, 0, {}, "exponential", {1}, kEqual, kEqual},
        {"behind: centred", 0, 0, 3, {}, nullptr, {1}, kEqual * third, kEqual * third},
        {"linear, max below ref", 5, 0, 0, {{"maxDistance", 1}}, "linear", {1}, 0, 1},
        {"linear at 5.5 of 10", 5.5f, 0, 0, {{"maxDistance", 10}}, "linear", {1}, 0, 0.5f},
        {"exponential without ref", 3, 0, 0, {{"refDistance", 0}}, "exponential", {1}, 0, 1},
        {"exponential, rolloff 2", 3, 0, 0, {{"rolloffFactor", 2}}, "exponential", {1}, 0, 1.0f / 9},
        {"cones of 360", 3, 0, 0, {{"coneOuterGain", 0.25}}, nullptr, {1}, 0, third},
        {"behind the cone",
         3,
         0,
         0,
         {{"coneInnerAngle", 90}, {"coneOuterAngle", 180}, {"coneOuterGain", 0.25}},
         nullptr,
         {1},
         0,
         1.0f / 12},
        {"\"Linear\" ignored", 3, 0, 0, {{"maxDistance", 1}}, "Linear", {1}, 0, third},
        {"stereo on the right", 3, 0, 0, {}, nullptr, {0.5f, 0.25f}, 0, 0.25f},
        {"stereo on the left", -3, 0, 0, {}, nullptr, {0.5f, 0.25f}, 0.25f, 0},
    };
    // In "behind the cone" the orientation points away, so the listener sits 180° off the axis,
    // past half the outer angle (90°), and coneOuterGain 0.25 turns 1/3 into 1/12. "Linear" is not
    // taken as a model, so the inverse 1/3 stays despite maxDistance 1. Stereo input at 90° puts
    // both channels right: (0.5 + 0.25)/3 = 0.25.
    for (const Case& c : cases) {
        Context context(kTestRate, 2, 0);
        auto panner = VLAudioAddNode<PannerNode>(context);
        // Parameters 0 to 2 take the source position; 3 and 5 below take the x and z of its
        // orientation.
        panner->parameter(0).setValue(c.x, 0);
        panner->parameter(1).setValue(c.y, 0);
        panner->parameter(2).setValue(c.z, 0);
        // Pointing away from the listener, for the cone.
        panner->parameter(3).setValue(c.x == 0 && c.z == 0 ? 1 : c.x, 0);
        panner->parameter(5).setValue(c.z, 0);
        for (const auto& [name, number] : c.numbers)
            panner->setProperty(name, VLAudioNumberProperty(number));
        if (c.model)
            panner->setProperty("distanceModel", VLAudioStringProperty(c.model));
        // Every case asks for "HRTF", yet the expected values are the equal-power ones.
        panner->setProperty("panningModel", VLAudioStringProperty("HRTF"));
        levelsInto(context, *panner, c.levels);
        const auto out = VLAudioRenderQuanta(context, 2, 1);
        // Frames 0 and 127 must match, because a new node starts on its gains with no ramp.
        for (size_t frame : {0, 127}) {
            EXPECT_NEAR(out[0][frame], c.left, 1e-6f) << c.label << " frame " << frame;
            EXPECT_NEAR(out[1][frame], c.right, 1e-6f) << c.label << " frame " << frame;
        }
    }
}

// Moved between quanta, the gains ramp across the next quantum and end on the new ones; after silence they
// start on the new ones at once.
TEST(VLAudioPannerNode, RampsToNewGainsAndStartsAnewAfterSilence) {
    Context context(kTestRate, 2, 0);
    auto panner = VLAudioAddNode<PannerNode>(context);
    panner->parameter(0).setValue(3, 0);
    panner->connect(0, context.destination(), 0);
    auto first = VLAudioAddNode<ConstantSourceNode>(context);
    first->connect(0, panner.get(), 0);
    first->start(0, 0, -1);
    // The first source stops at frame 256 and the second starts at frame 384. That leaves the
    // third quantum, frames 256–383, with no input.
    first->stop(256 / 48000.0);
    auto second = VLAudioAddNode<ConstantSourceNode>(context);
    second->connect(0, panner.get(), 0);
    second->start(384 / 48000.0, 0, -1);

    VLAudioRenderQuanta(context, 2, 1);
    panner->parameter(0).setValue(-3, 0);
    // In the quantum after the move to x = −3, frame i gets old + (new − old)·(i + 1)/128. Left
    // therefore runs from 1/3·1/128 at frame 0 to 1/3·64/128 at frame 63 and 1/3 at frame 127,
    // while right falls from 1/3·127/128 to 0.
    auto out = VLAudioRenderQuanta(context, 2, 1);
    const float third = 1.0f / 3;
    EXPECT_NEAR(out[0][0], third / 128, 1e-6f);
    EXPECT_NEAR(out[0][63], third / 2, 1e-6f);
    EXPECT_NEAR(out[0][127], third, 1e-6f);
    EXPECT_NEAR(out[1][0], third * 127 / 128, 1e-6f);
    EXPECT_NEAR(out[1][127], 0, 1e-6f);

    VLAudioRenderQuanta(context, 2, 1); // silence
    EXPECT_TRUE(panner->outputBus(0).isSilent());
    panner->parameter(0).setValue(3, 0);
    // The second source starts on this quantum's first frame, and that frame already has the new
    // gains: left 0, right 1/3.
    out = VLAudioRenderQuanta(context, 2, 1);
    EXPECT_NEAR(out[0][0], 0, 1e-6f);
    EXPECT_NEAR(out[1][0], third, 1e-6f);
}

// The listener's position, read once a quantum, moves the source relative to it.
TEST(VLAudioPannerNode, FollowsTheListener) {
    Context context(kTestRate, 2, 0);
    auto panner = VLAudioAddNode<PannerNode>(context);
    levelsInto(context, *panner, {1});
    // Listener x = −3 with the source at the origin gives distance 3, so the right channel gets
    // 1/3.
    context.listener()->parameters()[0]->setValue(-3, 0); // the source is 3 to its right
    auto out = VLAudioRenderQuanta(context, 2, 1);
    EXPECT_NEAR(out[0][0], 0, 1e-6f);
    EXPECT_NEAR(out[1][0], 1.0f / 3, 1e-6f);
    // Turned round, facing +z: the same source is on its left.
    context.listener()->parameters()[5]->setValue(1, 0);
    // The turn is read at the start of the first of these two quanta, whose gains ramp toward the
    // new ones. Frame 255, the last of the second quantum, holds the new gains in full.
    out = VLAudioRenderQuanta(context, 2, 2);
    EXPECT_NEAR(out[0][255], 1.0f / 3, 1e-6f);
    EXPECT_NEAR(out[1][255], 0, 1e-6f);
}
