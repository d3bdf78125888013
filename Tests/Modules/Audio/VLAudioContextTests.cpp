#include "Modules/Audio/Graph/VLAudioConstantSourceNode.h"
#include "Modules/Audio/Graph/VLAudioContext.h"
#include "Modules/Audio/Graph/VLAudioDestinationNode.h"
#include "Modules/Audio/Graph/VLAudioGainNode.h"
#include "Modules/Audio/Graph/VLAudioListenerNode.h"
#include "Modules/Audio/Nodes/VLAudioBiquadFilterNode.h"
#include "Modules/Audio/Nodes/VLAudioDelayNode.h"
#include "Tests/Modules/Audio/VLAudioTestGraph.h"
#include "Tests/Support/VLAudioRenderCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

using VLAudio::ConstantSourceNode;
using VLAudio::Context;
using VLAudio::GainNode;
using VLAudio::kRenderQuantumFrames;
using VLAudio::Param;

namespace {

// A constant source playing into the destination from 0 s.
std::shared_ptr<ConstantSourceNode> addPlayingSource(Context& context, float level = 1) {
    auto source = VLAudioAddNode<ConstantSourceNode>(context);
    source->offset().setValue(level, 0);
    source->connect(0, context.destination(), 0);
    source->start(0, 0, -1);
    return source;
}

} // namespace

// Ids start at 3 and are never reused, even once their nodes are gone.
TEST(VLAudioContext, NumbersNodesFromThree) {
    Context context(48000, 2, 0);
    EXPECT_EQ(context.node(VLAudio::kDestinationIdentifier), context.destination());
    EXPECT_EQ(context.node(VLAudio::kListenerIdentifier), context.listener());
    auto first = VLAudioAddNode<GainNode>(context);
    auto second = VLAudioAddNode<GainNode>(context);
    EXPECT_EQ(first->id(), 3u);
    EXPECT_EQ(second->id(), 4u);
    EXPECT_EQ(context.node(3), first.get());
    context.perform([](Context& graph) { graph.node(3)->setReleased(true); });
    EXPECT_EQ(context.node(3), nullptr); // not rendering: removed at once
    EXPECT_EQ(context.add(std::make_shared<GainNode>(context)), 5u);
}

// A device's blocks need not be quanta: what is left of a quantum is delivered first on the next call.
TEST(VLAudioContext, RendersInBlocksOfAnySize) {
    Context context(48000, 2, 0);
    auto source = addPlayingSource(context, 0);
    source->offset().insertEvent(VLAudioMakeEvent(Param::Event::LinearRamp, 1, 1)); // frame n: n / 48000

    std::vector<float> mono;
    const auto renderMono = [&](uint64_t frames) {
        const std::vector<float> block = VLAudioRenderPlanar(context, 1, frames)[0];
        mono.insert(mono.end(), block.begin(), block.end());
    };
    renderMono(0);
    EXPECT_EQ(context.currentFrame(), 0u);
    renderMono(300);
    EXPECT_EQ(context.currentFrame(), 384u);
    renderMono(84);
    EXPECT_EQ(context.currentFrame(), 384u);
    renderMono(100);
    EXPECT_EQ(context.currentFrame(), 512u);
    for (size_t n = 0; n < mono.size(); ++n)
        ASSERT_NEAR(mono[n], float(n) / 48000, 1e-6) << n;
}

// Device channels past the graph's 32 repeat the last; a mono device gets the speakers' down-mix.
TEST(VLAudioContext, FillsEveryDeviceChannel) {
    std::vector<float> levels32;
    for (uint32_t c = 0; c < 32; ++c)
        levels32.push_back(float(c) / 64);
    const struct {
        uint32_t graphChannels;
        std::vector<float> levels;
        uint32_t deviceChannels;
        std::vector<float> expected;
    } cases[] = {
        {2, {0.25f, 0.5f}, 1, {0.375f}},
        {2, {0.25f, 0.5f}, 2, {0.25f, 0.5f}},
        {32, levels32, 40, {}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.deviceChannels);
        Context context(48000, row.graphChannels, 0);
        auto source = VLAudioAddNode<VLAudioTestNode>(context, 0, 1, row.levels);
        source->connect(0, context.destination(), 0);
        const auto samples = VLAudioRenderPlanar(context, row.deviceChannels, 200);
        for (uint32_t c = 0; c < row.deviceChannels; ++c) {
            const float expected = row.expected.empty() ? levels32[std::min(c, 31u)] : row.expected[c];
            EXPECT_EQ(samples[c][0], expected) << c;
            EXPECT_EQ(samples[c][199], expected) << c;
        }
    }
}

