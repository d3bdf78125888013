/*
 * Drives Video bindings against fake engines on the manual clock, plus one test on the media
 * engine. The fixture's factory records each engine it builds, launch starts a widget over a small
 * package, and the helpers change the latest engine's item and then settle the widget so the
 * reports reach the script. newLines returns only console lines not read before, so each check
 * sees the events of one step. The tests cover events and ready states, source changes, seek
 * reporting, suspension, volume and mute, and freeing a dropped Video.
 */
#include "Modules/Video/VLVideoJSBinding.h"

#include "Core/Engine/Binding/VLJSBindingFunctions.h"
#include "Core/Runtime/VLRuntime.h"
#include "Modules/Video/VLVideo.h"
#include "Platform/Foundation/VLDelayScheduler.h"
#include "Platform/Foundation/VLFileIO.h"
#include "Platform/Foundation/VLMainQueue.h"
#include "Platform/Media/VLMediaError.h"
#include "Tests/Modules/Video/VLFakeVideoEngine.h"
#include "Tests/Support/VLTestWidget.h"
#include "Tests/Support/VLWindowServerTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Widgets whose videos play on the fake engine, on manual time: the test tells what the engine does on
// the main thread and reads what the script saw.

namespace {

using Lines = std::vector<std::string>;

// Prints every event of `v` with the ready state, and the event's details when it has some.
constexpr const char* kVideoEventPrinter = R"(
    for (const type of ['loadedmetadata', 'loadeddata', 'canplay', 'play', 'pause', 'waiting', 'ended',
                        'error', 'progress', 'timeupdate'])
        v.addEventListener(type, (e) => console.log(type + ' ' + v.readyState + (e ? ' ' + JSON.stringify(e) : '')));
)";

class VLVideoJSBindingTest : public VLWindowServerTest {
protected:
    void SetUp() override {
        VLWindowServerTest::SetUp();
        scheduler = std::static_pointer_cast<VLManualDelayScheduler>(VLDelayScheduler::shared());
        scheduler->advance(100);
        // The factory captures the shared vector's pointer, so it keeps filling the fixture's
        // vector for as long as it is installed, one engine per Video made.
        VLVideo::setEngineFactory([engines = engines] {
            auto engine = std::make_shared<VLFakeVideoEngine>();
            // Items start unready, so each test chooses when the ready state rises.
            engine->itemsStartReady = false;
            // Unknown until ready, as the media engine's items are.
            engine->itemDuration = std::numeric_limits<double>::quiet_NaN();
            engines->push_back(engine);
            return engine;
        });
    }
    void TearDown() override {
        // The widget goes before the factory is cleared and the base is torn down.
        widget.reset();
        VLVideo::setEngineFactory(nullptr);
        VLWindowServerTest::TearDown();
    }

    // A widget running the script over a package with "clip.mp4" and "other.mp4".
    void launch(const std::string& script, const VLTestWidget::Configure& configure = {}) {
        widget = std::make_unique<VLTestWidget>(
            std::map<std::string, std::string>{
                {"index.js", script}, {"clip.mp4", "not read by the fake"}, {"other.mp4", "nor this"}},
            configure);
        ASSERT_TRUE(widget->runtime());
        widget->settle();
        // A failed assert here returns only from launch, and the test then goes on.
        ASSERT_FALSE(engines->empty());
    }
    // The most recently made engine; launch must have made one.
    VLFakeVideoEngine& engine() const { return *engines->back(); }
    // The current item becomes ready as the engine tells it, with a picture size and a duration.
    void makeItemReady(double duration = 20) {
        ASSERT_NE(engine().current(), nullptr);
        engine().makeCurrentItemReady(duration);
        widget->settle();
    }
    // The console lines printed since the last call.
    Lines newLines() {
        const Lines& all = widget->console();
        Lines lines(all.begin() + long(seen), all.end());
        seen = all.size();
        return lines;
    }
    void tickAt(double time) {
        // Set before the tick so each observer reads it through currentTime.
        engine().current()->time = time;
        engine().tick();
        widget->settle();
    }

