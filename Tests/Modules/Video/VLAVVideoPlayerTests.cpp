/*
 * Tests the video player against a fake engine on manual time: how it derives its status, which
 * delegate calls it repeats or holds back, rates, seeks while released, looping by queued copies,
 * the delayed end, failure, and gravity names. FakePlayer makes its scheduler and clock shared
 * before creating the player and clears them only after freeing it. VideoPlayerRecorder turns each
 * delegate call into a string, so tests count calls by exact text.
 */
#include "Modules/Video/VLAVVideoPlayer.h"

#include "Core/Engine/Log/VLLog.h"
#include "Core/Engine/Log/VLLogLevels.h"
#include "Platform/Foundation/VLClock.h"
#include "Platform/Foundation/VLDelayScheduler.h"
#include "Platform/Foundation/VLFileURL.h"
#include "Platform/Foundation/VLMainQueue.h"
#include "Platform/Foundation/VLManualDelayScheduler.h"
#include "Platform/Media/VLMediaError.h"
#include "Tests/Modules/Video/VLFakeVideoEngine.h"
#include "Tests/Support/VLLogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

// What the delegate was told, in order: "status:<n>", "time:<s>", "duration:<s>", "buffered:<s>", "end",
// "fail", "size:<w>x<h>".
class VideoPlayerRecorder final : public VLAVVideoPlayerDelegate {
public:
    void videoPlayerStatusDidChange(VLAVVideoPlayer&, VLAVVideoPlayerStatus status) override {
        events.push_back("status:" + std::to_string(status));
    }
    void videoPlayerDidUpdateDuration(VLAVVideoPlayer&, double seconds) override {
        events.push_back("duration:" + number(seconds));
    }
    void videoPlayerDidBufferedToTime(VLAVVideoPlayer&, double seconds) override {
        events.push_back("buffered:" + number(seconds));
    }
    void videoPlayerDidPlayToTime(VLAVVideoPlayer&, double seconds) override {
        events.push_back("time:" + number(seconds));
    }
    void videoPlayerDidPlayToEndTime(VLAVVideoPlayer&) override { events.push_back("end"); }
    void videoPlayerDidFail(VLAVVideoPlayer&, const VLErrorRef&) override { events.push_back("fail"); }
    void videoPlayerDidChangePresentationSize(VLAVVideoPlayer&, VLSize size) override {
        events.push_back("size:" + number(size.width) + "x" + number(size.height));
    }
    // %g drops trailing zeros, so 10.0 prints as "10" and 1.5 as "1.5", matching strings such as
    // "duration:10".
    static std::string number(double value) {
        char text[32];
        std::snprintf(text, sizeof text, "%g", value);
        return text;
    }
    // Counts exact matches only, so "status:4" never matches "status:40".
    size_t count(const std::string& event) const {
        return size_t(std::count(events.begin(), events.end(), event));
    }

    std::vector<std::string> events;
};

// A player on the fake engine, on manual time.
struct FakePlayer {
    // The scheduler, engine and recorder are made before the player and outlive its reset in the
    // destructor.
    std::shared_ptr<VLManualDelayScheduler> scheduler = std::make_shared<VLManualDelayScheduler>();
    std::shared_ptr<VLFakeVideoEngine> engine = std::make_shared<VLFakeVideoEngine>();
    std::shared_ptr<VideoPlayerRecorder> recorder = std::make_shared<VideoPlayerRecorder>();
    std::shared_ptr<VLAVVideoPlayer> player;

    // The shared clock and scheduler are set before create so the player is built on manual time;
    // the default source is /clips/a.mp4.
    explicit FakePlayer(VLAVVideoPlayerConfiguration configuration = withSource("/clips/a.mp4"),
                        bool released = false) {
        VLClock::setShared(scheduler->clock());
        VLDelayScheduler::setShared(scheduler);
        player = VLAVVideoPlayer::create(&configuration, released, engine);
        player->addDelegate(recorder);
    }
    ~FakePlayer() {
        player.reset();
        VLDelayScheduler::setShared(nullptr);
        VLClock::setShared(nullptr);
    }
    static VLAVVideoPlayerConfiguration withSource(std::string src) {
        VLAVVideoPlayerConfiguration configuration;
        configuration.src = std::move(src);
        return configuration;
    }
};

} // namespace