// While rendering, a command waits for the next quantum and runs before the destination is pulled; while
// not, it runs before perform() returns.
TEST(VLAudioContext, RunsCommandsAtTheNextQuantumOrAtOnce) {
    auto context = std::make_shared<Context>(48000, 2, 0);
    auto source = VLAudioAddNode<ConstantSourceNode>(*context);
    source->start(0, 0, -1);
    bool ran = false;
    context->perform([&](Context&) { ran = true; });
    EXPECT_TRUE(ran);

    VLAudioRenderCapture capture(context, 1, kRenderQuantumFrames);
    capture.start();
    capture.step();
    ran = false;
    context->perform([&](Context& graph) {
        ran = true;
        source->connect(0, graph.destination(), 0);
    });
    EXPECT_FALSE(ran);
    capture.step();
    EXPECT_TRUE(ran);
    const std::vector<float> mono = capture.samples()[0];
    EXPECT_EQ(mono[127], 0.0f);
    EXPECT_EQ(mono[128], 1.0f); // the whole quantum after the command sounds
    capture.stop();
}

// 1 → 0: one quantum of linear ramp whose last sample is exactly 0, then silence.
TEST(VLAudioContext, RampsTheOutputGainOverOneQuantum) {
    Context context(48000, 2, 0);
    addPlayingSource(context, 0.5f);
    EXPECT_EQ(VLAudioRenderPlanar(context, 1, 128)[0][127], 0.5f);
    context.setOutputGain(0);
    const std::vector<float> ramp = VLAudioRenderPlanar(context, 1, 256)[0];
    EXPECT_FLOAT_EQ(ramp[0], 0.5f * 127 / 128);
    EXPECT_FLOAT_EQ(ramp[63], 0.25f);
    EXPECT_EQ(ramp[127], 0.0f);
    EXPECT_EQ(ramp[128], 0.0f);
    EXPECT_EQ(ramp[255], 0.0f);
}

// Samples past ±1 are clipped, and NaN reaches the device as 0; then the gain applies.
TEST(VLAudioContext, ClipsItsOutput) {
    for (float gain : {1.0f, 0.5f}) {
        SCOPED_TRACE(gain);
        Context context(48000, 4, 0);
        context.setOutputGain(gain);
        auto source =
            VLAudioAddNode<VLAudioTestNode>(context, 0, 1, std::vector<float>{1.5f, -2, std::nanf(""), 0.5f});
        source->connect(0, context.destination(), 0);
        const auto samples = VLAudioRenderPlanar(context, 4, 128);
        const float expected[] = {1, -1, 0, 0.5f};
        for (uint32_t c = 0; c < 4; ++c)
            EXPECT_EQ(samples[c][100], gain * expected[c]) << c;
    }
}

// Sources ending in one quantum give one wake-up for both; no other until the notifications are taken.
TEST(VLAudioContext, WakesTheScriptOnceUntilItTakesTheNotifications) {
    Context context(48000, 2, 0);
    std::atomic<int> wakeUps = 0;
    context.setWakeUp([&] { ++wakeUps; });
    std::vector<std::shared_ptr<ConstantSourceNode>> sources;
    for (double stop : {0.001, 0.002, 0.004, 0.009}) { // quanta 0, 0, 1 and 3
        sources.push_back(addPlayingSource(context));
        sources.back()->stop(stop);
    }
    VLAudioRenderPlanar(context, 2, 128);
    EXPECT_EQ(wakeUps, 1);
    VLAudioRenderPlanar(context, 2, 256);
    EXPECT_EQ(wakeUps, 1);
    const auto notifications = context.takeNotifications();
    ASSERT_EQ(notifications.size(), 3u);
    EXPECT_EQ(notifications[0].node, sources[0]->id());
    EXPECT_EQ(notifications[1].node, sources[1]->id());
    EXPECT_EQ(notifications[2].node, sources[2]->id());
    VLAudioRenderPlanar(context, 2, 128);
    EXPECT_EQ(wakeUps, 2);
    EXPECT_EQ(context.takeNotifications().size(), 1u);
}