    std::shared_ptr<VLManualDelayScheduler> scheduler;
    const std::shared_ptr<std::vector<std::shared_ptr<VLFakeVideoEngine>>> engines =
        std::make_shared<std::vector<std::shared_ptr<VLFakeVideoEngine>>>();
    std::unique_ptr<VLTestWidget> widget;
    size_t seen = 0;
};

} // namespace

TEST_F(VLVideoJSBindingTest, ReportsBecomeEventsAndReadyStates) {
    launch(std::string("globalThis.v = new Velto.Video({ src: 'clip.mp4' });") + kVideoEventPrinter);
    // Before ready: state 0, and the NaN duration the factory gave the item.
    EXPECT_EQ(widget->evaluate("String(v.readyState) + ' ' + v.duration + ' ' + v.paused"), "0 NaN true");
    makeItemReady();
    // One Status change yields all four events; with one range covering all 20 s, buffered reads
    // 100.
    EXPECT_EQ(newLines(), (Lines{"log: loadedmetadata 1", "log: loadeddata 2", "log: canplay 4",
                                 "log: progress 4 {\"buffered\":100,\"duration\":20}"}));
    widget->evaluate("v.play()");
    EXPECT_EQ(newLines(), Lines{"log: play 4"});
    // Buffering falls back to 2 and rises again with "canplay"; 3 is never taken.
    engine().current()->ranges.clear();
    engine().setStatus(VLAVVideoEngine::TimeControlStatus::WaitingToPlayAtSpecifiedRate);
    widget->settle();
    EXPECT_EQ(newLines(), Lines{"log: waiting 2"});
    engine().current()->ranges = {{0, 20}};
    engine().setStatus(VLAVVideoEngine::TimeControlStatus::Playing);
    widget->settle();
    EXPECT_EQ(newLines(), (Lines{"log: canplay 4", "log: play 4"}));
    tickAt(2.5);
    EXPECT_EQ(newLines(), Lines{"log: timeupdate 4 {\"position\":2.5,\"duration\":20}"});
    // At the end the player pauses itself, then tells the end; a failure carries its text.
    tickAt(20);
    engine().reachEnd();
    // The clock moves a little so delayed work can run before the settle.
    scheduler->advance(0.01);
    widget->settle();
    EXPECT_EQ(newLines(),
              (Lines{"log: timeupdate 4 {\"position\":20,\"duration\":20}", "log: pause 4", "log: ended 4"}));
    EXPECT_EQ(widget->evaluate("v.play(); String(v.currentTime) + ' ' + v.paused"), "0 false")
        << "a play at the end reads 0 at once";
    // The failure is told as a Status change, and its text arrives as errMsg.
    engine().current()->itemStatus = VLMediaItem::Status::Failed;
    engine().current()->itemError = VLMediaError::make(3, "The video can't be decoded");
    engine().tell(VLMediaItem::Change::Status);
    widget->settle();
    const Lines lines = newLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "log: error 4 {\"errMsg\":\"The video can't be decoded\"}");
}

TEST_F(VLVideoJSBindingTest, AHandlerThatSetsASourceEndsTheOldSourcesEvents) {
    launch(std::string("globalThis.v = new Velto.Video({ src: 'clip.mp4' });") + kVideoEventPrinter +
           "v.onloadedmetadata = () => { v.src = 'other.mp4'; };");
    makeItemReady();
    // Reports already on their way still arrive (the old item's buffered time), but no further ready state.
    const Lines lines = newLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "log: loadedmetadata 1");
    for (const std::string& line : lines)
        EXPECT_TRUE(line.find("loadeddata") == std::string::npos && line.find("canplay") == std::string::npos)
            << line;
    EXPECT_EQ(widget->evaluate("String(v.readyState) + ' ' + v.src + ' ' + v.videoWidth"), "0 other.mp4 0");
    // One item for clip.mp4 and one for other.mp4.
    EXPECT_EQ(engine().madeItems, 2) << "the new source loads";
}

