/*
 * Plays a generated four-second WAV from a local HTTP test server through the remote media path,
 * and checks the decoded samples, the failures and the byte source's memory bound. The fixture's
 * load turns a server path into a media URL guarded by a check, puts a player item for it into the
 * shared playback, and runs until the item's status leaves Unknown. left pulls frames and keeps
 * channel 0 of the two. Each test routes a fixed or a per-request computed answer on the server
 * first, then loads and pulls. The last test skips the player: it reads a VLRemoteMediaByteSource
 * directly and waits on its readable handler whenever a read answers Later.
 */
#include "Core/Runtime/VLRemoteMediaByteSource.h"
#include "Core/Runtime/VLRemoteResource.h"

#include "Platform/Media/VLMediaItem.h"
#include "Platform/Network/VLURLError.h"
#include "Tests/Support/VLAudioSignal.h"
#include "Tests/Support/VLHTTPTestServer.h"
#include "Tests/Support/VLMediaPlayback.h"
#include "Tests/Support/VLTestWave.h"
#include "Tests/Support/VLWaitUntil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace {

using MediaServer = VLHTTPTestServer;

VLRemoteCheck allowingEverything() {
    // A check that returns no message lets the URL through; the refusing check further down shows
    // that a returned string refuses, and the string reaches the item's error.
    return VLRemoteCheck([](const VLURL&) { return std::optional<std::string>(); });
}

class VLRemoteMediaItemTest : public testing::Test {
protected:
    // The 4 s test wave at the path.
    MediaServer::Response wave() const {
        // The whole file for four seconds of the test wave, served with honoursRange set so ranged
        // requests get the range asked; tests that clear the flag get whole answers instead.
        const VLData bytes = VLTestWave::bytes(4);
        MediaServer::Response response;
        response.body.assign(bytes.begin(), bytes.end());
        response.headers = {{"Content-Type", "audio/wav"}};
        response.honoursRange = true;
        return response;
    }
    VLMediaItem::Status load(const std::string& path, VLRemoteCheck check = allowingEverything()) {
        const VLURL mediaURL = VLRemoteResource::mediaURLForURL(VLURL(server.url(path)), std::move(check));
        // Each load replaces the current item of the same player, so the two passes of a looping
        // test share one player.
        playback.player()->replaceCurrentItem(VLRemoteResource::playerItemWithMediaURL(mediaURL));
        playback.runUntil([&] { return playback.item().status() != VLMediaItem::Status::Unknown; });
        return playback.item().status();
    }
    std::vector<float> left(size_t frames) { return VLAudioSignal::channel(playback.pull(frames), 2, 0); }

    MediaServer server;
    VLMediaPlayback playback;
};

} // namespace

TEST_F(VLRemoteMediaItemTest, PlaysByRangesAndByWholeAnswers) {
    // One pass with ranges honoured and one with whole answers, on the same fixture and server.
    for (const bool ranges : {true, false}) {
        SCOPED_TRACE(ranges);
        MediaServer::Response response = wave();
        response.honoursRange = ranges;
        server.route("/tone.wav", response);
        ASSERT_EQ(load("/tone.wav"), VLMediaItem::Status::ReadyToPlay);
        EXPECT_EQ(playback.item().duration(), 4.0);
        playback.player()->play();
        // seek(3) below lands on frame 144000, so the wave runs at 48 000 frames a second and 9600
        // frames are its first 0.2 s.
        EXPECT_EQ(left(9600), VLTestWave::played(0, 9600));
        bool finished = false;
        // The callback gets whether the seek finished; runUntil pumps the playback until it has.
        playback.player()->seek(3, [&](bool done) { finished = done; });
        ASSERT_TRUE(playback.runUntil([&] { return finished; }));
        EXPECT_EQ(left(9600), VLTestWave::played(144000, 9600));
        // Even when the server ignores Range, each request the item made still asked for one.
        for (const MediaServer::Request& request : server.requests())
            EXPECT_TRUE(request.header("Range")) << request.target;
    }
}