// A released node goes once it has no inputs and its tail has passed (0.2 s at 48000 Hz: 75 quanta), and
// is freed on the script's side; one still fed stays.
TEST(VLAudioContext, RemovesReleasedNodesOnceTheirTailHasPassed) {
    auto context = std::make_shared<Context>(48000, 2, 0);
    std::weak_ptr<VLAudio::Node> quiet, fed;
    {
        auto quietNode = VLAudioAddNode<VLAudioTestNode>(*context, 1, 1, std::vector<float>{}, 0.2);
        auto fedNode = VLAudioAddNode<VLAudioTestNode>(*context, 1, 1, std::vector<float>{}, 0.2);
        addPlayingSource(*context)->connect(0, fedNode.get(), 0);
        quietNode->connect(0, context->destination(), 0);
        quiet = quietNode;
        fed = fedNode;
    }
    VLAudioRenderCapture capture(context, 2, kRenderQuantumFrames);
    capture.start();
    context->perform([quiet, fed](Context&) {
        quiet.lock()->setReleased(true);
        fed.lock()->setReleased(true);
    });
    capture.step(74);
    context->collectGarbage();
    EXPECT_FALSE(quiet.expired());
    capture.step();
    context->collectGarbage();
    EXPECT_TRUE(quiet.expired());
    capture.step(200);
    context->collectGarbage();
    EXPECT_FALSE(fed.expired());
    capture.stop();
}

// A dropped echo, source → gain → delay (0.05 s) ⇄ feedback (0.5) → filter → destination: the loop goes
// once its source has ended and the delay's tail has played out, unless something still feeds it. Off
// rendering, tails count as elapsed and it goes at once.
TEST(VLAudioContext, RemovesADroppedLoopOnceNothingFeedsIt) {
    struct Case {
        const char* name;
        bool rendering;
        bool sourceEnds;
        bool gainKept;
        bool removed;
    };
    for (const Case& c :
         {Case{"ended", true, true, false, true}, Case{"playing", true, false, false, false},
          Case{"gain kept", true, true, true, false}, Case{"not rendering", false, true, false, true}}) {
        auto context = std::make_shared<Context>(48000, 1, 0);
        std::shared_ptr<GainNode> gain;
        std::vector<std::weak_ptr<VLAudio::Node>> loop;
        std::vector<std::shared_ptr<VLAudio::Node>> dropped;
        {
            auto source = VLAudioAddNode<ConstantSourceNode>(*context);
            gain = VLAudioAddNode<GainNode>(*context);
            auto delay = VLAudioAddNode<VLAudio::DelayNode>(*context, 0.05);
            auto feedback = VLAudioAddNode<GainNode>(*context);
            auto filter = VLAudioAddNode<VLAudio::BiquadFilterNode>(*context);
            delay->delayTime().setValue(0.05f, 0);
            feedback->gain().setValue(0.5f, 0);
            source->connect(0, gain.get(), 0);
            gain->connect(0, delay.get(), 0);
            delay->connect(0, feedback.get(), 0);
            feedback->connect(0, delay.get(), 0);
            feedback->connect(0, filter.get(), 0);
            filter->connect(0, context->destination(), 0);
            if (c.rendering)
                source->start(0, 0, -1);
            if (c.sourceEnds)
                source->stop(0.01);
            loop = {delay, feedback, filter};
            dropped = {source, delay, feedback, filter};
        }
        if (!c.gainKept)
            dropped.push_back(std::move(gain));
        context->setRendering(c.rendering);
        context->perform([dropped = std::move(dropped)](Context&) {
            for (const auto& node : dropped)
                node->setReleased(true);
        });
        const auto present = [&] {
            context->collectGarbage();
            return std::count_if(loop.begin(), loop.end(), [](const auto& node) { return !node.expired(); });
        };
        if (c.rendering) {
            VLAudioRenderQuanta(*context, 1, 20); // the delay's tail of 2400 frames is still playing out
            EXPECT_EQ(present(), 3) << c.name;
        }
        VLAudioRenderQuanta(*context, 1, 200);
        EXPECT_EQ(present(), c.removed ? 0 : 3) << c.name;
        context->setRendering(false);
    }
}

// While another thread holds the graph, a quantum is silence and time does not move.
TEST(VLAudioContext, RendersSilenceWhileTheGraphIsHeld) {
    Context context(48000, 2, 0);
    addPlayingSource(context);
    std::vector<float> held;
    context.perform(
        [&](Context& graph) { std::thread([&] { held = VLAudioRenderPlanar(graph, 1, 128)[0]; }).join(); });
    EXPECT_EQ(held[0], 0.0f);
    EXPECT_EQ(held[127], 0.0f);
    EXPECT_EQ(context.currentFrame(), 0u);
    EXPECT_EQ(VLAudioRenderPlanar(context, 1, 128)[0][0], 1.0f);
    EXPECT_EQ(context.currentFrame(), 128u);
}

