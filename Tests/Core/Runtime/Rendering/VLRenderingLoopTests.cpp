/*
 * Checks the rendering loop that ticks ports on a JavaScript run loop whenever a display frame
 * source calls back. Fakes stand in for ports (they log their names as they are ticked),
 * presentables (they count presents and finishes) and memory reporters. The fixture installs a
 * manual clock, delay scheduler, display provider and frame-source factory as process-wide shared
 * objects before it creates the loop, and clears them only after releasing the loop. A frame fires
 * the factory's latest source and then syncs with the JavaScript thread, so each assertion sees
 * everything that tick posted. Sources are made only when something needs them, which several
 * tests check through the factory's count.
 */
#include "Core/Engine/Log/VLLog.h"
#include "Core/Engine/RunLoop/VLRunLoop.h"
#include "Core/Runtime/Rendering/VLRenderingLoop.h"
#include "Core/Runtime/Rendering/VLScreenUpdate.h"
#include "Platform/Foundation/VLHeapSettings.h"
#include "Platform/Foundation/VLManualDelayScheduler.h"
#include "Platform/Foundation/VLNotificationCenter.h"
#include "Tests/Support/VLFakeDisplayProvider.h"
#include "Tests/Support/VLLogCapture.h"
#include "Tests/Support/VLManualFrameSourceFactory.h"
#include "Tests/Support/VLWaitUntil.h"

#include <gtest/gtest.h>

#include <latch>
#include <optional>
#include <string>
#include <vector>

namespace {

using Log = std::vector<std::string>;

// Notes its ticks in a log; what it answers is set by the test on the JavaScript thread.
class TestPort final : public VLRenderingPort {
public:
    // An unset phase falls back to the base class's answer, which the ordering test treats as
    // phase 1.
    TestPort(std::string name, Log& log, std::optional<int64_t> phase = std::nullopt)
        : _name(std::move(name)), _log(log), _phase(phase) {}

    void handleRenderingTick() override {
        _log.push_back(_name);
        if (onTick)
            onTick();
    }
    // An unset need falls back to the base answer, which keeps the loop awake according to the
    // test for ports that do not answer.
    bool needsRenderingTick() override { return needs ? *needs : VLRenderingPort::needsRenderingTick(); }
    int64_t renderingPhase() override { return _phase ? *_phase : VLRenderingPort::renderingPhase(); }

    std::optional<bool> needs; // nothing: does not answer
    std::function<void()> onTick;

private:
    const std::string _name;
    Log& _log;
    const std::optional<int64_t> _phase;
};

class TestPresentable final : public VLRenderingPresentable {
public:
    // The counters and answers are atomics, so the test can set and read them while the loop calls
    // these methods.
    bool present() override {
        ++presents;
        return presentResult.load();
    }
    void finish() override { ++finishes; }
    bool needsPresenting() override { return needs.load(); }
    std::shared_ptr<VLRenderingPresentableDelegate> presentableDelegate() const override { return nullptr; }
    void setPresentableDelegate(std::weak_ptr<VLRenderingPresentableDelegate>) override {}
    std::shared_ptr<VLWSView> view() const override { return nullptr; }

    std::atomic<int> presents{0};
    std::atomic<int> finishes{0};
    std::atomic<bool> presentResult{false};
    std::atomic<bool> needs{false};
};

class TestReporter final : public VLRenderingMemoryReporting {
public:
    explicit TestReporter(uint64_t size) : _size(size) {}
    uint64_t renderingMemorySize() override { return _size; }

private:
    const uint64_t _size;
};

} // namespace

// The loop over a real JavaScript run loop, ticked by manual sources, with the process's clock,
// scheduler and display provider replaced.
class VLRenderingLoopTest : public testing::Test {
protected:
    void SetUp() override {
        // The shared objects go in before create(), so the loop already sees the manual clock,
        // scheduler and factory while it is being built.
        VLClock::setShared(_scheduler->clock());
        VLDelayScheduler::setShared(_scheduler);
        VLDisplayProvider::setShared(_provider);
        VLFrameSourceFactory::setShared(_factory);
        _loop = VLRenderingLoop::create(_runLoop);
    }
    void TearDown() override {
        _loop.reset();
        VLFrameSourceFactory::setShared(nullptr);
        VLDisplayProvider::setShared(nullptr);
        VLDelayScheduler::setShared(nullptr);
        VLClock::setShared(nullptr);
    }