TEST_F(VLRemoteMediaItemTest, FailuresKeepTheirDomain) {
    // A 404 surfaces in the URL error domain, not in a media one.
    ASSERT_EQ(load("/missing.wav"), VLMediaItem::Status::Failed);
    EXPECT_EQ(playback.item().error()->domain(), VLURLErrorDomain);

    // A refused check opens no connection.
    server.route("/tone.wav", wave());
    const VLRemoteCheck refuse([](const VLURL&) { return std::optional<std::string>("not here"); });
    ASSERT_EQ(load("/tone.wav", refuse), VLMediaItem::Status::Failed);
    EXPECT_EQ(playback.item().error()->domain(), VLURLErrorDomain);
    // The refusing check's own text reaches the error's description.
    EXPECT_NE(playback.item().error()->localizedDescription().find("not here"), std::string::npos);
    // The server saw one connection, for the missing file's load; the refused load opened none.
    EXPECT_EQ(server.connectionCount(), 1) << "only the 404's";

    // playerItemWithMediaURL gives an empty result for this URL instead of an item that fails
    // later.
    EXPECT_FALSE(VLRemoteResource::playerItemWithMediaURL(VLURL("vl-remote://UNKNOWN/media.wav")));
}

// The server fails the ranges after the first: the item was ready, so its failure comes while playing,
// with the server's error, and playback pauses without ending.
TEST_F(VLRemoteMediaItemTest, AFailureWhilePlayingIsToldAsSuch) {
    // The server may still answer once the test's body is over: the handler holds what it uses.
    auto answers = std::make_shared<std::atomic<int>>(0);
    server.route("/breaking.wav", [this, answers](const MediaServer::Request&) {
        MediaServer::Response failure = MediaServer::Response::text("gone");
        failure.status = 500;
        // Post-increment: only the request that finds 0 gets the wave; every later one gets a 500
        // with the body "gone".
        return (*answers)++ == 0 ? wave() : failure;
    });
    ASSERT_EQ(load("/breaking.wav"), VLMediaItem::Status::ReadyToPlay);
    playback.player()->play();
    // These frames come from the bytes of the first answer.
    EXPECT_EQ(left(4800), VLTestWave::played(0, 4800));
    const std::shared_ptr<VLAudioMemoryOutput> output = playback.outputs().back();
    ASSERT_TRUE(playback.runUntil([&] {
        // Pulling keeps the item reading, so it reaches bytes beyond the first answer and meets
        // the 500.
        output->pull(4800);
        return !playback.failures().empty();
    }));
    EXPECT_EQ(playback.failures()[0]->domain(), VLURLErrorDomain);
    EXPECT_FALSE(playback.hasPlayedToEnd());
    // Rate 0 means paused; the status stays ReadyToPlay because the failure came after the item
    // was ready.
    EXPECT_EQ(playback.player()->rate(), 0);
    EXPECT_EQ(playback.item().status(), VLMediaItem::Status::ReadyToPlay);
}

// The server sends the first 200 000 bytes (2.08 s), then holds the rest until the test lets it go: playback
// waits to minimize stalls, then plays.
TEST_F(VLRemoteMediaItemTest, WaitsForHeldBytesThenPlays) {
    // 44 header bytes plus 99 978 two-byte frames, which at 48 000 frames a second is about 2.08
    // s.
    constexpr uint64_t kHeldAfter = 200000;
    auto hold = std::make_shared<VLTestSignal>();
    // Every answer that reaches past that byte stops there until the test lets it go.
    server.route("/held.wav", [this, hold](const MediaServer::Request& request) {
        MediaServer::Response response = wave();
        // A request without Range asks for the whole file from byte 0.
        const std::string range = request.header("Range").value_or("bytes=0-");
        // After '=' comes "start-" or "start-end"; stoull reads the digits and stops at the '-'.
        const uint64_t start = std::stoull(range.substr(range.find('=') + 1));
        if (start < kHeldAfter) {
            response.hold = hold;
            // The answer stops at byte 200000 of the file: a request starting at 150000 is held
            // after 50000 bytes.
            response.holdAfterBytes = kHeldAfter - start;
        }
        return response;
    });
    ASSERT_EQ(load("/held.wav"), VLMediaItem::Status::ReadyToPlay);
    playback.player()->play();
    // Two seconds come (pulled no faster than they decode), then the output runs dry.
    EXPECT_EQ(left(96000), VLTestWave::played(0, 96000));
    const std::shared_ptr<VLAudioMemoryOutput> output = playback.outputs().back();
    ASSERT_TRUE(playback.runUntil([&] {
        output->pull(4800);
        return playback.player()->timeControlStatus() ==
               VLMediaPlayer::TimeControlStatus::WaitingToPlayAtSpecifiedRate;
    }));
    EXPECT_EQ(playback.player()->reasonForWaitingToPlay(), VLMediaPlayer::WaitingReason::ToMinimizeStalls);
    EXPECT_FALSE(playback.item().isPlaybackLikelyToKeepUp());
    const double stalledAt = playback.player()->currentTime();
    EXPECT_GE(stalledAt, 2.0);
    // The upper bound is the time of the last frame the unheld bytes carry: (200000 − 44) / 2 /
    // 48000 ≈ 2.08 s.
    EXPECT_LE(stalledAt, double(kHeldAfter - 44) / 2 / VLTestWave::kRate);

    // Releases every held answer, so the rest of the file flows.
    hold->raise();
    ASSERT_TRUE(playback.runUntil(
        [&] { return playback.player()->timeControlStatus() == VLMediaPlayer::TimeControlStatus::Playing; }));
    const std::vector<float> after = left(4800);
    // currentTime already counts the 4800 frames just pulled, so subtracting them gives the frame
    // they began at.
    const auto resumedAt = size_t(std::lround(playback.player()->currentTime() * VLTestWave::kRate)) - 4800;
    EXPECT_EQ(after, VLTestWave::played(resumedAt, 4800));
    // Playback resumes where it stalled, within 1 ms (48 frames).
    EXPECT_NEAR(double(resumedAt) / VLTestWave::kRate, stalledAt, 0.001);
}

