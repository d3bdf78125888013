#include "Platform/Media/VLMediaItem.h"

#include "Platform/Media/VLMediaError.h"
#include "Platform/Media/VLMediaFileByteSource.h"
#include "Platform/Media/VLMediaMemoryByteSource.h"
#include "Tests/Support/VLAudioSignal.h"
#include "Tests/Support/VLMediaPlayback.h"
#include "Tests/Support/VLTestThreads.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>

namespace {

const std::string kFixtures = VELTO_MEDIA_FIXTURES;

// The process's decode threads, by the name the OS keeps of "app.velto.media.decode".
size_t decodeThreads() {
    return VLTestThreadsNamed("app.velto.media");
}

} // namespace

// Each format of a 1 s 440 Hz tone: ready with its duration, and the tone comes out at 48 kHz.
TEST(VLMediaItem, PlaysEachFormat) {
    for (const char* name : {"tone.wav", "tone.mp3", "tone.m4a", "tone.ogg", "tone.opus", "tone.flac"}) {
        SCOPED_TRACE(name);
        VLMediaPlayback playback;
        ASSERT_EQ(playback.loadFile(kFixtures + "/" + name), VLMediaItem::Status::ReadyToPlay)
            << playback.item().error()->localizedDescription();
        EXPECT_NEAR(playback.item().duration(), 1.0, 0.05);
        playback.player()->play();
        const std::vector<float> output = playback.pullToEnd(96000);
        EXPECT_NEAR(double(output.size() / 2), 48000, 2400);
        // The middle half second of the left channel.
        const std::vector<float> left = VLAudioSignal::channel(output, 2, 0);
        ASSERT_GT(left.size(), 36000u);
        const std::span<const float> middle(left.data() + 12000, 24000);
        EXPECT_NEAR(double(VLAudioSignal::zeroCrossings(middle)) * 2, 880, 10);
        EXPECT_NEAR(VLAudioSignal::rms(middle), 0.125 / std::sqrt(2), 0.01) << "the tone's level";
        EXPECT_EQ(VLAudioSignal::channel(output, 2, 1), left) << "one channel plays on both sides";
    }
}

// Files that are no medium, or that the engine must refuse, fail with a description, and their decode
// threads end.
TEST(VLMediaItem, BadFilesFail) {
    for (const char* name : {"noise.bin", "adtsnoise.aac", "empty.mp3", "text.mp3", "cut.m4a",
                             "nodecoder.wav", "channels65.wav", "rate800k.wav", "playlist.m3u8"}) {
        SCOPED_TRACE(name);
        VLMediaPlayback playback;
        ASSERT_EQ(playback.loadFile(kFixtures + "/" + name), VLMediaItem::Status::Failed);
        ASSERT_TRUE(playback.item().error());
        EXPECT_EQ(playback.item().error()->domain(), VLMediaErrorDomain);
        EXPECT_FALSE(playback.item().error()->localizedDescription().empty());
        EXPECT_TRUE(playback.runUntil([&] { return playback.item().decodeThreadId() == 0; }));
        playback.player()->play();
        EXPECT_EQ(playback.player()->timeControlStatus(), VLMediaPlayer::TimeControlStatus::Paused);
        playback.player()->replaceCurrentItem(nullptr);
        EXPECT_EQ(decodeThreads(), 0u);
    }
}

TEST(VLMediaItem, LimitsAreNamed) {
    struct Case {
        const char* name;
        int64_t code;
    } cases[] = {
        {"channels65.wav", VLMediaError::TooManyChannels},
        {"rate800k.wav", VLMediaError::BadSampleRate},
        {"nodecoder.wav", VLMediaError::NoAudio},
        // Taken for AAC by the probe, but nothing decodes.
        {"adtsnoise.aac", VLMediaError::NoAudio},
    };
    for (const Case& entry : cases) {
        VLMediaPlayback playback;
        playback.loadFile(kFixtures + "/" + entry.name);
        ASSERT_TRUE(playback.item().error()) << entry.name;
        EXPECT_EQ(playback.item().error()->code(), entry.code)
            << entry.name << ": " << playback.item().error()->localizedDescription();
    }
}

// Packets damaged after the metadata are skipped: the rest plays to the end.
TEST(VLMediaItem, DamagedPacketsAreSkipped) {
    std::ifstream file(kFixtures + "/tone.mp3", std::ios::binary);
    VLData bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 3000u);
    for (size_t at = 2000; at < 2400; ++at)
        bytes[at] = uint8_t(at * 37);
    VLMediaPlayback playback;
    ASSERT_EQ(playback.load(std::make_shared<VLMediaMemoryByteSource>(bytes)),
              VLMediaItem::Status::ReadyToPlay);
    playback.player()->play();
    const std::vector<float> output = playback.pullToEnd(96000);
    EXPECT_TRUE(playback.hasPlayedToEnd());
    EXPECT_TRUE(playback.failures().empty());
    EXPECT_GT(output.size() / 2, 36000u);
}