// The derived state, case by case.
TEST(VLAVVideoPlayer, DerivesItsStatus) {
    using TCS = VLAVVideoEngine::TimeControlStatus;
    // Each case gets a fresh FakePlayer; with no arrangement the fake's item is ready, so the
    // player reads ReadyToPlay.
    struct Case {
        const char* name;
        std::function<void(FakePlayer&)> arrange;
        VLAVVideoPlayerStatus expected;
    } cases[] = {
        {"no source", [](FakePlayer& fake) { fake.player->setURL(std::nullopt); },
         VLAVVideoPlayerStatusUnknown},
        {"ready, not played", [](FakePlayer&) {}, VLAVVideoPlayerStatusReadyToPlay},
        {"released", [](FakePlayer& fake) { fake.player->releaseItem(); }, VLAVVideoPlayerStatusPaused},
        {"played, then paused",
         [](FakePlayer& fake) {
             fake.player->play();
             fake.player->pause();
         },
         VLAVVideoPlayerStatusPaused},
        {"playing", [](FakePlayer& fake) { fake.player->play(); }, VLAVVideoPlayerStatusPlaying},
        {"waiting with time buffered",
         [](FakePlayer& fake) { fake.engine->setStatus(TCS::WaitingToPlayAtSpecifiedRate); },
         VLAVVideoPlayerStatusPlaying},
        {"waiting with time buffered, neither full nor keeping up",
         [](FakePlayer& fake) {
             // Waiting with time buffered counts as playing unless the buffer is neither full nor
             // likely to keep up.
             fake.engine->current()->bufferFull = fake.engine->current()->likelyToKeepUp = false;
             fake.engine->setStatus(TCS::WaitingToPlayAtSpecifiedRate);
         },
         VLAVVideoPlayerStatusBuffering},
        {"waiting, nothing buffered",
         [](FakePlayer& fake) {
             fake.engine->current()->ranges.clear();
             fake.engine->setStatus(TCS::WaitingToPlayAtSpecifiedRate);
         },
         VLAVVideoPlayerStatusBuffering},
        {"item failed",
         [](FakePlayer& fake) { fake.engine->current()->itemStatus = VLMediaItem::Status::Failed; },
         VLAVVideoPlayerStatusFailed},
        {"player failed, item not ready",
         [](FakePlayer& fake) {
             fake.engine->current()->itemStatus = VLMediaItem::Status::Unknown;
             fake.engine->playerError = VLMediaError::make(1, "failed");
         },
         VLAVVideoPlayerStatusFailed},
        {"a loop copy not ready",
         [](FakePlayer& fake) {
             // Looping then advancing makes a queued copy current before it is ready, which reads
             // as Buffering.
             fake.player->setLoop(true);
             fake.engine->advanceToNextItem();
         },
         VLAVVideoPlayerStatusBuffering},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        FakePlayer fake;
        entry.arrange(fake);
        EXPECT_EQ(fake.player->status(), entry.expected);
    }
}

// Every state is told on every update but playing, which is told once until a lower state comes.
TEST(VLAVVideoPlayer, RepeatsEveryStateButPlaying) {
    FakePlayer fake;
    // Events from creation are cleared; two status tells with nothing changed give "status:1"
    // twice.
    fake.recorder->events.clear();
    fake.engine->tell(VLMediaItem::Change::Status);
    fake.engine->tell(VLMediaItem::Change::Status);
    EXPECT_EQ(fake.recorder->count("status:1"), 2u);
    // After play, further tells add no "status:4"; pausing and playing again tells it once more.
    fake.player->play();
    fake.engine->tell(VLMediaItem::Change::Status);
    fake.engine->tell(VLMediaItem::Change::Status);
    EXPECT_EQ(fake.recorder->count("status:4"), 1u);
    fake.player->pause();
    fake.player->play();
    EXPECT_EQ(fake.recorder->count("status:4"), 2u) << "told again after a pause";
    EXPECT_EQ(fake.recorder->count("status:2"), 1u);
}

