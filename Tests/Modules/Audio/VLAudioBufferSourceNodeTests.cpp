/*
 * Tests buffer source playback: rate, detune, loop bounds, offset, duration, stop, buffer
 * replacement and multiple channels. play() builds a one-channel context and applies a Settings.
 * It then starts and stops the source, renders quanta, and returns channel 0 with whether the
 * source has finished. The expected values follow from the ramp, where buffer frame f holds f /
 * 1000. At rate 1 each output frame advances 44100 / 48000 = 0.91875 buffer frames, so output
 * frame n reads n × 0.00091875 while inside the buffer.
 */
#include "Modules/Audio/Graph/VLAudioContext.h"
#include "Modules/Audio/Graph/VLAudioDestinationNode.h"
#include "Modules/Audio/Nodes/VLAudioBufferSourceNode.h"
#include "Tests/Modules/Audio/VLAudioTestGraph.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

using VLAudio::BufferSourceNode;
using VLAudio::Context;
using VLAudio::PropertyValue;
using VLAudio::ScheduledSourceNode;

namespace {

// The buffer rate differs from the context's, so positions fall between frames and are read by
// linear interpolation. For example, frame 10 is position 9.1875, which reads 0.0091875.
constexpr float kBufferRate = 44100;

// 441 frames of i / 1000 at 44100 Hz: 10 ms, played at a step of 0.91875 in a 48000 Hz context.
std::shared_ptr<VLAudio::BufferData> rampBuffer(float scale = 0.001f) {
    std::vector<float> samples(441);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = float(i) * scale;
    return VLAudioMakeBuffer(kBufferRate, {samples});
}

// The rendered channel, and whether the source reached ScheduledSourceNode::Finished during the
// render.
struct Playback {
    std::vector<float> samples;
    bool finished;
};

// The defaults play the buffer once from its start. A duration of -1 sets no limit, and a stop at
// infinity never stops the source.
struct Settings {
    float rate = 1, detune = 0;
    std::optional<double> loop{}; // the "loop" property, with the bounds below; none: never set
    double loopStart = 0, loopEnd = 0, offset = 0, duration = -1;
    bool buffer = true;
    double stop = kInfinity;
};

Playback play(const Settings& setup, size_t quanta) {
    Context context(kTestRate, 1, 0);
    auto source = VLAudioAddNode<BufferSourceNode>(context);
    if (setup.buffer)
        source->setProperty("buffer", VLAudioBufferProperty(rampBuffer()));
    // The bounds reach the node only with the flag, so an unset loop leaves every loop property
    // untouched.
    if (setup.loop) {
        source->setProperty("loop", VLAudioNumberProperty(*setup.loop));
        source->setProperty("loopStart", VLAudioNumberProperty(setup.loopStart));
        source->setProperty("loopEnd", VLAudioNumberProperty(setup.loopEnd));
    }
    source->playbackRate().setValue(setup.rate, 0);
    source->detune().setValue(setup.detune, 0);
    source->connect(0, context.destination(), 0);
    source->start(0, setup.offset, setup.duration);
    source->stop(setup.stop);
    // Channel 0 of `quanta` × 128 frames.
    std::vector<float> samples = VLAudioRenderQuanta(context, 1, quanta)[0];
    return {std::move(samples), source->state() == ScheduledSourceNode::Finished};
}

} // namespace

