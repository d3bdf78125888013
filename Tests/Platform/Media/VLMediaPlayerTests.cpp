#include "Platform/Media/VLMediaPlayer.h"

#include "Platform/Foundation/VLManualDelayScheduler.h"
#include "Platform/Media/VLMediaFileByteSource.h"
#include "Platform/Media/VLMediaMemoryByteSource.h"
#include "Tests/Support/VLAudioSignal.h"
#include "Tests/Support/VLMediaPlayback.h"
#include "Tests/Support/VLPulseAudioTestServer.h"
#include "Tests/Support/VLTestWave.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace {

constexpr int kRate = VLTestWave::kRate;

VLData wave(double seconds) {
    return VLTestWave::bytes(seconds);
}

std::vector<float> expected(size_t first, size_t count) {
    return VLTestWave::played(first, count);
}

class VLMediaPlayerTest : public ::testing::Test {
protected:
    VLMediaItem::Status loadWave(double seconds) {
        return _playback.load(std::make_shared<VLMediaMemoryByteSource>(wave(seconds)));
    }
    VLMediaPlayer& player() { return *_playback.player(); }
    std::vector<float> left(size_t frames) { return VLAudioSignal::channel(_playback.pull(frames), 2, 0); }

    VLMediaPlayback _playback;
};

} // namespace

TEST_F(VLMediaPlayerTest, SeeksAreExact) {
    ASSERT_EQ(loadWave(4), VLMediaItem::Status::ReadyToPlay);
    EXPECT_EQ(_playback.item().duration(), 4.0);
    player().play();
    EXPECT_EQ(left(4800), expected(0, 4800));
    EXPECT_DOUBLE_EQ(player().currentTime(), 0.1);

    std::vector<std::string> completions;
    player().seek(2.5,
                  [&](bool finished) { completions.push_back(finished ? "first finished" : "first cut"); });
    EXPECT_EQ(player().currentTime(), 2.5) << "the target at once";
    player().seek(1.25,
                  [&](bool finished) { completions.push_back(finished ? "second finished" : "second cut"); });
    ASSERT_TRUE(_playback.runUntil([&] { return completions.size() == 2; }));
    EXPECT_EQ(completions, (std::vector<std::string>{"first cut", "second finished"}));
    EXPECT_EQ(left(4800), expected(60000, 4800));

    bool finished = false;
    player().seek(2.5, [&](bool done) { finished = done; });
    ASSERT_TRUE(_playback.runUntil([&] { return finished; }));
    EXPECT_EQ(left(9600), expected(120000, 9600));
    EXPECT_DOUBLE_EQ(player().currentTime(), 2.7);

    // Times that are not finite are clamped: the end, then the start.
    finished = false;
    player().seek(INFINITY, [&](bool done) { finished = done; });
    ASSERT_TRUE(_playback.runUntil([&] { return finished; }));
    EXPECT_EQ(player().currentTime(), 4.0);
    player().seek(-INFINITY, nullptr);
    player().seek(NAN, [&](bool done) { finished = !done; });
    ASSERT_TRUE(_playback.runUntil([&] { return !finished; }));
    EXPECT_EQ(left(2400), expected(0, 2400));
}

TEST_F(VLMediaPlayerTest, TheEndPausesAndASeekToZeroGoesOnSeamlessly) {
    ASSERT_EQ(loadWave(1), VLMediaItem::Status::ReadyToPlay);
    player().play();
    const std::vector<float> first = VLAudioSignal::channel(_playback.pullToEnd(96000), 2, 0);
    EXPECT_EQ(first.size(), 48000u);
    EXPECT_EQ(first, expected(0, 48000));
    EXPECT_TRUE(_playback.hasPlayedToEnd());
    EXPECT_EQ(player().rate(), 0);
    EXPECT_EQ(player().timeControlStatus(), VLMediaPlayer::TimeControlStatus::Paused);
    EXPECT_DOUBLE_EQ(player().currentTime(), 1.0);

    bool finished = false;
    player().seek(0, [&](bool done) { finished = done; });
    ASSERT_TRUE(_playback.runUntil([&] { return finished; }));
    player().play();
    EXPECT_EQ(left(9600), expected(0, 9600));
}