TEST_F(VLVideoJSBindingTest, ASeekShowsItsTargetUntilATimeReportComesNearOrLate) {
    launch("globalThis.v = new Velto.Video({ src: 'clip.mp4' });");
    makeItemReady();
    // A target past the 20 s duration reads as 20, while the engine gets 30.
    EXPECT_EQ(widget->evaluate("v.seek(30); String(v.currentTime)"), "20");
    tickAt(5);
    // 5 is 15 s from the target and the seek is recent, so the target still shows.
    EXPECT_EQ(widget->evaluate("String(v.currentTime)"), "20") << "far from the target, soon after the seek";
    tickAt(19.6);
    // 19.6 is within half a second of 20, so the report is taken.
    EXPECT_EQ(widget->evaluate("String(v.currentTime)"), "19.6") << "within half a second";
    EXPECT_EQ(widget->evaluate("v.seek(-4); String(v.currentTime)"), "0");
    // Over a second after the seek to -4 (read as 0), a report of 7 is taken however far it is
    // from the target.
    scheduler->advance(1.1);
    tickAt(7);
    EXPECT_EQ(widget->evaluate("String(v.currentTime)"), "7") << "more than a second later";
    // The engine receives the raw targets, without the clamping the script sees.
    EXPECT_EQ(engine().seeks, (std::vector<double>{30, -4}));
}

TEST_F(VLVideoJSBindingTest, SuspensionPausesAndResumptionPlays) {
    launch(std::string("globalThis.v = new Velto.Video({ src: 'clip.mp4' });") + kVideoEventPrinter);
    makeItemReady();
    newLines();
    widget->evaluate("v.play()");
    widget->runtime()->setSuspended(true);
    widget->settle();
    widget->runtime()->setSuspended(false);
    widget->settle();
    EXPECT_EQ(newLines(), (Lines{"log: play 4", "log: pause 4", "log: play 4"}));
    // A pause during the suspension keeps it paused; a play during one waits for the resumption.
    widget->runtime()->setSuspended(true);
    widget->settle();
    widget->evaluate("v.pause()");
    widget->runtime()->setSuspended(false);
    widget->settle();
    EXPECT_EQ(engine().rate(), 0);
    widget->runtime()->setSuspended(true);
    // No settle between the suspension and the play, so the engine has not been asked to play yet.
    widget->evaluate("v.play()");
    EXPECT_EQ(engine().rate(), 0);
    widget->runtime()->setSuspended(false);
    widget->settle();
    EXPECT_EQ(engine().rate(), 1);
    // Termination stops: paused at 0.
    widget->runtime()->terminate();
    widget->settle();
    // Termination leaves the engine at rate 0 with a final seek to 0.
    EXPECT_EQ(engine().rate(), 0);
    EXPECT_EQ(engine().seeks.back(), 0);
}

TEST_F(VLVideoJSBindingTest, MutingAndVolumeFollowThePermissionAndTheRuntime) {
    launch("globalThis.v = new Velto.Video({ src: 'clip.mp4', volume: 0.5 });");
    // The engine is muted for lack of permission, yet the script still reads its own muted as
    // false.
    EXPECT_TRUE(engine().muted) << "no audio permission";
    EXPECT_EQ(widget->evaluate("String(v.muted)"), "false");
    EXPECT_EQ(engine().playerVolume, 0.5f);
    widget->runtime()->setVolume(0.5);
    // Runtime volume multiplies the video's: 0.5 × 0.5 = 0.25.
    EXPECT_EQ(engine().playerVolume, 0.25f);
    widget->runtime()->setMuted(true);
    // A runtime mute zeroes the engine volume.
    EXPECT_EQ(engine().playerVolume, 0);
    widget->runtime()->setMuted(false);
    widget->evaluate("v.volume = 3");
    // 3 is clamped to 1, and 1 × the runtime's 0.5 gives 0.5.
    EXPECT_EQ(engine().playerVolume, 0.5f);
    EXPECT_EQ(widget->evaluate("String(v.volume)"), "1");

    // The old engines stay in `engines`; engine() now reads the one the new widget makes.
    widget.reset();
    launch("globalThis.v = new Velto.Video({ src: 'clip.mp4' });",
           [](VLLocalPathLaunchPayload& payload) { payload.setAllowsAudio(true); });
    EXPECT_FALSE(engine().muted);
    widget->evaluate("v.muted = true");
    EXPECT_TRUE(engine().muted);
}

