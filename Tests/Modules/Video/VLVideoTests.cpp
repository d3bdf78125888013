/*
 * Checks VLVideo against a fake media engine and a manual clock. The fixture installs an engine
 * factory, so each video created gets a fresh VLFakeVideoEngine whose items start unready with an
 * unknown duration, and the fixture keeps the newest one. Tests then make items ready, hand
 * pictures to outputs and advance time by hand. A table first checks VLVideoSourceNeedsMake, which
 * decides from window presence, last read and ready time whether the item is held and frames are
 * made. The fixture tests then check that rule as reads, idleness, window moves, new sources and
 * settings drive a real video.
 */
#include "Modules/Video/VLVideo.h"

#include "Modules/Video/VLAVVideoPlayer.h"
#include "Modules/Video/VLVideoDelegate.h"
#include "Modules/Video/VLVideoSourceNeeds.h"
#include "Platform/Foundation/VLDelayScheduler.h"
#include "Platform/Graphics/VLSurface.h"
#include "Tests/Modules/Video/VLFakeVideoEngine.h"
#include "Tests/Support/VLWindowServerTest.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <limits>
#include <memory>
#include <string>
#include <vector>

// The component tests run on the main thread, which is then the component's thread too: every hop runs
// inline, and time moves only with the manual scheduler.

namespace {

// Delegate that records each status change in order and counts dropped frames, so tests can check
// how many times a held frame was let go.
class VideoRecorder final : public VLVideoDelegate {
public:
    void videoStatusDidChange(VLVideo&, VLAVVideoPlayerStatus status) override { statuses.push_back(status); }
    void videoDidDropFrame(VLVideo&) override { ++drops; }

    std::vector<VLAVVideoPlayerStatus> statuses;
    int drops = 0;
};

// A root standing for a shown window.
class ShownWindowRoot final : public VLComponent {
public:
    static std::shared_ptr<ShownWindowRoot> create() {
        return std::shared_ptr<ShownWindowRoot>(new ShownWindowRoot());
    }
    // Claims to be in a window and top level without any real window, so a video added under it
    // can be checked as shown.
    bool isInWindow() const override { return true; }
    bool isTopLevel() const override { return true; }
};

class VLVideoTest : public VLWindowServerTest {
protected:
    void SetUp() override {
        VLWindowServerTest::SetUp();
        // static_pointer_cast does no check: the shared scheduler must already be a
        // VLManualDelayScheduler here, and only its advance moves the time the video reads.
        scheduler = std::static_pointer_cast<VLManualDelayScheduler>(VLDelayScheduler::shared());
        // Host time 0 means "never" to the rule.
        scheduler->advance(100);
        // Each video created asks this factory for an engine, and the fixture keeps only the
        // newest, so once a second video is created, engine refers to that video's engine. Items
        // start unready so that each test decides when readiness arrives.
        VLVideo::setEngineFactory([this] {
            engine = std::make_shared<VLFakeVideoEngine>();
            engine->itemsStartReady = false;
            // Unknown until ready, as the media engine's items are.
            engine->itemDuration = std::numeric_limits<double>::quiet_NaN();
            return engine;
        });
    }
    void TearDown() override {
        // The video goes first, so it lets go of its engine and delegate while the factory and the
        // window-server base still stand.
        video.reset();
        VLVideo::setEngineFactory(nullptr);
        VLWindowServerTest::TearDown();
    }

    // A video of the source whose item became ready, as the engine tells it.
    void makeReadyVideo() {
        video = VLVideo::create();
        video->setDelegate(recorder);
        video->setSrc("/clips/a.mp4");
        makeItemReady();
    }
    void makeItemReady() {
        // An ASSERT in a void helper returns only from the helper; the calling test goes on.
        ASSERT_NE(engine->current(), nullptr);
        // A duration of 10 s, which the end-of-play test reads back as currentTime.
        engine->makeCurrentItemReady(10);
    }
    bool holdsItem() const { return !video->videoPlayer()->isItemReleased(); }
    bool framesEnabled() const { return video->videoPlayer()->framesEnabled(); }
    // Hands the next picture to the current item's newest output.
    void offerFrame(std::shared_ptr<VLSurface> surface) const {
        ASSERT_FALSE(engine->current()->outputs.empty());
        // The picture waits in the output until the next copyCanvasFrameWithSerial takes it, as
        // the serial checks below show.
        engine->current()->outputs.back()->next = std::move(surface);
    }

    std::shared_ptr<VLManualDelayScheduler> scheduler;
    std::shared_ptr<VLFakeVideoEngine> engine;
    std::shared_ptr<VideoRecorder> recorder = std::make_shared<VideoRecorder>();
    std::shared_ptr<VLVideo> video;
};

} // namespace

