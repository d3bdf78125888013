/*
 * Checks how VLAudioDevice opens an output for a context, starts and stops it, reports failures
 * and feeds the output rendered audio. OutputFactory replaces the device's output with
 * VLAudioMemoryOutput objects. These can fail a chosen step, present a chosen channel count or
 * render on a thread of their own. The fixture tests instead run against a private PulseAudio
 * server and are skipped when it can't start. In every test a SineGraph drives the destination,
 * and its SineNode counts the quanta rendered so a test can tell whether rendering went on after
 * stop returned.
 */
#include "Modules/Audio/Device/VLAudioDevice.h"

#include "Core/Engine/Log/VLLog.h"
#include "Modules/Audio/Graph/VLAudioContext.h"
#include "Modules/Audio/Graph/VLAudioDestinationNode.h"
#include "Tests/Modules/Audio/VLAudioTestGraph.h"
#include "Tests/Support/VLAudioMemoryOutput.h"
#include "Tests/Support/VLAudioSignal.h"
#include "Tests/Support/VLLogCapture.h"
#include "Tests/Support/VLPulseAudioTestServer.h"
#include "Tests/Support/VLWaitUntil.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <numbers>

using testing::Contains;
using testing::StartsWith;
using VLAudio::Context;

namespace {

// A sine on every channel of the destination, counting the quanta it renders, and those rendered while
// the test says the device is stopped.
class SineNode final : public VLAudio::Node {
public:
    // _step is the phase advance per frame: for the default graph that is 2π·1000/48000, about
    // 0.131 radians.
    SineNode(Context& context, double frequency, float amplitude, uint32_t channels)
        : Node(context, 0, 1), _step(2 * std::numbers::pi * frequency / context.sampleRate()),
          _amplitude(amplitude), _channels(channels) {}

    // These are atomics because process can run on an output's render thread while the test thread
    // sets stopped and reads the counts.
    std::atomic<bool> stopped{false};
    std::atomic<uint64_t> quanta{0};
    std::atomic<uint64_t> quantaWhileStopped{0};

    void process() override {
        ++quanta;
        // The tests set stopped only after stop returns, so any quantum counted here was rendered
        // after stop.
        if (stopped.load())
            ++quantaWhileStopped;
        VLAudio::Bus& bus = outputBus(0);
        // The channel count is set on every call, before writing, so the loop below fills each
        // channel the bus has.
        bus.setChannels(_channels);
        for (size_t frame = 0; frame < VLAudio::kRenderQuantumFrames; ++frame) {
            // _position advances once per frame, not per channel, so every channel carries the
            // same sample and the phase carries on across quanta.
            const auto value = _amplitude * float(std::sin(_step * double(_position++)));
            for (uint32_t channel = 0; channel < bus.channels(); ++channel)
                bus.channel(channel)[frame] = value;
        }
        bus.setSilent(false);
    }

private:
    const double _step;
    const float _amplitude;
    const uint32_t _channels;
    uint64_t _position = 0;
};

// A context playing a 1000 Hz sine at gain 0.5 on each of its channels.
struct SineGraph {
    std::shared_ptr<Context> context;
    std::shared_ptr<SineNode> sine;

    // At amplitude 0.5 each channel has an RMS of 0.5/√2 ≈ 0.3536, the level the server test
    // expects.
    explicit SineGraph(float sampleRate = 48000, uint32_t channels = 2)
        : context(std::make_shared<Context>(sampleRate, channels, 0)) {
        sine = VLAudioAddNode<SineNode>(*context, 1000.0, 0.5f, channels);
        sine->connect(0, context->destination(), 0);
    }
};

// Installs the outputs a test makes, and counts them.
class OutputFactory {
public:
    explicit OutputFactory(VLAudioMemoryOutput::Options options = {}) {
        // The lambda holds this, so the factory must stay in place while a device may call it; the
        // destructor removes the lambda again.
        VLAudioDevice::setOutputFactoryForTesting([this, options] {
            auto output = std::make_shared<VLAudioMemoryOutput>(options);
            outputs.push_back(output);
            return output;
        });
    }
    ~OutputFactory() { VLAudioDevice::setOutputFactoryForTesting(nullptr); }

    // There is one entry per output made, in order, and the tests read outputs[0] as the output
    // the device opened.
    std::vector<std::shared_ptr<VLAudioMemoryOutput>> outputs;
};

} // namespace