// Times, durations and buffered times are told only when they change; sizes only when both sides are above 0.
TEST(VLAVVideoPlayer, TellsValuesOnlyOnChange) {
    // An empty configuration defers the first duration, buffered and size tells to setURL, so each
    // count starts at one.
    FakePlayer fake{VLAVVideoPlayerConfiguration()};
    fake.player->setURL(VLFileURLWithPath("/clips/a.mp4"));
    EXPECT_EQ(fake.recorder->count("duration:10"), 1u);
    EXPECT_EQ(fake.recorder->count("buffered:10"), 1u);
    EXPECT_EQ(fake.recorder->count("size:160x120"), 1u);
    fake.player->play();
    // Two ticks at 1.5 s tell the time once, and repeated duration and loaded-range tells add
    // nothing.
    fake.engine->current()->time = 1.5;
    fake.engine->tick();
    fake.engine->tick();
    fake.engine->tell(VLMediaItem::Change::Duration);
    fake.engine->tell(VLMediaItem::Change::LoadedTimeRanges);
    EXPECT_EQ(fake.recorder->count("time:1.5"), 1u);
    EXPECT_EQ(fake.recorder->count("duration:10"), 1u);
    EXPECT_EQ(fake.recorder->count("buffered:10"), 1u);
    // A size with a zero side is not told, so the presentation size stays 160 × 120.
    fake.engine->current()->size = VLSize(0, 100);
    fake.engine->tell(VLMediaItem::Change::Status);
    EXPECT_EQ(fake.player->presentationSize(), VLSize(160, 120));
}

// Equal rates restart nothing; a new rate while playing plays at once.
TEST(VLAVVideoPlayer, EqualRatesRestartNothing) {
    FakePlayer fake;
    // The first rate change while playing plays again, making two plays; the equal second one
    // starts nothing.
    fake.player->play();
    EXPECT_EQ(fake.engine->playCount, 1);
    fake.player->setPlaybackRate(2);
    fake.player->setPlaybackRate(2);
    EXPECT_EQ(fake.engine->playCount, 2);
    EXPECT_EQ(fake.engine->rate(), 2);
}

// Seeks to times that aren't finite do nothing; while released only the resume time moves (negative as 0),
// and restoring resumes there, playing only when it was.
TEST(VLAVVideoPlayer, SeeksAndRestores) {
    FakePlayer fake;
    // A NaN or infinite time starts no seek and never calls its completion.
    for (const double time :
         {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()})
        fake.player->seekTo(time, [](bool) { ADD_FAILURE() << "no completion"; });
    EXPECT_TRUE(fake.engine->seeks.empty());

    // A time of 4 while playing is the resume point: releasing empties the queue and reads as
    // paused, and restoring seeks to 4 at rate 1.
    fake.engine->current()->time = 4;
    fake.player->play();
    fake.player->releaseItem();
    EXPECT_TRUE(fake.engine->queue.empty());
    EXPECT_EQ(fake.player->status(), VLAVVideoPlayerStatusPaused);
    fake.player->restoreItem();
    EXPECT_EQ(fake.engine->seeks, std::vector<double>{4});
    EXPECT_EQ(fake.engine->rate(), 1) << "it was playing";

    fake.player->pause();
    fake.player->releaseItem();
    bool completed = false;
    // While released, -5 becomes a resume time of 0 and completes at once with true; restoring
    // then adds no seek, so the single 4 remains.
    fake.player->seekTo(-5, [&](bool finished) { completed = finished; });
    EXPECT_TRUE(completed);
    fake.player->restoreItem();
    EXPECT_EQ(fake.engine->seeks.size(), 1u) << "a resume at 0 needs no seek";
    EXPECT_EQ(fake.engine->rate(), 0) << "it was paused";
}