TEST(VLVideoSourceNeeds, HoldsTheItemAndMakesFramesAsTheVideoIsShownAndRead) {
    const struct {
        const char* name;
        bool inWindow, wasInWindow;
        double lastRead, readySince;
        VLVideoSourceNeeds needs;
    } cases[] = {
        {"never shown nor read, not ready", false, false, 0, 0, {true, true}},
        {"never shown nor read, fresh", false, false, 0, 97.5, {true, true}},
        {"never shown nor read, ready 3 s ago", false, false, 0, 97, {true, false}},
        {"shown, never read, fresh", true, true, 0, 99, {true, false}},
        {"shown, never read", true, true, 0, 50, {true, false}},
        {"taken out, never read, fresh", false, true, 0, 99, {true, true}},
        {"taken out, never read, ready 3 s ago", false, true, 0, 97, {false, false}},
        {"read a second ago, out of a window", false, true, 99, 50, {true, true}},
        {"read 3 s ago, shown", true, true, 97, 50, {true, false}},
        {"read 3 s ago, taken out", false, true, 97, 50, {false, false}},
        {"read 3 s ago, never shown", false, false, 97, 50, {false, false}},
    };
    // Each case is judged at host time 100, with 0 meaning never. readySince 97.5 is 2.5 s old and
    // still fresh, so an unshown, unread video makes frames; at 97 it is 3 s old and frames stop.
    // The needs pair reads {holds item, makes frames}: a video never in a window keeps its item,
    // while one taken out and idle for 3 s lets go of both.
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        EXPECT_EQ(
            VLVideoSourceNeedsMake(entry.inWindow, entry.wasInWindow, entry.lastRead, entry.readySince, 100),
            entry.needs);
    }
}

TEST_F(VLVideoTest, AVideoNeverShownNorReadMakesFramesForItsFreshPeriodOnly) {
    makeReadyVideo();
    EXPECT_TRUE(video->hasBeenReady());
    EXPECT_TRUE(holdsItem());
    EXPECT_TRUE(framesEnabled());
    // Ready at host time 100: at exactly 3 s it is still fresh, at 3.05 s it is not.
    scheduler->advance(3.0);
    EXPECT_TRUE(framesEnabled()) << "still fresh";
    scheduler->advance(0.05);
    EXPECT_FALSE(framesEnabled());
    EXPECT_TRUE(holdsItem()) << "it has never been in a window";
    video->play();
    EXPECT_EQ(engine->rate(), 1);
    // At its end the time reads the duration, and a play starts again from 0.
    engine->current()->time = 9.9;
    engine->reachEnd();
    scheduler->advance(0.01);
    EXPECT_EQ(video->currentTime(), 10);
    video->play();
    // The replay from the end seeks to 0 exactly once before it plays.
    EXPECT_EQ(engine->seeks, std::vector<double>{0});
    EXPECT_EQ(engine->rate(), 1);
}

TEST_F(VLVideoTest, ReadsKeepFramesGoingAndIdlenessGivesThemBack) {
    makeReadyVideo();
    auto window = ShownWindowRoot::create();
    window->addComponent(video, -1);
    // One read per second: each read is under 3 s old when the next check runs, so frames stay on
    // for all 10 s.
    for (int second = 0; second < 10; ++second) {
        video->copyCanvasFrameWithSerial(nullptr);
        scheduler->advance(1);
        ASSERT_TRUE(framesEnabled()) << "after " << second << " s";
    }
    // The last read was 1 s before this, so 3.1 s pass without one: frames stop and the outputs
    // go, though the item stays while shown.
    scheduler->advance(2.1);
    EXPECT_FALSE(framesEnabled());
    EXPECT_TRUE(engine->current()->outputs.empty());
    EXPECT_TRUE(holdsItem()) << "shown";
    // Taken out of a window and unread for over 3 s, the case the table maps to {false, false}.
    window->removeFromParent();
    video->removeFromParent();
    EXPECT_FALSE(holdsItem()) << "out of the window it was in, unread";
}

TEST_F(VLVideoTest, TheFirstReadAfterIdlenessAnswersThePreviousFrameAndSerial) {
    makeReadyVideo();
    uint64_t serial = 0;
    // No output has a picture yet, so the read answers nothing and leaves the serial at 0.
    EXPECT_EQ(video->copyCanvasFrameWithSerial(&serial), nullptr);
    EXPECT_EQ(serial, 0u);
    const std::shared_ptr<VLSurface> first = VLSurface::create(4, 4);
    offerFrame(first);
    EXPECT_EQ(video->copyCanvasFrameWithSerial(&serial), first);
    EXPECT_EQ(serial, 1u);
    EXPECT_EQ(video->copyCanvasFrameWithSerial(&serial), first) << "no new picture: the held one";
    EXPECT_EQ(serial, 1u);

    // Idle: outputs and item go (never shown), and the held frame with them.
    scheduler->advance(3.1);
    EXPECT_FALSE(framesEnabled());
    EXPECT_FALSE(holdsItem());
    // Letting go of the held frame counts as one drop.
    EXPECT_EQ(recorder->drops, 1);
    EXPECT_EQ(video->copyCanvasFrameWithSerial(&serial), nullptr);
    // The read after idleness bumps the serial to 2 for the empty frame. Being a fresh read, it
    // also brings back the item and frame making.
    EXPECT_EQ(serial, 2u);
    EXPECT_TRUE(framesEnabled());
    EXPECT_TRUE(holdsItem());
    // The item comes back unready and must be made ready before its new output can take a picture.
    makeItemReady();
    const std::shared_ptr<VLSurface> second = VLSurface::create(4, 4);
    offerFrame(second);
    EXPECT_EQ(video->copyCanvasFrameWithSerial(&serial), second);
    EXPECT_EQ(serial, 3u);
}