TEST(VLAudioDevice, EachFailingStepHasItsDescription) {
    struct Case {
        VLAudioOutput::Step step;
        const char* description;
        int64_t code;
    } cases[] = {
        {VLAudioOutput::Step::Connect, "No audio output unit (-10877)", -10877},
        {VLAudioOutput::Step::Make, "Couldn't make the audio output unit (7)", 7},
        {VLAudioOutput::Step::SetUp, "Couldn't set up the audio output (7)", 7},
        {VLAudioOutput::Step::Start, "Couldn't start the audio output (7)", 7},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.description);
        VLAudioMemoryOutput::Options options;
        // Each case fails only its own step, with code 7. The Connect case reports -10877 instead,
        // as its row expects.
        options.failures = {{entry.step, 7}};
        OutputFactory factory(options);
        SineGraph graph;
        VLAudioDevice device(graph.context);
        VLErrorRef error;
        EXPECT_FALSE(device.start(&error));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->domain(), "NSOSStatusErrorDomain");
        EXPECT_EQ(error->code(), entry.code);
        EXPECT_EQ(error->localizedDescription(), entry.description);
        EXPECT_FALSE(device.isRunning());
        // Not rendering: a command runs before perform returns.
        EXPECT_FALSE(graph.context->isRendering());
        bool ran = false;
        graph.context->perform([&](Context&) { ran = true; });
        EXPECT_TRUE(ran);
    }
}

TEST(VLAudioDevice, AFailedStartIsLogged) {
    // Captures error-level lines. VLLogFlush below writes out any queued lines before they are
    // read.
    VLLogCapture log(VLLogFlagError);
    VLAudioMemoryOutput::Options options;
    options.failures = {{VLAudioOutput::Step::Start, 7}};
    OutputFactory factory(options);
    SineGraph graph;
    VLAudioDevice device(graph.context);
    EXPECT_FALSE(device.start());
    VLLogFlush();
    EXPECT_THAT(
        log.lines(),
        Contains(StartsWith("app.velto.engine/VLAudioDevice error: Couldn't start the audio output: 7\n")));
}

TEST(VLAudioDevice, StartsOnceAndStopsOnlyWhenRunning) {
    OutputFactory factory;
    SineGraph graph;
    VLAudioDevice device(graph.context);
    // A stop before any start does nothing and makes no output.
    device.stop();
    EXPECT_FALSE(graph.context->isRendering());
    EXPECT_TRUE(factory.outputs.empty()) << "nothing is made before start";
    EXPECT_TRUE(device.start());
    // A second start while running succeeds without making another output, as the size check
    // shows.
    EXPECT_TRUE(device.start());
    ASSERT_EQ(factory.outputs.size(), 1u);
    EXPECT_TRUE(factory.outputs[0]->isStarted());
    // The output is opened with the context's two channels and its rate of 48000.
    EXPECT_EQ(factory.outputs[0]->openedChannels(), 2u);
    EXPECT_EQ(factory.outputs[0]->openedSampleRate(), 48000.0);
    EXPECT_TRUE(graph.context->isRendering());
    device.stop();
    EXPECT_FALSE(factory.outputs[0]->isStarted());
    EXPECT_FALSE(graph.context->isRendering());
    // Started again, the same output plays on.
    EXPECT_TRUE(device.start());
    EXPECT_EQ(factory.outputs.size(), 1u);
    EXPECT_TRUE(factory.outputs[0]->isStarted());
}

// An output with more channels than a device renders gets the first 32; one with none renders nothing.
TEST(VLAudioDevice, RendersIntoAtMost32Channels) {
    // With 40 channels presented, the first 32 of the context's 40 are filled and channels 32 to
    // 39 stay silent. With 0 presented, no channel is read, yet the context still advances by the
    // 256 frames pulled.
    for (const uint32_t presented : {40u, 0u}) {
        VLAudioMemoryOutput::Options options;
        options.presentedChannels = presented;
        OutputFactory factory(options);
        SineGraph graph(48000, 40);
        VLAudioDevice device(graph.context);
        ASSERT_TRUE(device.start());
        const std::vector<std::vector<float>> channels = factory.outputs[0]->pull(256);
        ASSERT_EQ(channels.size(), presented);
        for (uint32_t channel = 0; channel < presented; ++channel)
            EXPECT_EQ(VLAudioSignal::rms(channels[channel]) > 0.1, channel < 32) << channel;
        EXPECT_EQ(graph.context->currentFrame(), 256u);
    }
}

TEST(VLAudioDevice, NoRenderCallFollowsStop) {
    VLAudioMemoryOutput::Options options;
    // Rendering on the output's own thread, in 128-frame chunks, lets a render run alongside stop,
    // which is what the 1000 start-stop pairs probe.
    options.rendersOnOwnThread = true;
    options.chunkFrames = VLAudio::kRenderQuantumFrames;
    OutputFactory factory(options);
    SineGraph graph;
    VLAudioDevice device(graph.context);
    for (int pair = 0; pair < 1000; ++pair) {
        graph.sine->stopped = false;
        ASSERT_TRUE(device.start());
        // Every other pair runs long enough to render.
        if (pair % 2 == 0) {
            const uint64_t before = graph.sine->quanta.load();
            ASSERT_TRUE(VLWaitUntil([&] { return graph.sine->quanta.load() > before; }));
        }
        device.stop();
        // This is set after stop returns, so from here on any quantum counted would be a render
        // that happened after stop.
        graph.sine->stopped = true;
    }
    // This shows rendering did happen, so the zero below does not come from nothing having run.
    EXPECT_GT(graph.sine->quanta.load(), 0u);
    EXPECT_EQ(graph.sine->quantaWhileStopped.load(), 0u);
}

