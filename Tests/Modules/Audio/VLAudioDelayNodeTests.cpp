/*
 * Checks the delay node by sending a one-frame impulse of 1 through small graphs and reading back
 * the frames that come out non-zero. Each test makes its own one-channel Context at kTestRate and
 * adds nodes with VLAudioAddNode. It plugs the impulse in with impulseInto, renders whole quanta
 * with VLAudioRenderQuanta and passes channel 0 to sounds. The cases cover a plain delay and its
 * limit at the maximum, the quantum a delay adds when it closes a cycle, and the silent flag it
 * sets once its ring holds only silence.
 */
#include "Modules/Audio/Graph/VLAudioContext.h"
#include "Modules/Audio/Graph/VLAudioDestinationNode.h"
#include "Modules/Audio/Graph/VLAudioGainNode.h"
#include "Modules/Audio/Nodes/VLAudioBufferSourceNode.h"
#include "Modules/Audio/Nodes/VLAudioDelayNode.h"
#include "Tests/Modules/Audio/VLAudioTestGraph.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

using VLAudio::BufferSourceNode;
using VLAudio::Context;
using VLAudio::DelayNode;
using VLAudio::GainNode;
using VLAudio::PropertyValue;

namespace {

// A one-frame impulse of 1 at frame 0, into `node`.
std::shared_ptr<BufferSourceNode> impulseInto(Context& context, VLAudio::Node& node) {
    auto source = VLAudioAddNode<BufferSourceNode>(context);
    source->setProperty("buffer", VLAudioBufferProperty(VLAudioMakeBuffer(kTestRate, {{1.0f}})));
    source->connect(0, &node, 0);
    // The third test starts a second impulse this way after earlier renders, and still expects it
    // on the first frame rendered next.
    source->start(0, 0, -1);
    return source;
}

// The frames that are not 0, with their samples.
std::vector<std::pair<size_t, float>> sounds(const std::vector<float>& samples) {
    std::vector<std::pair<size_t, float>> found;
    for (size_t i = 0; i < samples.size(); ++i) {
        // The comparison is exact, so any non-zero sample counts as a sound, however small.
        if (samples[i] != 0)
            found.emplace_back(i, samples[i]);
    }
    return found;
}

} // namespace

TEST(VLAudioDelayNode, DelaysByItsTimeWithinItsMaximum) {
    struct Case {
        double maximum;
        float delay;
        size_t quanta;
        size_t frame;
        float sample;
    };
    // The cases assume 48000 frames a second. 0.5 s lands on frame 24000, within 190 quanta (24320
    // frames), and 0 passes straight through. 1 s against a maximum of 0.0078125 s is held to 375
    // frames, and 64.5 frames splits the impulse so frame 64 gets 0.5.
    for (const Case& c : {Case{1, 0.5f, 190, 24000, 1}, Case{1, 0, 1, 0, 1}, Case{0.0078125, 1, 5, 375, 1},
                          Case{1, 64.5f / kTestRate, 1, 64, 0.5f}}) {
        Context context(kTestRate, 1, 0);
        auto delay = VLAudioAddNode<DelayNode>(context, c.maximum);
        delay->delayTime().setValue(c.delay, 0);
        delay->connect(0, context.destination(), 0);
        impulseInto(context, *delay);
        const auto found = sounds(VLAudioRenderQuanta(context, 1, c.quanta)[0]);
        ASSERT_FALSE(found.empty()) << c.delay;
        EXPECT_EQ(found[0].first, c.frame) << c.delay;
        EXPECT_NEAR(found[0].second, c.sample, 1e-4f) << c.delay;
    }
    Context context(kTestRate, 1, 0);
    // The ring is the maximum in frames plus 257: 48000 + 257 here, 96000 + 257 for 2 s, and 375 +
    // 257 = 632 in the last test.
    EXPECT_EQ(DelayNode(context, 1).ringSize(), 48257u);
    EXPECT_EQ(DelayNode(context, 2).ringSize(), 96257u);
    EXPECT_EQ(DelayNode(context, 1).tailTime(), 1.0);
}