// The first read of a ready video waits for its picture as long as the picture takes: a large one converted
// beside others comes after more than a second, and the read must not give up and draw nothing.
TEST_F(VLVideoTest, TheFirstReadOfAReadyVideoWaitsForAPictureThatTakesSeconds) {
    makeReadyVideo();
    ASSERT_FALSE(engine->current()->outputs.empty());
    const std::shared_ptr<VLFakeVideoOutput> output = engine->current()->outputs.back();
    output->tells = true;
    const std::shared_ptr<VLSurface> picture = VLSurface::create(4, 4);
    std::thread converter([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        output->offerAndTell(picture);
    });
    uint64_t serial = 0;
    EXPECT_EQ(video->copyCanvasFrameWithSerial(&serial), picture);
    EXPECT_EQ(serial, 1u);
    // Joined after the read, so the thread, which refers to output and picture, ends before they
    // go out of scope.
    converter.join();
}

TEST_F(VLVideoTest, PlayOnAReleasedItemStartsWhenTheItemComesBack) {
    makeReadyVideo();
    auto window = ShownWindowRoot::create();
    window->addComponent(video, -1);
    video->removeFromParent();
    // Out of the window and unread for 3.1 s, past the 3 s bound, so the item is released.
    scheduler->advance(3.1);
    ASSERT_FALSE(holdsItem());
    video->play();
    // Play on a released item sets no rate and makes no play call; it waits for the item.
    EXPECT_EQ(engine->rate(), 0);
    EXPECT_EQ(engine->playCount, 0);
    // Back in the window, the item returns and the pending play sets rate 1.
    window->addComponent(video, -1);
    EXPECT_TRUE(holdsItem());
    EXPECT_EQ(engine->rate(), 1);
}

TEST_F(VLVideoTest, ANewSourceDropsTheHeldFrameOnce) {
    makeReadyVideo();
    video->setSrc("/clips/b.mp4");
    EXPECT_EQ(recorder->drops, 0) << "no frame was held";
    makeItemReady();
    uint64_t serial = 0;
    // This first read finds no picture and returns nothing; the offer after it is what the next
    // read takes.
    video->copyCanvasFrameWithSerial(&serial);
    offerFrame(VLSurface::create(2, 2));
    ASSERT_NE(video->copyCanvasFrameWithSerial(&serial), nullptr);
    video->setSrc("/clips/c.mp4");
    // Only the one frame held when the source changed is dropped.
    EXPECT_EQ(recorder->drops, 1);
    EXPECT_EQ(video->copyCanvasFrameWithSerial(&serial), nullptr);
    // The serial moves from 1 to 2 for the empty frame after the drop.
    EXPECT_EQ(serial, 2u);
    EXPECT_FALSE(video->hasBeenReady());
    EXPECT_EQ(video->src(), "/clips/c.mp4");
}

TEST_F(VLVideoTest, SettingsReachThePlayerClamped) {
    makeReadyVideo();
    // Volume is clamped to at most 1, both in the video and on the player.
    video->setVolume(2);
    EXPECT_EQ(video->volume(), 1);
    EXPECT_EQ(engine->playerVolume, 1);
    video->setVolume(0.25f);
    EXPECT_EQ(engine->playerVolume, 0.25f);
    video->setMuted(true);
    EXPECT_TRUE(engine->muted);
    video->setVideoGravity("cover");
    EXPECT_EQ(video->videoPlayer()->videoGravity(), VLAVVideoGravityCover);
    video->setLoop(true);
    EXPECT_TRUE(video->videoPlayer()->loop());
    // Before the view, settings wait in the configuration.
    auto later = VLVideo::create();
    // later's engine replaces the fixture's, so the seeks checked below are those of later's
    // engine.
    later->setPlaybackRate(2);
    later->setInitialTime(4);
    later->setSrc("/clips/d.mp4");
    EXPECT_EQ(later->videoPlayer()->playbackRate(), 2);
    // The initial time is sought once, when the source is set.
    EXPECT_EQ(engine->seeks, std::vector<double>{4});
}