TEST_F(VLVideoJSBindingTest, OnlyTheLastOfManySourcesLoads) {
    launch("globalThis.v = new Velto.Video({ src: 'clip.mp4' });");
    EXPECT_EQ(engine().madeItems, 1);
    // The last assignment is i = 999, which is odd, so clip.mp4 is the final source.
    widget->evaluate("for (let i = 0; i < 1000; ++i) v.src = i % 2 ? 'clip.mp4' : 'other.mp4'; ''");
    // Only one more item is made for the whole loop, and only it stays queued.
    EXPECT_EQ(engine().madeItems, 2);
    EXPECT_EQ(engine().queue.size(), 1u);
    EXPECT_EQ(widget->evaluate("v.src"), "clip.mp4");
}

// On the media engine: a package file replaced after the launch fails its digest check and the video
// fails, while an untouched one plays.
TEST(VLVideoJSBinding, PackageVideosAreReadThroughTheirDigests) {
    const std::optional<VLData> clip = VLContentsOfFile(std::string(VELTO_MEDIA_FIXTURES) + "/rgb.mp4");
    ASSERT_TRUE(clip);
    const std::string bytes(clip->begin(), clip->end());
    // A plain TEST installs no fake factory, so these videos play on the media engine.
    VLTestWidget widget(std::map<std::string, std::string>{{"index.js", R"(
            globalThis.load = (src) => {
                const v = new Velto.Video({ src });
                v.oncanplay = () => console.log(src, 'canplay');
                v.onerror = (e) => console.log(src, 'error');
                globalThis[src] = v;
            };
        )"},
                                                           {"good.mp4", bytes},
                                                           {"bad.mp4", bytes}});
    ASSERT_TRUE(widget.runtime());
    std::string replaced = bytes;
    // One byte in the middle is flipped, keeping the size, after the launch read the package.
    replaced[replaced.size() / 2] ^= 0x55;
    ASSERT_TRUE(
        VLWriteFileAtomically(widget.runtime()->bundlePath() + "/bad.mp4",
                              std::span(reinterpret_cast<const uint8_t*>(replaced.data()), replaced.size())));
    widget.evaluate("load('good.mp4'); load('bad.mp4'); ''");
    // The two videos report in no fixed order, so the lines are sorted before comparing.
    ASSERT_TRUE(VLMainQueue::runUntil([&] { return widget.console().size() >= 2; }));
    std::vector<std::string> lines = widget.console();
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, (Lines{"log: bad.mp4 error", "log: good.mp4 canplay"}));
}

// A Video the script dropped goes with its garbage: its component, and its player's item; what its engine
// tells afterwards reaches nobody.
TEST_F(VLVideoJSBindingTest, ADroppedVideoFreesItsComponentAndItem) {
    launch(std::string("globalThis.v = new Velto.Video({ src: 'clip.mp4' });") + kVideoEventPrinter);
    makeItemReady();
    std::weak_ptr<VLVideo> component;
    widget->inspect("v", [&](JSContextRef ctx, JSValueRef value) {
        if (auto* binding = VLJSBindingGetObjectOfClass<VLVideoJSBinding>(ctx, value))
            component = binding->video();
    });
    ASSERT_FALSE(component.expired());
    newLines();
    // The binding is inspected in its own callback, so no strong reference outlives it.
    widget->evaluate("v = null; ''");
    widget->collectGarbage();
    EXPECT_TRUE(component.expired());
    // Freeing the component also removed its item from the engine's queue.
    EXPECT_TRUE(engine().queue.empty());
    // Reports the engine makes after the Video is gone print nothing.
    engine().setStatus(VLAVVideoEngine::TimeControlStatus::Playing);
    engine().tick();
    widget->settle();
    EXPECT_EQ(newLines(), Lines{});
}