TEST(VLMediaItem, AMissingFileCantBeMade) {
    VLErrorRef error;
    EXPECT_FALSE(VLMediaFileByteSource::create(kFixtures + "/missing.wav", &error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain(), VLPOSIXErrorDomain);
    EXPECT_FALSE(VLMediaFileByteSource::create(kFixtures, &error));
}

// A local item is loaded whole and keeps up from ready on.
TEST(VLMediaItem, LocalItemsAreLoadedWhole) {
    VLMediaPlayback playback;
    ASSERT_EQ(playback.loadFile(kFixtures + "/tone.flac"), VLMediaItem::Status::ReadyToPlay);
    EXPECT_EQ(decodeThreads(), 1u);
    EXPECT_TRUE(playback.item().isPlaybackLikelyToKeepUp());
    EXPECT_TRUE(playback.item().isPlaybackBufferFull());
    const auto ranges = playback.item().loadedTimeRanges();
    ASSERT_EQ(ranges.size(), 1u);
    EXPECT_EQ(ranges[0].start, 0);
    EXPECT_EQ(ranges[0].duration, playback.item().duration());
}

// Resamplers are kept from one item for the next of the same format and set up again at each seek: what
// comes out never carries what an earlier item or position left in them.
TEST(VLMediaItem, ResampledOutputDoesntDependOnWhatPlayedBefore) {
    const auto play = [](double from, size_t frames) {
        VLMediaPlayback playback;
        EXPECT_EQ(playback.loadFile(kFixtures + "/tone.mp3"), VLMediaItem::Status::ReadyToPlay);
        bool sought = from == 0;
        if (!sought)
            playback.player()->seek(from, [&](bool finished) { sought = finished; });
        EXPECT_TRUE(playback.runUntil([&] { return sought; }));
        playback.player()->play();
        std::vector<float> pulled = playback.pull(frames);
        // The same item from the start again, through the resampler that played the rest.
        sought = false;
        playback.player()->seek(0, [&](bool finished) { sought = finished; });
        EXPECT_TRUE(playback.runUntil([&] { return sought; }));
        const std::vector<float> again = playback.pull(frames);
        return std::pair{pulled, again};
    };
    const auto [start, startAgain] = play(0, 4800);
    const auto [middle, startAfterMiddle] = play(0.5, 4800);
    ASSERT_EQ(start.size(), 9600u);
    EXPECT_NE(middle, start);
    EXPECT_EQ(startAfterMiddle, startAgain);
    EXPECT_EQ(play(0.5, 4800).first, middle);
    EXPECT_EQ(play(0, 4800).first, start);
}

// A seek lands on the sample that playing from the start reaches at that time, in each format: what the
// encoder put before the sound (its delay, its priming) is left out after a seek as at the start, and the
// decoder has what came before the time to decode it whole.
TEST(VLMediaItem, SeeksLandWherePlayingFromTheStartWould) {
    for (const char* name : {"tone.wav", "tone.mp3", "tone.m4a", "tone.ogg", "tone.opus", "tone.flac"}) {
        for (const double time : {0.0, 0.5}) {
            SCOPED_TRACE(testing::Message() << name << " at " << time);
            VLMediaPlayback playback;
            ASSERT_EQ(playback.loadFile(kFixtures + "/" + name), VLMediaItem::Status::ReadyToPlay);
            playback.player()->play();
            const size_t before = size_t(time * VLMediaItem::kOutputSampleRate);
            const std::vector<float> played = VLAudioSignal::channel(playback.pull(before + 4800), 2, 0);
            bool finished = false;
            playback.player()->seek(time, [&](bool done) { finished = done; });
            ASSERT_TRUE(playback.runUntil([&] { return finished; }));
            const std::vector<float> sought = VLAudioSignal::channel(playback.pull(4800), 2, 0);
            ASSERT_EQ(sought.size(), 4800u);
            // The resampler starts afresh at the time: its first few frames differ a little.
            float difference = 0;
            for (size_t frame = 64; frame < 4800; ++frame)
                difference = std::max(difference, std::abs(sought[frame] - played[before + frame]));
            EXPECT_LT(difference, 1e-3);
        }
    }
}