    // Runs on the JavaScript thread and waits for it; everything posted there before has run by then.
    void onJS(const std::function<void()>& block) { _runLoop->performBlockSync(block); }
    // One display refresh and the tick it posts.
    void frame(bool relevant = true) {
        // The factory makes a source only once the loop needs one, so frame() first checks that
        // one exists.
        std::shared_ptr<VLManualFrameSource> source = _factory->lastSource();
        ASSERT_NE(nullptr, source);
        source->fire(relevant);
        // The empty synchronous block returns only after the tick posted by fire() has run on the
        // JavaScript thread.
        onJS([] {});
    }
    std::shared_ptr<TestPort> addPort(std::string name, std::optional<int64_t> phase = std::nullopt) {
        auto port = std::make_shared<TestPort>(std::move(name), _log, phase);
        _loop->addPort(port);
        return port;
    }
    Log takeLog() {
        Log log;
        // _log is touched only on the JavaScript thread, so it is swapped out there instead of on
        // the test thread.
        onJS([&] { log = std::exchange(_log, {}); });
        return log;
    }

    const std::shared_ptr<VLManualDelayScheduler> _scheduler = std::make_shared<VLManualDelayScheduler>();
    const std::shared_ptr<VLFakeDisplayProvider> _provider = std::make_shared<VLFakeDisplayProvider>();
    const std::shared_ptr<VLManualFrameSourceFactory> _factory =
        std::make_shared<VLManualFrameSourceFactory>();
    const std::shared_ptr<VLRunLoop> _runLoop =
        VLRunLoop::create(VLRunLoopThread::create("app.velto.test-js"));
    std::shared_ptr<VLRenderingLoop> _loop;
    Log _log; // the JavaScript thread's
};

TEST_F(VLRenderingLoopTest, TicksPhaseZeroFirstAndFollowsPortsChangedDuringTheTick) {
    EXPECT_FALSE(_loop->hasManualStarted());
    auto layout = addPort("layout"); // no phase: phase 1
    ASSERT_EQ(1u, _factory->count());
    std::shared_ptr<VLManualFrameSource> source = _factory->lastSource();
    EXPECT_EQ(1, source->startCount());
    // The source is made for the display that the shared provider reports.
    EXPECT_EQ(_provider->displayID.load(), source->displayID());

    auto frames = addPort("frames", 0);
    auto removed = addPort("removed", 0);
    _loop->addPort(layout); // twice: ticked twice
    auto late = std::make_shared<TestPort>("late", _log, 1);
    bool firstTick = true; // the JavaScript thread's
    // Runs only on the first tick: it adds a phase-1 port and removes a phase-0 port partway
    // through the frame.
    frames->onTick = [&] {
        if (!std::exchange(firstTick, false))
            return;
        _loop->addPort(late);
        _loop->removePort(removed);
    };
    frame();
    // Phase 0 runs first. "removed" is dropped during frames' tick and is skipped, layout runs
    // twice because it was added twice, and late, added during the tick, still runs in this same
    // frame after the phase-1 ports.
    EXPECT_EQ((Log{"frames", "layout", "layout", "late"}), takeLog());

    frame(false); // not relevant: no tick
    EXPECT_EQ(Log{}, takeLog());
    _loop->removePort(layout);
    frame();
    EXPECT_EQ((Log{"frames", "late"}), takeLog());
    // Removing every port stops the ticks, but the loop does not make a new source: the count
    // stays at one.
    _loop->removeAllPorts();
    frame();
    EXPECT_EQ(Log{}, takeLog());
    EXPECT_EQ(1u, _factory->count());
}

TEST_F(VLRenderingLoopTest, AtMostOneTickIsInFlight) {
    addPort("port");
    auto held = std::make_shared<std::latch>(1);
    // This blocks the JavaScript thread so the five refreshes pile up while a tick is still
    // pending; only one tick runs once the latch opens.
    _runLoop->performBlock([held] { held->wait(); });
    for (int refresh = 0; refresh < 5; ++refresh)
        _factory->lastSource()->fire();
    held->count_down();
    onJS([] {});
    EXPECT_EQ(Log{"port"}, takeLog());
    frame();
    EXPECT_EQ(Log{"port"}, takeLog());
}

