/*
 * Tests graph mechanics shared by all nodes: how connections to node inputs and parameters are
 * made, deduplicated and removed, how an input mixes its sources by channel-count mode and
 * interpretation, how a cycle without delay is broken, and how a scheduled source turns start and
 * stop times into the frames it plays and the end notification it posts. Each test builds a fresh
 * Context, adds nodes through the test-graph helpers and either pulls a node directly or renders
 * frames from the destination.
 */
#include "Modules/Audio/Graph/VLAudioConstantSourceNode.h"
#include "Modules/Audio/Graph/VLAudioContext.h"
#include "Modules/Audio/Graph/VLAudioDestinationNode.h"
#include "Modules/Audio/Graph/VLAudioGainNode.h"
#include "Tests/Modules/Audio/VLAudioTestGraph.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using VLAudio::ChannelInterpretation;
using VLAudio::ConstantSourceNode;
using VLAudio::Context;
using VLAudio::GainNode;
using VLAudio::Node;
using VLAudio::ScheduledSourceNode;

namespace {

// The first frame that is not 0, or -1.
long firstSound(const std::vector<float>& samples) {
    // Compares exactly: any nonzero value marks sound, so the expected first frames in the tests
    // are exact frame numbers.
    for (size_t i = 0; i < samples.size(); ++i) {
        if (samples[i] != 0)
            return long(i);
    }
    return -1;
}

} // namespace

TEST(VLAudioNode, ConnectsOnceAndOnlyWhereOutputsAndInputsExist) {
    Context context(48000, 2, 0);
    auto a = VLAudioAddNode<GainNode>(context);
    auto b = VLAudioAddNode<GainNode>(context);
    // Each connection is made twice; the second attempt must add nothing, as the counts below
    // check.
    for (int twice = 0; twice < 2; ++twice) {
        a->connect(0, b.get(), 0);
        a->connect(0, &b->gain());
    }
    // Calls naming an output, input or target that does not exist, or a null target, add no
    // connection.
    a->connect(1, b.get(), 0); // no output 1
    a->connect(0, b.get(), 1); // no input 1
    a->connect(0, nullptr, 0);
    a->connect(1, &b->gain());
    a->connect(0, static_cast<VLAudio::Param*>(nullptr));
    // Two destinations remain, b's input 0 and b's gain, each recorded once on both ends.
    EXPECT_EQ(a->destinations().size(), 2u);
    ASSERT_EQ(b->inputSources(0).size(), 1u);
    EXPECT_EQ(b->inputSources(0)[0].node, a.get());
    EXPECT_EQ(b->gain().inputs().size(), 1u);
}

// Each disconnection removes what matches on both ends and nothing else.
TEST(VLAudioNode, DisconnectsMatchingConnectionsOnBothSides) {
    Context context(48000, 2, 0);
    auto a = VLAudioAddNode<VLAudioTestNode>(context, 1, 2);
    auto b = VLAudioAddNode<VLAudioTestNode>(context, 2, 1);
    auto c = VLAudioAddNode<GainNode>(context);
    a->connect(0, b.get(), 0);
    a->connect(0, b.get(), 1);
    a->connect(1, b.get(), 0);
    a->connect(0, c.get(), 0);
    a->connect(1, &c->gain());

    // Input -1 matches every input of b, so a0→b0 and a0→b1 go while a1→b0, a0→c0 and a1→c.gain
    // remain: three destinations.
    a->disconnect(0, b.get(), -1);
    ASSERT_EQ(b->inputSources(0).size(), 1u);
    EXPECT_EQ(b->inputSources(0)[0].output, 1u);
    EXPECT_TRUE(b->inputSources(1).empty());
    EXPECT_EQ(c->inputSources(0).size(), 1u);
    EXPECT_EQ(c->gain().inputs().size(), 1u);
    EXPECT_EQ(a->destinations().size(), 3u);

    // All wildcards: every connection out of a goes, to nodes and parameters alike.
    a->disconnect(-1, nullptr, -1);
    EXPECT_TRUE(a->destinations().empty());
    EXPECT_FALSE(b->hasInputs());
    EXPECT_FALSE(c->hasInputs());
}