TEST(VLAudioBufferSourceNode, PlaysLoopsAndEndsByItsSettings) {
    // `expected` holds samples checked at chosen frames; `finished` is the state after 8 quanta
    // (1024 frames).
    struct Case {
        const char* label;
        Settings setup;
        std::vector<std::pair<size_t, float>> expected; // frame, sample
        bool finished;
    };
    // Plain: 441 / 0.91875 = 480 frames, so frame 479 reads position 440.08 and frame 481 is
    // silent. Loop 0/0 loops the whole buffer: frame 480 wraps to position 0, and frame 1000 reads
    // 918.75 − 2 × 441 = 36.75. A start after the end, a NaN start and a NaN flag all behave like
    // the whole-buffer loop. The 2-4 ms loop spans positions 88.2 to 176.4. Frame 191 reads
    // 175.48, and frame 200 reads 183.75 − 88.2 = 95.55.
    const Case cases[] = {
        {"plain", {}, {{10, 0.0091875f}, {479, 0.44f}, {481, 0}}, true},
        {"loop 0/0", {.loop = 1}, {{480, 0}, {481, 0.00091875f}, {1000, 0.03675f}}, false},
        {"loop start after end",
         {.loop = 1, .loopStart = 0.004, .loopEnd = 0.002},
         {{481, 0.00091875f}},
         false},
        {"loop NaN start", {.loop = 1, .loopStart = kNaN, .loopEnd = 0.002}, {{481, 0.00091875f}}, false},
        {"loop NaN flag", {.loop = kNaN}, {{481, 0.00091875f}}, false},
        {"loop 2-4 ms",
         {.loop = 1, .loopStart = 0.002, .loopEnd = 0.004},
         {{191, 0.1754812f}, {200, 0.09555f}},
         false},
        {"rate -1 looped", {.rate = -1, .loop = 1}, {{0, 0}, {1, 0.40425f}}, false},
        {"rate -1", {.rate = -1}, {{0, 0}, {1, 0}}, true},
        {"rate 2 for 5 ms", {.rate = 2, .duration = 0.005}, {{119, 0.2186625f}, {120, 0}}, true},
        {"detune 1200", {.detune = 1200}, {{10, 0.018375f}, {239, 0.4391625f}, {241, 0}}, true},
        {"rate 0 holds a sample", {.rate = 0, .offset = 0.001}, {{0, 0.0441f}, {500, 0.0441f}}, false},
        {"offset past the end", {.offset = 0.02}, {{0, 0}}, true},
        {"offset within", {.offset = 0.005}, {{0, 0.2205f}, {10, 0.2296875f}}, true},
        {"no buffer, stopped at 10 ms", {.buffer = false, .stop = 0.01}, {{0, 0}, {479, 0}}, true},
    };
    // Rate -1 with a loop reads position 440.08 at frame 1, between 0.44 and the wrapped frame 0:
    // 0.44 × 0.91875 = 0.40425. Without a loop it runs off the start and finishes. Rate 2 for 5 ms
    // covers 220.5 buffer frames in 220.5 / 1.8375 = 120 output frames. Detune 1200 doubles the
    // step. Offset 0.001 is position 44.1, held by rate 0. Offset 0.005 is position 220.5.
    for (const Case& c : cases) {
        const Playback playback = play(c.setup, 8);
        for (const auto& [frame, sample] : c.expected)
            EXPECT_NEAR(playback.samples[frame], sample, 2e-6f) << c.label << " frame " << frame;
        EXPECT_EQ(playback.finished, c.finished) << c.label;
    }

    // The 2-4 ms loop stays between its bounds once inside.
    const Playback looped = play({.loop = 1, .loopStart = 0.002, .loopEnd = 0.004}, 8);
    // The loop spans positions 88.2 to 176.4, which hold 0.0882 to 0.1764. Position 88.2 is
    // reached at frame 96, so checking from frame 100 is inside.
    for (size_t frame = 100; frame < looped.samples.size(); ++frame)
        ASSERT_TRUE(looped.samples[frame] >= 0.088f && looped.samples[frame] <= 0.1764f) << frame;
}

// Rates and detunes so large that the step overflows or is NaN end the source instead of indexing anywhere.
TEST(VLAudioBufferSourceNode, EndsOnStepsThatAreNotFinite) {
    const float huge = VLAudio::kMaxFloat;
    for (const auto& [rate, detune, loop] :
         {std::tuple{huge, 0.0f, 1.0}, std::tuple{-huge, 0.0f, 1.0}, std::tuple{huge, 0.0f, 0.0},
          std::tuple{1.0f, huge, 1.0}, std::tuple{-1.0f, huge, 1.0}, std::tuple{0.0f, huge, 1.0},
          std::tuple{1.0f, -huge, 1.0}}) {
        const Playback playback = play({.rate = rate, .detune = detune, .loop = loop}, 4);
        for (float sample : playback.samples) {
            ASSERT_TRUE(std::isfinite(sample)) << rate << " " << detune;
        }
        // The step is computed in double, where only an infinite or NaN product requires the
        // source to end. Detune huge gives exp2 = infinity, so rate 0 yields NaN and rate ±1
        // yields infinity. Rate ±huge with detune 0 stays finite, as does detune −huge, whose exp2
        // is 0.
        if (!std::isfinite(double(rate) * std::exp2(double(detune) / 1200))) {
            EXPECT_TRUE(playback.finished) << rate << " " << detune;
        }
    }
}

TEST(VLAudioBufferSourceNode, KeepsItsPositionWhenTheBufferIsReplaced) {
    Context context(kTestRate, 1, 0);
    auto source = VLAudioAddNode<BufferSourceNode>(context);
    source->setProperty("buffer", VLAudioBufferProperty(rampBuffer()));
    source->connect(0, context.destination(), 0);
    source->start(0, 0, -1);
    VLAudioRenderQuanta(context, 1, 1);
    source->setProperty("buffer", VLAudioBufferProperty(rampBuffer(0.01f))); // ten times louder
    const std::vector<float> next = VLAudioRenderQuanta(context, 1, 1)[0];
    EXPECT_NEAR(next[0], 1.176f, 1e-5f); // position 128 × 0.91875 = 117.6
    // An empty value removes the buffer. The source falls silent but keeps playing.
    source->setProperty("buffer", PropertyValue{});
    EXPECT_EQ(VLAudioRenderQuanta(context, 1, 1)[0][0], 0.0f);
    EXPECT_EQ(source->state(), ScheduledSourceNode::Playing);

    // A stereo buffer plays both channels.
    Context stereo(kTestRate, 2, 0);
    // At the context's own rate the step is 1, so frame 1 reads the second sample exactly and
    // frame 2 lies past the two-frame buffer.
    auto both = VLAudioAddNode<BufferSourceNode>(stereo);
    both->setProperty("buffer",
                      VLAudioBufferProperty(VLAudioMakeBuffer(kTestRate, {{0.25f, 0.5f}, {-0.25f, -0.5f}})));
    both->connect(0, stereo.destination(), 0);
    both->start(0, 0, -1);
    const auto channels = VLAudioRenderQuanta(stereo, 2, 1);
    EXPECT_EQ(channels[0][1], 0.5f);
    EXPECT_EQ(channels[1][1], -0.5f);
    EXPECT_EQ(channels[0][2], 0.0f);
}