TEST_F(VLRenderingLoopTest, TargetFPSAndTheCapSentToTheSource) {
    struct Case {
        uint32_t preferred;
        uint32_t content;
        uint32_t rate;
        uint32_t target;
        uint32_t cap;
    } cases[] = {
        {60, 0, 120, 60, 60}, {0, 0, 120, 120, 0}, {45, 0, 120, 120, 45}, {60, 30, 120, 30, 30},
        {30, 60, 60, 30, 30}, {0, 50, 60, 60, 50}, {240, 0, 60, 60, 240}, {60, 0, 0, 60, 60},
    };
    _loop->setPreferredFPS(30);
    EXPECT_EQ(30u, _loop->targetFPS()); // without a source the rate counts as 60
    addPort("port");
    std::shared_ptr<VLManualFrameSource> source = _factory->lastSource();
    EXPECT_EQ(30, source->lastCap()); // a new source starts with the current cap
    // In the table, the cap sent to the source is the lower nonzero preference, or 0 when neither
    // is set. The target equals the cap when the cap divides the rate evenly and is otherwise the
    // rate: 60 on 120 gives 60, 45 on 120 gives 120, 50 on 60 gives 60, 240 on 60 gives 60, and a
    // rate of 0 counts as 60.
    for (const Case& c : cases) {
        source->setUpdatesPerSecond(c.rate);
        _loop->setPreferredFPS(c.preferred);
        _loop->setContentPreferredFPS(c.content);
        EXPECT_EQ(c.target, _loop->targetFPS()) << c.preferred << "/" << c.content << " on " << c.rate;
        EXPECT_EQ(int64_t(c.cap), source->lastCap()) << c.preferred << "/" << c.content;
    }
}

TEST_F(VLRenderingLoopTest, TwoIdleTicksStopTheSourceAndANeedRestartsItBeforeTheThreadSleeps) {
    auto port = addPort("frames", 0);
    std::shared_ptr<VLManualFrameSource> source = _factory->lastSource();
    // needs is read on the JavaScript thread during ticks, so it is written there as well.
    onJS([&] { port->needs = false; });
    frame();
    frame();
    // Two ticks in which nothing is needed stop the source; the stop happens asynchronously, hence
    // the wait.
    ASSERT_TRUE(VLWaitUntil([&] { return source->stopCount() == 1; }));
    EXPECT_FALSE(source->isRunning());
    EXPECT_EQ(1, source->startCount());

    onJS([&] { port->needs = true; }); // as a new animation-frame request would
    ASSERT_TRUE(VLWaitUntil([&] { return source->startCount() == 2; }));
    EXPECT_TRUE(source->isRunning());
    EXPECT_EQ(1u, _factory->count());
    frame();
    // Two idle frames, then one after the restart, all on the same source.
    EXPECT_EQ((Log{"frames", "frames", "frames"}), takeLog());

    // View changes held for the next frame wake it too.
    onJS([&] { port->needs = false; });
    frame();
    frame();
    ASSERT_TRUE(VLWaitUntil([&] { return source->stopCount() == 2; }));
    // A screen update held until the next present counts as pending work, so the stopped source is
    // started a third time.
    onJS([] {
        VLScreenUpdateBeginLayout();
        VLScreenUpdateHoldUntilPresent();
        VLScreenUpdatePerform([] {});
        VLScreenUpdateEndLayout();
    });
    ASSERT_TRUE(VLWaitUntil([&] { return source->startCount() == 3; }));
    frame(); // flushes them
}

TEST_F(VLRenderingLoopTest, APortThatDoesNotSayOrAPresentableThatNeedsPresentingKeepsTheLoopAwake) {
    auto quiet = addPort("quiet");
    onJS([&] { quiet->needs = false; });
    std::shared_ptr<VLManualFrameSource> source = _factory->lastSource();
    // "silent" leaves needs unset. Through the four frames below it keeps the source running even
    // though "quiet" answers no.
    auto silent = addPort("silent");
    for (int refresh = 0; refresh < 4; ++refresh)
        frame();
    _loop->removePort(silent);
    auto presentable = std::make_shared<TestPresentable>();
    presentable->needs = true;
    // With "silent" gone, only this presentable's need to present keeps the next four frames from
    // stopping the source.
    _loop->registerPresentable(presentable);
    for (int refresh = 0; refresh < 4; ++refresh)
        frame();
    _loop->pause(); // after what the ticks asked of the loop's queue
    // The single stop comes from the pause; neither run of four frames stopped the source.
    EXPECT_EQ(1, source->stopCount());
}