// Read from the first byte to the last, a long source keeps at most 4 MiB, and nothing a server sends
// beyond what was asked.
TEST_F(VLRemoteMediaItemTest, KeepsABoundedWindowOfTheSource) {
    // 6 MiB is more than the 4 MiB the source may keep, so reading to the end must drop old bytes.
    constexpr uint64_t kLength = 6 * 1024 * 1024;
    for (const bool ranges : {true, false}) {
        SCOPED_TRACE(ranges);
        MediaServer::Response response;
        response.generatedLength = kLength;
        response.honoursRange = ranges;
        server.route("/long", response);
        // The byte source is built straight from the loader, with no player, so reads happen only
        // when this loop asks.
        auto source = VLRemoteMediaByteSource::create(VLRemoteResource::mediaLoaderForMediaURL(
            VLRemoteResource::mediaURLForURL(VLURL(server.url("/long")), allowingEverything())));
        std::atomic<int> readable{0};
        source->setReadableHandler([&] { ++readable; });
        // 100 KiB reads: about 62 ready reads cover the 6 MiB.
        std::vector<uint8_t> buffer(100 * 1024);
        uint64_t offset = 0, mismatches = 0, kept = 0;
        while (offset < kLength) {
            size_t count = 0;
            // Counted before the read: bytes may arrive, and say so, between a Later and the wait.
            const int seen = readable.load();
            const VLMediaByteSource::Status status = source->read(offset, buffer, count);
            ASSERT_NE(status, VLMediaByteSource::Status::Failed);
            if (status == VLMediaByteSource::Status::Later) {
                ASSERT_TRUE(VLWaitUntil([&] { return readable.load() != seen; }));
                continue;
            }
            // A Ready read before the end must deliver at least one byte, or the loop would never
            // advance.
            ASSERT_GT(count, 0u);
            // The server generates its body from patternBytes, so any offset's expected bytes can
            // be rebuilt for comparison.
            const std::string expected = MediaServer::patternBytes(offset, count);
            mismatches += !std::equal(buffer.begin(), buffer.begin() + long(count), expected.begin(),
                                      [](uint8_t byte, char wanted) { return byte == uint8_t(wanted); });
            offset += count;
            // The peak, taken after every read, is what the bound below is checked against.
            kept = std::max(kept, source->keptBytes());
        }
        EXPECT_EQ(mismatches, 0u);
        EXPECT_LE(kept, VLRemoteMediaByteSource::kKeptBytes);
        std::optional<uint64_t> length;
        EXPECT_EQ(source->length(length), VLMediaByteSource::Status::Ready);
        EXPECT_EQ(length, kLength);
        size_t count = 1;
        // A read at the length answers Ready with a count of 0, marking the end, rather than
        // Later.
        EXPECT_EQ(source->read(kLength, buffer, count), VLMediaByteSource::Status::Ready);
        EXPECT_EQ(count, 0u);
        // The handler captures the local counter by reference, so it is cleared before that
        // counter goes away.
        source->setReadableHandler(nullptr);
    }
}