namespace {

// source → gain → delay ⇄ feedback (0.5) → destination, the source playing 10 ms from `at` seconds.
struct Echo {
    std::shared_ptr<ConstantSourceNode> source;
    std::shared_ptr<GainNode> gain;
    std::shared_ptr<VLAudio::DelayNode> delay;
    std::shared_ptr<GainNode> feedback;

    Echo(Context& context, double maximumDelay, double at)
        : source(VLAudioAddNode<ConstantSourceNode>(context)), gain(VLAudioAddNode<GainNode>(context)),
          delay(VLAudioAddNode<VLAudio::DelayNode>(context, maximumDelay)),
          feedback(VLAudioAddNode<GainNode>(context)) {
        delay->delayTime().setValue(float(maximumDelay), 0);
        feedback->gain().setValue(0.5f, 0);
        source->connect(0, gain.get(), 0);
        gain->connect(0, delay.get(), 0);
        delay->connect(0, feedback.get(), 0);
        feedback->connect(0, delay.get(), 0);
        delay->connect(0, context.destination(), 0);
        play(*source, at);
    }

    static void play(ConstantSourceNode& source, double at) {
        source.start(at, 0, -1);
        source.stop(at + 0.01);
    }
};

} // namespace

// Once its echoes have died away and its ring holds silence, a loop goes dormant and nothing is processed;
// a second note, from a new source connected to it or from one already connected and started now, wakes
// it and echoes sample for sample as the first did.
TEST(VLAudioContext, ADormantLoopWakesAndEchoesAsBefore) {
    constexpr size_t kQuanta = 1000; // 126 echoes of 750 frames bring 1 down to 0, then the ring empties
    for (const bool byStart : {false, true}) {
        Context context(48000, 1, 0);
        Echo echo(context, 0.015625, 0); // 750 frames
        auto waiting = VLAudioAddNode<ConstantSourceNode>(context);
        if (byStart)
            waiting->connect(0, echo.gain.get(), 0);
        const std::vector<float> first = VLAudioRenderQuanta(context, 1, kQuanta)[0];
        ASSERT_NE(first[750], 0.0f);
        for (VLAudio::Node* node : std::initializer_list<VLAudio::Node*>{
                 echo.delay.get(), echo.feedback.get(), echo.gain.get(), context.destination()})
            EXPECT_TRUE(node->isDormant()) << byStart;
        const uint64_t work = context.work();
        VLAudioRenderQuanta(context, 1, 10);
        EXPECT_EQ(context.work(), work) << byStart;

        const double now = double(context.currentFrame()) / 48000;
        if (!byStart)
            waiting->connect(0, echo.gain.get(), 0);
        Echo::play(*waiting, now);
        EXPECT_EQ(VLAudioRenderQuanta(context, 1, kQuanta)[0], first) << byStart;
    }
}

// The work of a quantum follows what sounds: 50 or 500 echoes whose notes have ended, half of them still
// held by the script and half dropped but for their gain, add nothing to it that grows with their number.
TEST(VLAudioContext, SilentLoopsAddNoWorkToAQuantum) {
    const auto workPerQuantum = [](int loops) {
        auto context = std::make_shared<Context>(48000, 1, 0);
        addPlayingSource(*context, 0.5f);
        std::vector<Echo> echoes;
        echoes.reserve(size_t(loops));
        for (int i = 0; i < loops; ++i) {
            Echo& echo = echoes.emplace_back(*context, 0.01, 0);
            if (i % 2 == 0)
                continue;
            for (VLAudio::Node* node : std::initializer_list<VLAudio::Node*>{
                     echo.source.get(), echo.delay.get(), echo.feedback.get()})
                node->setReleased(true);
        }
        context->setRendering(true);
        VLAudioRenderQuanta(*context, 1, 800); // 127 echoes of 480 frames, then a ring of silence
        const uint64_t work = context->work();
        const std::vector<float> output = VLAudioRenderQuanta(*context, 1, 10)[0];
        const uint64_t perQuantum = (context->work() - work) / 10;
        EXPECT_TRUE(std::all_of(output.begin(), output.end(), [](float sample) { return sample == 0.5f; }));
        context->setRendering(false);
        return perQuantum;
    };
    const uint64_t few = workPerQuantum(50);
    const uint64_t many = workPerQuantum(500);
    EXPECT_LE(many, few);
    EXPECT_LT(many, 50u);
}