TEST_F(VLRenderingLoopTest, PresentsEveryLivePresentableAndFinishesThemOnPause) {
    auto first = std::make_shared<TestPresentable>();
    auto second = std::make_shared<TestPresentable>();
    auto gone = std::make_shared<TestPresentable>();
    first->presentResult = true;
    _loop->registerPresentable(first);
    _loop->registerPresentable(second);
    // Registering the same presentable again is ignored; first is still presented once per frame.
    _loop->registerPresentable(first); // once
    _loop->registerPresentable(gone);
    ASSERT_EQ(1u, _factory->count());
    // The loop does not keep "gone" alive: once dropped, it is neither presented nor listed among
    // the two presentables.
    gone.reset();
    _loop->setRecordsStatistics(true);
    frame();
    EXPECT_EQ(1, first->presents);
    EXPECT_EQ(1, second->presents);
    size_t alive = 0;
    onJS([&] { alive = _loop->presentables().size(); });
    EXPECT_EQ(2u, alive);

    _loop->pause();
    onJS([] {});
    EXPECT_EQ(1, first->finishes);
    EXPECT_EQ(1, second->finishes);
    EXPECT_EQ(1, _factory->lastSource()->stopCount());
    // Both presentables were presented, but only first's present() returned true, so a single
    // presented frame is recorded.
    EXPECT_EQ(1u, _loop->takeStatistics().presentedFrames);
}

TEST_F(VLRenderingLoopTest, PauseAndResume) {
    // Without a source nothing is made.
    _loop->pause();
    _loop->resume();
    _loop->pause();
    EXPECT_FALSE(_loop->hasManualStarted());
    // Pausing and resuming with no ports makes no source.
    EXPECT_EQ(0u, _factory->count());

    // Started while paused, the source is installed but waits for the resume.
    addPort("port");
    std::shared_ptr<VLManualFrameSource> source = _factory->lastSource();
    ASSERT_NE(nullptr, source);
    EXPECT_TRUE(_loop->hasManualStarted());
    // The source is made while the loop is paused, but it is not started until resume().
    EXPECT_EQ(0, source->startCount());
    _loop->resume();
    ASSERT_TRUE(VLWaitUntil([&] { return source->startCount() == 1; }));
    frame();
    EXPECT_EQ(Log{"port"}, takeLog());

    _loop->pause();
    EXPECT_FALSE(source->isRunning());
    frame(); // a late callback finds the source stopped
    EXPECT_EQ(Log{}, takeLog());
    _loop->resume();
    ASSERT_TRUE(VLWaitUntil([&] { return source->startCount() == 2; }));
}

TEST_F(VLRenderingLoopTest, StopIsFinal) {
    addPort("port");
    std::shared_ptr<VLManualFrameSource> source = _factory->lastSource();
    // stop() invalidates the source. After that, adding ports, start() and resume() make no new
    // source, and the loop never reports started again.
    _loop->stop();
    EXPECT_EQ(1, source->invalidateCount());
    EXPECT_FALSE(_loop->hasManualStarted());
    addPort("later");
    _loop->start();
    _loop->resume();
    _loop->pause();
    EXPECT_FALSE(_loop->hasManualStarted());
    EXPECT_EQ(1u, _factory->count());
    frame();
    EXPECT_EQ(Log{}, takeLog());
}

// One runtime going idle must not hand back the heap another one's frames reuse.
TEST_F(VLRenderingLoopTest, TheHeapIsGivenBackOnlyWhileNoLoopRenders) {
    // The rendering-runtime count is shared by the whole process, so it is measured relative to
    // its value when the test began.
    const int before = VLHeapSettings::renderingRuntimes();
    const auto rendering = [&] { return VLHeapSettings::renderingRuntimes() - before; };
    const auto tick = [&](VLManualFrameSource& source) {
        source.fire();
        onJS([] {});
    };
    auto port = addPort("frames", 0);
    onJS([&] { port->needs = true; });
    std::shared_ptr<VLManualFrameSource> source = _factory->lastSource();
    tick(*source);
    tick(*source);
    EXPECT_EQ(1, rendering());
    // Freed memory may be given back only when no runtime renders, which is checked only when
    // nothing else was rendering before the test.
    EXPECT_TRUE(before > 0 || !VLHeapSettings::giveBackFreedMemoryIfNoneRenders());

    // Idle, then awake again.
    onJS([&] { port->needs = false; });
    tick(*source);
    tick(*source);
    // Two idle ticks take this loop out of the count; with none left rendering, giving memory back
    // is allowed.
    EXPECT_EQ(0, rendering());
    EXPECT_TRUE(before > 0 || VLHeapSettings::giveBackFreedMemoryIfNoneRenders());
    ASSERT_TRUE(VLWaitUntil([&] { return source->stopCount() == 1; }));
    tick(*source); // a late callback finds the source stopped
    EXPECT_EQ(0, rendering());
    onJS([&] { port->needs = true; });
    ASSERT_TRUE(VLWaitUntil([&] { return source->startCount() == 2; }));
    tick(*source);
    EXPECT_EQ(1, rendering());

    // A second loop rendering beside it counts as well, until it goes.
    std::shared_ptr<VLRenderingLoop> other = VLRenderingLoop::create(_runLoop);
    other->addPort(std::make_shared<TestPort>("other", _log));
    // The second loop's port makes it a source of its own, which is now the factory's latest; its
    // tick adds it to the count.
    tick(*_factory->lastSource());
    EXPECT_EQ(2, rendering());
    other.reset();
    // Destroying the second loop removes it from the count at once.
    EXPECT_EQ(1, rendering());

    // Paused, resumed, stopped.
    _loop->pause();
    onJS([] {});
    EXPECT_EQ(0, rendering());
    _loop->resume();
    ASSERT_TRUE(VLWaitUntil([&] { return source->startCount() == 3; }));
    tick(*source);
    EXPECT_EQ(1, rendering());
    _loop->stop();
    // stop() takes the loop out of the count synchronously.
    EXPECT_EQ(0, rendering());
}