TEST_F(VLMediaPlayerTest, RatesChangeTheLengthOfTheOutput) {
    struct Case {
        double rate;
        double seconds; // of output for 4 s of medium
    } cases[] = {{2, 2}, {100, 0.25}, {0.5, 8}};
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.rate);
        ASSERT_EQ(loadWave(4), VLMediaItem::Status::ReadyToPlay);
        player().setRate(entry.rate);
        const std::vector<float> output = _playback.pullToEnd(kRate * 10);
        // The tempo filter keeps back a little of the end.
        EXPECT_NEAR(double(output.size() / 2) / kRate, entry.seconds, entry.seconds * 0.02 + 0.02);
        EXPECT_DOUBLE_EQ(player().currentTime(), 4.0);
    }
}

TEST_F(VLMediaPlayerTest, RatesThatArentAboveZeroHoldPlayback) {
    ASSERT_EQ(loadWave(1), VLMediaItem::Status::ReadyToPlay);
    for (const double rate : {0.0, -1.0, double(NAN), double(INFINITY)}) {
        player().setRate(rate);
        EXPECT_EQ(player().timeControlStatus(), VLMediaPlayer::TimeControlStatus::Paused) << rate;
    }
    player().setRate(1);
    EXPECT_EQ(player().timeControlStatus(), VLMediaPlayer::TimeControlStatus::Playing);
    player().replaceCurrentItem(nullptr);
    EXPECT_EQ(player().timeControlStatus(), VLMediaPlayer::TimeControlStatus::WaitingToPlayAtSpecifiedRate);
    EXPECT_EQ(player().reasonForWaitingToPlay(), VLMediaPlayer::WaitingReason::NoItemToPlay);
}

TEST_F(VLMediaPlayerTest, VolumeIsClampedAndMuteSilences) {
    struct Case {
        float volume;
        bool muted;
        float gain;
    } cases[] = {{2, false, 1}, {0.25f, false, 0.25f}, {NAN, false, 0}, {-1, false, 0}, {1, true, 0}};
    ASSERT_EQ(loadWave(4), VLMediaItem::Status::ReadyToPlay);
    player().play();
    size_t position = 0;
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.volume);
        player().setVolume(entry.volume);
        player().setMuted(entry.muted);
        // The first render call ramps to the new gain.
        left(128);
        std::vector<float> wanted = expected(position + 128, 2400);
        for (float& sample : wanted)
            sample *= entry.gain;
        EXPECT_EQ(left(2400), wanted);
        position += 128 + 2400;
    }
}

// What is set before the output starts, or while it is paused, holds from the first sample it plays: no
// fade from the gain it had before.
TEST_F(VLMediaPlayerTest, GainSetBeforeTheOutputStartsHoldsFromItsFirstSample) {
    struct Case {
        float volume;
        bool muted;
        float gain;
    } cases[] = {{1, true, 0}, {0.25f, false, 0.25f}, {0, false, 0}};
    const auto scaled = [](std::vector<float> samples, float gain) {
        for (float& sample : samples)
            sample *= gain;
        return samples;
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(testing::Message() << entry.volume << (entry.muted ? " muted" : ""));
        ASSERT_EQ(loadWave(4), VLMediaItem::Status::ReadyToPlay);
        player().setVolume(entry.volume);
        player().setMuted(entry.muted);
        player().play();
        EXPECT_EQ(left(2400), scaled(expected(0, 2400), entry.gain)) << "from the start";

        // Back to full volume (one render call ramps there), paused, set again and played on.
        player().setVolume(1);
        player().setMuted(false);
        left(128);
        EXPECT_EQ(left(128), expected(2528, 128));
        player().pause();
        ASSERT_TRUE(_playback.runUntil([&] { return !_playback.outputs().back()->isStarted(); }));
        player().setVolume(entry.volume);
        player().setMuted(entry.muted);
        player().play();
        EXPECT_EQ(left(2400), scaled(expected(2656, 2400), entry.gain)) << "after the pause";
    }
}

