#include "Platform/Audio/VLPulseAudioOutput.h"

#include "Tests/Support/VLAudioSignal.h"
#include "Tests/Support/VLPulseAudioTestServer.h"
#include "Tests/Support/VLTemporaryDirectory.h"
#include "Tests/Support/VLWaitUntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <numbers>

namespace {

constexpr double kRate = 48000;

// A 1000 Hz sine at gain 0.5 on every channel, counting what it rendered; it notes any call made while
// `stopped` is set.
struct Sine {
    std::atomic<uint64_t> frames{0};
    std::atomic<bool> stopped{false};
    std::atomic<uint64_t> callsWhileStopped{0};

    VLAudioOutput::RenderCallback callback() {
        return [this](float* const* channels, uint32_t channelCount, uint32_t count) {
            if (stopped.load())
                ++callsWhileStopped;
            const uint64_t first = frames.fetch_add(count);
            for (uint32_t frame = 0; frame < count; ++frame) {
                const auto value =
                    float(0.5 * std::sin(2 * std::numbers::pi * 1000 * double(first + frame) / kRate));
                for (uint32_t channel = 0; channel < channelCount; ++channel)
                    channels[channel][frame] = value;
            }
        };
    }
};

class VLPulseAudioOutputTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!_server.failure().empty())
            GTEST_SKIP() << _server.failure();
        _server.use();
    }

    VLPulseAudioTestServer _server;
};

} // namespace

TEST_F(VLPulseAudioOutputTest, DefaultRateIsTheSinksAndNothingWithoutAServer) {
    EXPECT_EQ(VLPulseAudioOutput().defaultSampleRate(), 32000.0);

    VLTemporaryDirectory directory;
    std::ofstream(directory / "not-a-socket") << "x";
    for (const std::string& path :
         {(directory / "missing").string(), (directory / "not-a-socket").string()}) {
        setenv("PULSE_SERVER", ("unix:" + path).c_str(), 1);
        VLPulseAudioOutput output;
        EXPECT_EQ(output.defaultSampleRate(), std::nullopt) << path;
        const auto failure = output.open(kRate, 2, [](float* const*, uint32_t, uint32_t) {});
        ASSERT_TRUE(failure) << path;
        EXPECT_EQ(failure->step, VLAudioOutput::Step::Connect);
        EXPECT_EQ(output.latency(), 0.0);
    }
}

// Played at 48 kHz and heard at the sink's 32 kHz: the server resamples, the level and pitch stay.
TEST_F(VLPulseAudioOutputTest, PlaysWhatItRendersAtTheServersRate) {
    Sine sine;
    VLPulseAudioOutput output;
    ASSERT_EQ(output.open(kRate, 2, sine.callback()), std::nullopt);
    EXPECT_EQ(sine.frames.load(), 0u) << "nothing renders before start";
    ASSERT_EQ(output.start(), std::nullopt);
    ASSERT_TRUE(VLWaitUntil([&] { return sine.frames.load() > uint64_t(kRate / 5); }));
    // On a loaded machine the renders come late and the server plays silence meanwhile, which says nothing
    // of the stream: the recording goes on, a second at a time, until a quarter of a second of steady tone
    // is heard on every channel.
    const size_t quarterSecond = _server.sinkRate() / 4;
    const auto heardOn = [](const std::vector<float>& recorded, size_t channel) {
        return VLAudioSignal::joined(
            VLAudioSignal::steadyStretches(VLAudioSignal::channel(recorded, 2, channel)));
    };
    std::vector<float> recorded;
    for (int second = 0; second < 10; ++second) {
        const std::vector<float> more = _server.recordMonitor(1.0);
        ASSERT_FALSE(more.empty());
        recorded.insert(recorded.end(), more.begin(), more.end());
        if (heardOn(recorded, 0).size() >= quarterSecond && heardOn(recorded, 1).size() >= quarterSecond)
            break;
    }
    const double latency = output.latency();
    output.stop();
    EXPECT_GT(latency, 0.0);
    EXPECT_LT(latency, 0.5);
    for (size_t channel = 0; channel < 2; ++channel) {
        const std::vector<float> samples = VLAudioSignal::channel(recorded, 2, channel);
        const std::vector<float> heard = heardOn(recorded, channel);
        ASSERT_GE(heard.size(), quarterSecond) << "no quarter of a second was heard in ten";
        EXPECT_NEAR(VLAudioSignal::rms(heard), 0.3536, 0.01) << channel;
        EXPECT_NEAR(VLAudioSignal::tonePitch(samples, _server.sinkRate()), 1000, 10) << channel;
    }
}

// The test's sink is a null sink that nothing plays on: it renders ahead in blocks of up to 2 s and would
// take the stream's audio only once its block has run out. Started, the stream has the sink at its own
// latency.
TEST_F(VLPulseAudioOutputTest, AnIdleNullSinkTakesTheStreamAtOnce) {
    Sine sine;
    VLPulseAudioOutput output;
    ASSERT_EQ(output.open(kRate, 2, sine.callback()), std::nullopt);
    ASSERT_EQ(output.start(), std::nullopt);
    const std::optional<double> sinkLatency = _server.sinkLatency();
    ASSERT_TRUE(sinkLatency);
    EXPECT_LT(*sinkLatency, 0.1);
    output.stop();
}

TEST_F(VLPulseAudioOutputTest, NoRenderCallFollowsStop) {
    Sine sine;
    VLPulseAudioOutput output;
    ASSERT_EQ(output.open(kRate, 2, sine.callback()), std::nullopt);
    for (int pair = 0; pair < 100; ++pair) {
        sine.stopped = false;
        ASSERT_EQ(output.start(), std::nullopt);
        const uint64_t before = sine.frames.load();
        // Every other pair runs long enough to render.
        if (pair % 2 == 0) {
            ASSERT_TRUE(VLWaitUntil([&] { return sine.frames.load() > before; }));
        }
        output.stop();
        sine.stopped = true;
    }
    // The stopped stream is still there: a little later nothing has rendered either.
    EXPECT_GT(output.latency(), 0.0);
    EXPECT_EQ(sine.callsWhileStopped.load(), 0u);
}

TEST_F(VLPulseAudioOutputTest, FailuresNameTheirStep) {
    // Above the server's highest rate.
    VLPulseAudioOutput tooFast;
    const auto failure = tooFast.open(400000, 2, [](float* const*, uint32_t, uint32_t) {});
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->step, VLAudioOutput::Step::Make);
    EXPECT_EQ(failure->status, 3);
    EXPECT_TRUE(tooFast.start());

    // The server goes away while playing: the stream fails, later calls fail and stop still returns.
    Sine sine;
    VLPulseAudioOutput output;
    ASSERT_EQ(output.open(kRate, 2, sine.callback()), std::nullopt);
    ASSERT_EQ(output.start(), std::nullopt);
    ASSERT_TRUE(VLWaitUntil([&] { return sine.frames.load() > 0; }));
    _server.stop();
    output.stop();
    const auto restart = output.start();
    ASSERT_TRUE(restart);
    EXPECT_EQ(restart->step, VLAudioOutput::Step::Start);
    EXPECT_EQ(output.latency(), 0.0);
    output.stop();
}