TEST_F(VLRenderingLoopTest, ASourceThatCannotBeMadeOrStartedIsTriedAgain) {
    VLLogCapture capture(VLLogFlagDefault);
    // When no source can be made, the loop does not count as started, and the factory counts no
    // source.
    _factory->makesSources = false;
    addPort("port");
    EXPECT_FALSE(_loop->hasManualStarted());

    _factory->makesSources = true;
    _factory->startsSources = false;
    addPort("second");
    // The first source made does not start, so it is invalidated and replaced. The replacement
    // does not start either, and the loop gives up until later.
    ASSERT_EQ(2u, _factory->count());
    EXPECT_EQ(1, _factory->sources()[0]->invalidateCount());
    EXPECT_EQ(1, _factory->sources()[1]->startCount());
    VLLogFlush();
    EXPECT_EQ(
        (Log{"app.velto.engine/VLRenderingLoop default: The display link didn't start, replacing it",
             "app.velto.engine/VLRenderingLoop default: The new display link didn't start either, trying "
             "again later"}),
        capture.lines());
}

TEST_F(VLRenderingLoopTest, TheWatchdogReplacesAQuietSourceWithBackOffButNotWhileTheDisplaySleeps) {
    VLLogCapture capture(VLLogFlagDefault | VLLogFlagInfo);
    addPort("port");
    // The watchdog's first check is one second after the source is installed.
    EXPECT_EQ(std::vector<double>{1.0}, _scheduler->pendingDelays());

    // Quiet: replaced, then again, each check twice as late.
    _scheduler->advance(1.0);
    EXPECT_EQ(2u, _factory->count());
    EXPECT_EQ(1, _factory->sources()[0]->invalidateCount());
    EXPECT_TRUE(_factory->lastSource()->isRunning());
    EXPECT_EQ(std::vector<double>{2.0}, _scheduler->pendingDelays());
    _scheduler->advance(2.0);
    EXPECT_EQ(3u, _factory->count());

    // Calling back again: the interval drops to a second.
    _scheduler->advance(3.9);
    // A callback just before the check (3.9 s in, with 0.1 s left) keeps the current source and
    // resets the interval to one second.
    _factory->lastSource()->fire(false);
    _scheduler->advance(0.1);
    EXPECT_EQ(3u, _factory->count());
    EXPECT_EQ(std::vector<double>{1.0}, _scheduler->pendingDelays());

    // While the display sleeps nothing is replaced, but the interval still grows up to 30 s.
    _provider->asleep = true;
    std::vector<double> intervals;
    for (int check = 0; check < 7; ++check) {
        _scheduler->advance(_scheduler->pendingDelays().at(0));
        intervals.push_back(_scheduler->pendingDelays().at(0));
    }
    // The interval doubles from 2 to 16 and is then held at 30, while the source count stays at
    // three.
    EXPECT_EQ((std::vector<double>{2, 4, 8, 16, 30, 30, 30}), intervals);
    EXPECT_EQ(3u, _factory->count());

    // It lapses while paused and comes back with the source.
    _loop->pause();
    // While paused, the pending check runs out and no new one is scheduled until resume() brings
    // the source back.
    _scheduler->advance(30);
    EXPECT_TRUE(_scheduler->pendingDelays().empty());
    _loop->resume();
    ASSERT_TRUE(VLWaitUntil([&] { return _scheduler->pendingCount() == 1; }));
    EXPECT_EQ(std::vector<double>{1.0}, _scheduler->pendingDelays());

    VLLogFlush();
    const std::string prefix = "app.velto.engine/VLRenderingLoop ";
    EXPECT_EQ(
        (Log{prefix + "default: The display link hasn't called back for 1.0 s, replaced it (started: 1)",
             prefix + "info: The display link is still quiet after 2.0 s, replaced it again (started: 1)",
             prefix + "info: The display link calls back again"}),
        capture.lines());
}