TEST_F(VLMediaPlayerTest, TimeObserversTickOnlyWhilePlaying) {
    ASSERT_EQ(loadWave(4), VLMediaItem::Status::ReadyToPlay);
    std::vector<double> ticks;
    player().addPeriodicTimeObserver(0.1, [&](double time) { ticks.push_back(time); });
    _playback.scheduler()->advance(10);
    EXPECT_TRUE(ticks.empty()) << "nothing while paused";
    EXPECT_EQ(_playback.scheduler()->pendingCount(), 0u);

    player().play();
    EXPECT_EQ(ticks.size(), 1u) << "once at play";
    _playback.scheduler()->advance(1);
    EXPECT_EQ(ticks.size(), 11u);
    player().pause();
    EXPECT_EQ(ticks.size(), 12u) << "once at pause";
    _playback.scheduler()->advance(10);
    EXPECT_EQ(ticks.size(), 12u);
}

// Played as it loads, the output starts once a tenth of a second is decoded, and the rest of the queue
// follows its first block: a start doesn't wait for the whole queue.
TEST_F(VLMediaPlayerTest, TheOutputStartsBeforeTheQueueIsFull) {
    player().play();
    // A file: nothing but the output's first block wakes its decode thread. The item has the rate before
    // its thread starts, so that it plays as it loads however late the thread runs.
    const auto item = VLMediaItem::create(
        VLMediaFileByteSource::create(std::string(VELTO_MEDIA_FIXTURES) + "/tone.mp3"), false);
    player().replaceCurrentItem(item);
    item->startLoading();
    ASSERT_TRUE(_playback.runUntil([&] { return item->status() != VLMediaItem::Status::Unknown; }));
    ASSERT_EQ(item->status(), VLMediaItem::Status::ReadyToPlay);
    ASSERT_TRUE(_playback.runUntil([&] {
        const auto outputs = _playback.outputs();
        return !outputs.empty() && outputs.back()->isStarted();
    }));
    const auto capacity = size_t(VLMediaItem::kDecodedAhead * VLMediaItem::kOutputSampleRate);
    EXPECT_LT(_playback.item().queuedFrames(), capacity / 2);
    EXPECT_EQ(left(128).size(), 128u);
    EXPECT_TRUE(_playback.runUntil([&] { return _playback.item().queuedFrames() == capacity; }));
}

// Without a server the null output takes the samples at the pace of the process's clock.
TEST(VLMediaPlayerOutput, TheNullOutputKeepsTime) {
    setenv("PULSE_SERVER", "unix:/nonexistent/velto/native", 1);
    VLMediaPlayback playback(false);
    ASSERT_EQ(playback.load(std::make_shared<VLMediaMemoryByteSource>(wave(4))),
              VLMediaItem::Status::ReadyToPlay);
    playback.player()->play();
    // The output opens on the decode thread; then its first delay waits on the manual clock.
    ASSERT_TRUE(playback.runUntil([&] { return playback.scheduler()->pendingCount() > 0; }));
    for (int step = 0; step < 20; ++step) {
        playback.runUntil([&] { return playback.item().queuedFrames() >= 2400; });
        playback.scheduler()->advance(0.05);
    }
    EXPECT_NEAR(playback.player()->currentTime(), 1.0, 0.001);
    unsetenv("PULSE_SERVER");
}

// Played through a private PulseAudio server and heard at its sink's monitor.
TEST(VLMediaPlayerOutput, PlaysThroughTheServer) {
    VLPulseAudioTestServer server;
    if (!server.failure().empty())
        GTEST_SKIP() << server.failure();
    server.use();
    VLMediaPlayback playback(false);
    ASSERT_EQ(playback.load(std::make_shared<VLMediaMemoryByteSource>(wave(4))),
              VLMediaItem::Status::ReadyToPlay);
    playback.player()->play();
    ASSERT_TRUE(playback.runUntil([&] { return playback.player()->currentTime() > 0.2; }));
    const std::vector<float> heard = server.recordMonitor(0.5);
    ASSERT_FALSE(heard.empty());
    const std::vector<float> left = VLAudioSignal::channel(heard, 2, 0);
    const double candidates[] = {220, 330, 440, 660, 880};
    EXPECT_EQ(VLAudioSignal::strongestOf(left, server.sinkRate(), candidates), 440);
    // On a loaded machine the renders come late and the server plays silence meanwhile: the level is that
    // of what was heard.
    const std::vector<float> steady = VLAudioSignal::joined(VLAudioSignal::steadyStretches(left));
    ASSERT_FALSE(steady.empty()) << "nothing steady was heard";
    EXPECT_GT(VLAudioSignal::rms(steady), 0.1);
}