// A private PulseAudio server with a null sink at 32 kHz and a server default of 44.1 kHz.
class VLAudioDeviceServerTest : public testing::Test {
protected:
    void SetUp() override {
        // A server that couldn't start skips the test with its reason, rather than failing it.
        if (!_server.failure().empty())
            GTEST_SKIP() << _server.failure();
        _server.use();
    }

    VLPulseAudioTestServer _server;
};

TEST_F(VLAudioDeviceServerTest, TheDefaultRateIsTheSinks) {
    // This is the sink's 32 kHz, not the server default of 44.1 kHz.
    EXPECT_EQ(VLAudioDevice::defaultSampleRate(), 32000.0);
    // With the server pointed at a socket that doesn't exist, the default rate becomes 48000.
    // Start then fails as if there were no output unit, and the latency reads 0.
    setenv("PULSE_SERVER", "unix:/nonexistent/velto/native", 1);
    EXPECT_EQ(VLAudioDevice::defaultSampleRate(), 48000.0);
    SineGraph graph;
    VLAudioDevice device(graph.context);
    VLErrorRef error;
    EXPECT_FALSE(device.start(&error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->localizedDescription(), "No audio output unit (-10877)");
    EXPECT_EQ(device.outputLatency(), 0.0);
}

TEST_F(VLAudioDeviceServerTest, PlaysTheContextAtItsPace) {
    SineGraph graph(44100);
    VLAudioDevice device(graph.context);
    ASSERT_TRUE(device.start());
    // Waits for 0.2 s of context time (8820 frames) so playback is under way before recording
    // starts.
    ASSERT_TRUE(VLWaitUntil([&] { return graph.context->currentFrame() > 44100 / 5; }));
    const uint64_t before = graph.context->currentFrame();
    const auto began = std::chrono::steady_clock::now();
    const std::vector<float> recorded = _server.recordMonitor(1.0);
    const std::chrono::duration<double> recording = std::chrono::steady_clock::now() - began;
    const uint64_t after = graph.context->currentFrame();
    const double latency = device.outputLatency();
    device.stop();
    ASSERT_FALSE(recorded.empty());
    for (size_t channel = 0; channel < 2; ++channel) {
        const std::vector<float> samples = VLAudioSignal::channel(recorded, 2, channel);
        // recorded holds both channels interleaved, so a quarter of its size is half of one
        // channel's frames; only steady stretches count towards it, which leaves out dropouts.
        const std::vector<float> heard = VLAudioSignal::joined(VLAudioSignal::steadyStretches(samples));
        ASSERT_GT(heard.size(), recorded.size() / 4) << "half of the second was heard";
        EXPECT_NEAR(VLAudioSignal::rms(heard), 0.3536, 0.01) << channel;
        // Pitch is measured at the sink's 32 kHz, so a result of 1000 Hz means the 44.1 kHz stream
        // reached the sink with its pitch kept.
        EXPECT_NEAR(VLAudioSignal::tonePitch(samples, _server.sinkRate()), 1000, 10) << channel;
    }
    EXPECT_GT(latency, 0.0);
    EXPECT_LT(latency, 0.5);
    // The context's time went on with the recording (less what dropouts on a loaded machine held back), no
    // faster than the clock (setting up the recording takes a while of its own there), and stops with the
    // device.
    EXPECT_GT(double(after - before) / 44100, 0.5);
    EXPECT_LT(double(after - before) / 44100, recording.count() + 0.2);
    // Read after stop: a further 0.2 s of recording must leave the context's frame where it is.
    const uint64_t stoppedAt = graph.context->currentFrame();
    EXPECT_FALSE(_server.recordMonitor(0.2).empty());
    EXPECT_EQ(graph.context->currentFrame(), stoppedAt);
}

TEST_F(VLAudioDeviceServerTest, NoRenderCallFollowsStop) {
    SineGraph graph;
    VLAudioDevice device(graph.context);
    // Runs the in-memory test's start-stop loop against the real server, with 100 pairs instead of
    // 1000.
    for (int pair = 0; pair < 100; ++pair) {
        graph.sine->stopped = false;
        ASSERT_TRUE(device.start());
        if (pair % 2 == 0) {
            const uint64_t before = graph.sine->quanta.load();
            ASSERT_TRUE(VLWaitUntil([&] { return graph.sine->quanta.load() > before; }));
        }
        device.stop();
        graph.sine->stopped = true;
    }
    EXPECT_EQ(graph.sine->quantaWhileStopped.load(), 0u);
}