TEST(VLAudioNode, DisconnectsFromAParameterAndCutsEverythingOnRemoval) {
    Context context(48000, 2, 0);
    auto source = VLAudioAddNode<VLAudioTestNode>(context, 0, 2);
    auto middle = VLAudioAddNode<GainNode>(context);
    auto sink = VLAudioAddNode<GainNode>(context);
    source->connect(0, &middle->gain());
    source->connect(1, &middle->gain());
    // Only the connection from output 1 goes; the one from output 0 to the same parameter stays.
    source->disconnect(1, &middle->gain());
    ASSERT_EQ(middle->gain().inputs().size(), 1u);
    EXPECT_EQ(middle->gain().inputs()[0].output, 0u);

    source->connect(0, middle.get(), 0);
    middle->connect(0, sink.get(), 0);
    middle->connect(0, &sink->gain());
    // disconnectAll cuts both sides: the source loses middle as a destination and the sink loses
    // it as an input.
    middle->disconnectAll();
    EXPECT_TRUE(source->destinations().empty());
    EXPECT_FALSE(middle->hasInputs());
    EXPECT_TRUE(middle->destinations().empty());
    EXPECT_FALSE(sink->hasInputs());
}

// The channels of an input: the largest source's count under max, capped under clamped-max, the node's own
// count under explicit; then mixed by the node's interpretation.
TEST(VLAudioNode, MixesItsInputsByItsChannelCountMode) {
    const struct {
        uint32_t mode, count;
        ChannelInterpretation interpretation;
        std::vector<float> expected; // per channel; mono 0.25 plus stereo (0.5, 1.0)
    } cases[] = {
        {Node::Max, 1, ChannelInterpretation::Speakers, {0.75f, 1.25f}},
        {Node::ClampedMax, 1, ChannelInterpretation::Speakers, {1.0f}},
        {Node::ClampedMax, 4, ChannelInterpretation::Speakers, {0.75f, 1.25f}},
        {Node::Explicit, 1, ChannelInterpretation::Speakers, {1.0f}},
        {Node::Explicit, 1, ChannelInterpretation::Discrete, {0.75f}},
        {Node::Max, 1, ChannelInterpretation::Discrete, {0.75f, 1.0f}},
    };
    // Worked rows: under max the mono source is up-mixed to both channels, (0.25+0.5, 0.25+1.0) =
    // (0.75, 1.25); clamped or explicit at 1 with speakers averages the stereo, (0.5+1.0)/2 + 0.25
    // = 1.0; discrete at 1 keeps channel 0 only, 0.5+0.25 = 0.75; max with discrete puts mono in
    // channel 0 only, (0.75, 1.0).
    for (const auto& row : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << row.mode << ", count " << row.count);
        Context context(48000, 2, 0);
        auto mono = VLAudioAddNode<VLAudioTestNode>(context, 0, 1, std::vector<float>{0.25f});
        auto stereo = VLAudioAddNode<VLAudioTestNode>(context, 0, 1, std::vector<float>{0.5f, 1.0f});
        auto sink = VLAudioAddNode<VLAudioTestNode>(context, 1, 1);
        sink->setChannelCountMode(row.mode);
        sink->setChannelCount(row.count);
        sink->setChannelInterpretation(uint32_t(row.interpretation));
        mono->connect(0, sink.get(), 0);
        stereo->connect(0, sink.get(), 0);
        // Pulling the sink's output directly renders it and its sources; frame 100 stands for any
        // frame, since both sources are constant.
        const VLAudio::Bus* output = sink->pull(0);
        ASSERT_EQ(output->channels(), row.expected.size());
        for (uint32_t c = 0; c < output->channels(); ++c)
            EXPECT_FLOAT_EQ(output->channel(c)[100], row.expected[c]) << c;
    }
}