TEST_F(VLRenderingLoopTest, RecordsFrameStatisticsUntilTaken) {
    auto port = addPort("port");
    std::vector<double> tickCosts = {0.02, 0.01};
    size_t tick = 0; // the JavaScript thread's
    // Each tick moves the manual clock forward by its cost, so the loop measures frame time on
    // that clock.
    port->onTick = [&] { _scheduler->clock()->advance(tickCosts.at(tick++)); };
    frame(); // not recorded
    _loop->setRecordsStatistics(true);
    tick = 0;
    frame();
    frame();
    const VLRenderingStatistics statistics = _loop->takeStatistics();
    EXPECT_EQ(2u, statistics.frames);
    EXPECT_EQ(0u, statistics.presentedFrames);
    // 0.02 s is more than 1/60 s (about 0.0167 s); 0.01 s is not.
    EXPECT_EQ(1u, statistics.slowFrames); // longer than 1/60 s
    EXPECT_NEAR(0.03, statistics.totalFrameTime, 1e-9);
    EXPECT_NEAR(0.02, statistics.maximumFrameTime, 1e-9);
    // Taking the statistics resets them to empty.
    EXPECT_EQ(VLRenderingStatistics{}, _loop->takeStatistics());
}

TEST_F(VLRenderingLoopTest, SumsTheMemoryOfLiveReportersOnly) {
    auto big = std::make_shared<TestReporter>(100);
    auto small = std::make_shared<TestReporter>(23);
    auto gone = std::make_shared<TestReporter>(1000);
    _loop->addMemoryReporter(big);
    _loop->addMemoryReporter(gone);
    _loop->addMemoryReporter(small);
    gone.reset();
    // The dropped reporter counts for nothing: 100 + 23 = 123.
    EXPECT_EQ(123u, _loop->renderingMemorySize());
    _loop->addMemoryReporter(small);
    // A reporter added twice is summed twice: 123 + 23 = 146.
    EXPECT_EQ(146u, _loop->renderingMemorySize());
    // Adding memory reporters does not make or start a source.
    EXPECT_FALSE(_loop->hasManualStarted());
}

TEST_F(VLRenderingLoopTest, FollowsDisplayChanges) {
    addPort("port");
    std::shared_ptr<VLManualFrameSource> first = _factory->lastSource();

    // The screens changed: the source reads its rate again.
    VLNotificationCenter::defaultCenter().post(VLScreenParametersDidChangeNotification, _provider.get());
    EXPECT_EQ(1, first->adoptRefreshRateCount());

    // A source that follows the new display stays; one that cannot is replaced, running as before.
    first->setFollowsDisplay(true);
    // The second call with the same ID changes nothing. A source that can follow the display is
    // kept, so the factory still counts one.
    _loop->setDisplayID(9);
    _loop->setDisplayID(9);
    _loop->pause(); // waits for the loop's queue
    EXPECT_EQ(1u, _factory->count());
    _loop->resume();
    // The resume restarts the same source, which gives it a start count of 2.
    ASSERT_TRUE(VLWaitUntil([&] { return first->startCount() == 2; }));
    first->setFollowsDisplay(false);
    // A source that cannot follow is invalidated, and a new source for display 10 takes its place
    // and runs, since the loop was running before.
    _loop->setDisplayID(10);
    ASSERT_TRUE(VLWaitUntil([&] { return _factory->count() == 2; }));
    ASSERT_TRUE(VLWaitUntil([&] { return _factory->lastSource()->isRunning(); }));
    EXPECT_EQ(10u, _factory->lastSource()->displayID());
    EXPECT_EQ(1, first->invalidateCount());
    EXPECT_EQ(10u, _loop->displayID());
}