// Reached again from its own input, the delay answers from its ring with at least a quantum of delay.
TEST(VLAudioDelayNode, DelaysByAQuantumInsideACycle) {
    Context context(kTestRate, 1, 0);
    auto delay = VLAudioAddNode<DelayNode>(context, 1);
    auto feedback = VLAudioAddNode<GainNode>(context);
    feedback->gain().setValue(0.5f, 0);
    delay->connect(0, feedback.get(), 0);
    feedback->connect(0, delay.get(), 0);
    delay->connect(0, context.destination(), 0);
    impulseInto(context, *delay);
    // No delay time is set, yet the loop comes back one quantum late each time, halved by the
    // gain: 1 at 128, 0.5 at 256, 0.25 at 384. Four quanta (512 frames) end before the next echo.
    const auto found = sounds(VLAudioRenderQuanta(context, 1, 4)[0]);
    EXPECT_EQ(found, (std::vector<std::pair<size_t, float>>{{128, 1.0f}, {256, 0.5f}, {384, 0.25f}}));
}

// impulse → delay (0.125 s) → a → b (0.5) → delay: the delay breaks the loop wherever the pull enters it,
// so every node of the loop hears the echoes; and a loop cut again leaves a plain delay of 0.
TEST(VLAudioDelayNode, BreaksTheCycleItClosesWhereverThePullEnters) {
    using Echoes = std::vector<std::pair<size_t, float>>;
    struct Case {
        const char* heard;
        Echoes expected;
    };
    for (const Case& c : {Case{"a", {{6000, 1.0f}, {12000, 0.5f}, {18000, 0.25f}}},
                          Case{"b", {{6000, 0.5f}, {12000, 0.25f}, {18000, 0.125f}}},
                          Case{"delay", {{6000, 1.0f}, {12000, 0.5f}, {18000, 0.25f}}}}) {
        Context context(kTestRate, 1, 0);
        auto delay = VLAudioAddNode<DelayNode>(context, 1);
        auto a = VLAudioAddNode<GainNode>(context);
        auto b = VLAudioAddNode<GainNode>(context);
        delay->delayTime().setValue(0.125f, 0);
        b->gain().setValue(0.5f, 0);
        delay->connect(0, a.get(), 0);
        a->connect(0, b.get(), 0);
        b->connect(0, delay.get(), 0);
        // Only the node named by the case goes to the destination, so that is where the pull
        // enters the loop.
        const std::map<std::string, VLAudio::Node*> nodes{
            {"a", a.get()}, {"b", b.get()}, {"delay", delay.get()}};
        nodes.at(c.heard)->connect(0, context.destination(), 0);
        impulseInto(context, *delay);
        // 0.125 s is 6000 frames, and 145 quanta (18560 frames) take in the third echo at 18000
        // but not the fourth. b is heard after its own 0.5 gain, so its echoes are halved.
        EXPECT_EQ(sounds(VLAudioRenderQuanta(context, 1, 145)[0]), c.expected) << c.heard;

        // With the loop cut and the time at 0, the same delay must pass a new impulse with no
        // quantum added.
        b->disconnect(0, delay.get(), 0);
        delay->delayTime().setValue(0, 0);
        impulseInto(context, *delay);
        const Echoes passed = sounds(VLAudioRenderQuanta(context, 1, 1)[0]);
        ASSERT_FALSE(passed.empty()) << c.heard;
        EXPECT_EQ(passed[0].first, 0u) << c.heard;
    }
}

TEST(VLAudioDelayNode, MarksItsOutputSilentOnceItReadsOnlySilence) {
    Context context(kTestRate, 1, 0);
    auto delay = VLAudioAddNode<DelayNode>(context, 0.0078125); // 375 frames, a ring of 632
    delay->delayTime().setValue(0.0078125f, 0);
    delay->connect(0, context.destination(), 0);
    VLAudioRenderQuanta(context, 1, 1);
    EXPECT_TRUE(delay->outputBus(0).isSilent()); // nothing ever written

    impulseInto(context, *delay);
    std::vector<bool> silent;
    std::vector<float> samples;
    // One quantum is rendered at a time so the silent flag can be read after each; the eight
    // quanta are 1024 frames.
    for (int quantum = 0; quantum < 8; ++quantum) {
        const std::vector<float> block = VLAudioRenderQuanta(context, 1, 1)[0];
        samples.insert(samples.end(), block.begin(), block.end());
        silent.push_back(delay->outputBus(0).isSilent());
    }
    EXPECT_EQ(sounds(samples), (std::vector<std::pair<size_t, float>>{{375, 1.0f}}));
    // Silent input from the second quantum on: in the fifth, the 512 silent frames cover all it reads
    // (375 back, a quantum and the interpolation's neighbour).
    EXPECT_EQ(silent, (std::vector<bool>{false, false, false, false, true, true, true, true}));
}