// S → A → B → A: B reaches A while A is being pulled and reads silence, so nothing circulates.
TEST(VLAudioNode, ACycleWithoutDelayReadsSilenceWhereItCloses) {
    Context context(48000, 2, 0);
    auto source = VLAudioAddNode<VLAudioTestNode>(context, 0, 1, std::vector<float>{0.5f});
    auto a = VLAudioAddNode<VLAudioTestNode>(context, 1, 1);
    auto b = VLAudioAddNode<VLAudioTestNode>(context, 1, 1);
    source->connect(0, a.get(), 0);
    a->connect(0, b.get(), 0);
    // Closes A → B → A with nothing to delay it, so B reads silence from A while A is mid-pull.
    b->connect(0, a.get(), 0);
    b->connect(0, context.destination(), 0);
    // Frames every 61 apart cover all three quanta; each must be the source's 0.5, with nothing
    // added by the loop.
    const std::vector<float> mono = VLAudioRenderPlanar(context, 1, 3 * 128)[0];
    for (size_t i = 0; i < mono.size(); i += 61)
        EXPECT_EQ(mono[i], 0.5f) << i;
}

// 0.5 s at 48000 Hz is frame 24000: offset 64 in the quantum that starts at 23936.
TEST(VLAudioScheduledSourceNode, StartsOnItsFrameWithinAQuantum) {
    Context context(48000, 2, 0);
    auto source = VLAudioAddNode<ConstantSourceNode>(context);
    source->connect(0, context.destination(), 0);
    source->start(0.5, 0, -1);
    // One quantum past frame 24000, so the last frame already holds the constant 1.0.
    const std::vector<float> mono = VLAudioRenderPlanar(context, 1, 24000 + 128)[0];
    EXPECT_EQ(firstSound(mono), 24000);
    EXPECT_EQ(mono.back(), 1.0f);
    EXPECT_EQ(source->state(), ScheduledSourceNode::Playing);
}

// Start and stop times, sound ones and not: NaN counts as 0, times past 2^63 frames never come.
TEST(VLAudioScheduledSourceNode, SchedulesFromItsTimes) {
    const struct {
        const char* name;
        double start, stop;
        long firstSound;
        ScheduledSourceNode::State state;
    } cases[] = {
        {"plays from its start to its stop", 0.001, 0.004, 48, ScheduledSourceNode::Finished},
        {"a NaN start is 0", kNaN, kInfinity, 0, ScheduledSourceNode::Playing},
        {"an infinite start never comes", kInfinity, kInfinity, -1, ScheduledSourceNode::Scheduled},
        {"a start past 2^63 frames never comes", 1e300, kInfinity, -1, ScheduledSourceNode::Scheduled},
        {"nor does it with a stop past it", 1e300, 1e301, -1, ScheduledSourceNode::Scheduled},
        {"a NaN stop is 0", 0, kNaN, -1, ScheduledSourceNode::Finished},
        {"a stop past 2^63 frames never comes", 0, 1e300, 0, ScheduledSourceNode::Playing},
        {"a stop before the start finishes silently", 0.002, 0.001, -1, ScheduledSourceNode::Finished},
    };
    // At 48000 Hz a start of 0.001 s is frame 48 and a stop of 0.004 s is frame 192, both inside
    // the 512 frames rendered; 1e300 s is about 4.8e304 frames, far past 2^63.
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        Context context(48000, 2, 0);
        auto source = VLAudioAddNode<ConstantSourceNode>(context);
        source->connect(0, context.destination(), 0);
        source->start(row.start, 0, -1);
        source->stop(row.stop);
        const std::vector<float> mono = VLAudioRenderPlanar(context, 1, 4 * 128)[0];
        EXPECT_EQ(firstSound(mono), row.firstSound);
        EXPECT_EQ(source->state(), row.state);
        // Exactly one kSourceEnded notification naming this source is posted when it finishes, and
        // none while it is scheduled or playing.
        const auto notifications = context.takeNotifications();
        if (row.state == ScheduledSourceNode::Finished) {
            ASSERT_EQ(notifications.size(), 1u);
            EXPECT_EQ(notifications[0].kind, Context::kSourceEnded);
            EXPECT_EQ(notifications[0].node, source->id());
        } else {
            EXPECT_TRUE(notifications.empty());
        }
    }
}