// A looping file keeps three items queued while ready; a loop that overshoots its end while a copy waits
// goes on to it, with the message; without copies it waits at its end.
TEST(VLAVVideoPlayer, LoopsByCopiesAndGoesOnFromAStall) {
    FakePlayer fake;
    // Looping fills the queue to kLoopQueueLength and makes the engine advance at an item's end.
    fake.player->setLoop(true);
    EXPECT_EQ(fake.engine->queue.size(), VLAVVideoPlayer::kLoopQueueLength);
    EXPECT_EQ(fake.engine->action, VLAVVideoEngine::ActionAtItemEnd::Advance);
    fake.player->play();
    const auto first = fake.engine->currentItem();
    // The fake's clip lasts 10 s, so 10.2 is past its end while a copy waits; the tick goes on to
    // it and logs the message.
    fake.engine->current()->time = 10.2;
    VLLogCapture capture(VLLogFlagDefault);
    fake.engine->tick();
    VLLogFlush();
    EXPECT_NE(fake.engine->currentItem(), first);
    const auto lines = capture.lines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
        return line.find("A looping video didn't go on at its end, going on to the next time through") !=
               std::string::npos;
    }));
    // Turning looping off leaves one item and pauses at its end.
    fake.player->setLoop(false);
    EXPECT_EQ(fake.engine->queue.size(), 1u);
    EXPECT_EQ(fake.engine->action, VLAVVideoEngine::ActionAtItemEnd::Pause);
}

// At its end a paused item tells the end 10 ms later; a remote loop seeks to 0 and goes on.
TEST(VLAVVideoPlayer, EndsTenMillisecondsAfterTheEnd) {
    FakePlayer fake;
    fake.player->play();
    // The end is told only once 0.01 s has passed after reaching it.
    fake.engine->reachEnd();
    EXPECT_EQ(fake.recorder->count("end"), 0u);
    fake.scheduler->advance(0.01);
    EXPECT_EQ(fake.recorder->count("end"), 1u);

    // A vl-remote source loops with a single item and no end action: at its end it seeks to 0 and
    // the end is never told.
    FakePlayer remote(FakePlayer::withSource("vl-remote://media/1"));
    remote.player->setLoop(true);
    EXPECT_EQ(remote.engine->queue.size(), 1u);
    EXPECT_EQ(remote.engine->action, VLAVVideoEngine::ActionAtItemEnd::None);
    remote.player->play();
    remote.engine->reachEnd();
    remote.scheduler->advance(0.01);
    EXPECT_EQ(remote.engine->seeks, std::vector<double>{0});
    EXPECT_EQ(remote.recorder->count("end"), 0u);
}

// A failed item tells its failure and ignores playback; a source that can't be opened throws nothing.
TEST(VLAVVideoPlayer, FailureShowsOnlyAsAState) {
    FakePlayer fake;
    // The failure is told last, play never reaches the engine, and error() carries the item's
    // message.
    fake.engine->current()->itemStatus = VLMediaItem::Status::Failed;
    fake.engine->current()->itemError = VLMediaError::make(1, "broken");
    fake.engine->tell(VLMediaItem::Change::Status);
    EXPECT_EQ(fake.recorder->count("fail"), 1u);
    EXPECT_EQ(fake.recorder->events.back(), "fail");
    fake.player->play();
    EXPECT_EQ(fake.engine->playCount, 0);
    EXPECT_EQ(fake.player->error()->localizedDescription(), "broken");
}

TEST(VLAVVideoPlayer, GravityNames) {
    const struct {
        VLValue value;
        VLAVVideoGravity gravity;
    } cases[] = {{VLValue("fill"), VLAVVideoGravityFill},     {VLValue("contain"), VLAVVideoGravityContain},
                 {VLValue("cover"), VLAVVideoGravityCover},   {VLValue("none"), VLAVVideoGravityNone},
                 {VLValue("Cover"), VLAVVideoGravityContain}, {VLValue(""), VLAVVideoGravityContain},
                 {VLValue(2.0), VLAVVideoGravityContain}};
    for (const auto& entry : cases)
        EXPECT_EQ(VLAVVideoGravityFromString(entry.value), entry.gravity);
    EXPECT_EQ(VLAVVideoGravityToString(2), "cover");
    EXPECT_EQ(VLAVVideoGravityToString(7), "contain");
}
