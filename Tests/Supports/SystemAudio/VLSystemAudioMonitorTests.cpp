/*
 * Tests VLSystemAudioMonitor against the in-memory backend, on a manual clock and scheduler. The
 * tests check how long reads keep audio wanted, how long capture lingers after other programs
 * stop, and when silence seems denied. They also cover how restarts back off and how a host source
 * replaces local capture. The fixture's advance moves time in ticks of at most 0.25 s, flushing
 * the monitor and feeding `heard` each tick, so expectations fall on tick boundaries. Two tests
 * race reads against the stopping tick or against queued updates, to check that a read is neither
 * lost nor reported without its asking.
 */
#include "Supports/SystemAudio/VLSystemAudioMonitor.h"

#include "Core/Engine/Log/VLLog.h"
#include "Core/Launcher/Services/VLSystemAudioMonitorContract.h"
#include "Core/Launcher/Services/VLSystemAudioSource.h"
#include "Platform/Foundation/VLMainQueue.h"
#include "Platform/Foundation/VLManualClock.h"
#include "Platform/Foundation/VLManualDelayScheduler.h"
#include "Platform/Foundation/VLNotificationCenter.h"
#include "Platform/Foundation/VLUserDefaults.h"
#include "Supports/SystemAudio/VLSystemAudioObserver.h"
#include "Tests/Support/VLLogCapture.h"
#include "Tests/Supports/SystemAudio/VLFakeSystemAudioBackend.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace {

// The pid the fake backend reports as another program playing.
constexpr pid_t kOtherPlayer = 4242;
constexpr double kStart = 1000;

// Records every activity change it is told, in order; `live` sets what it answers when asked
// whether it is live.
class ActivityObserver final : public VLSystemAudioObserver {
public:
    void systemAudioMonitorActiveDidChange(bool active) override {
        std::lock_guard lock(_lock);
        _told.push_back(active);
    }
    bool systemAudioObserverIsLive() override { return live; }
    std::vector<bool> told() {
        std::lock_guard lock(_lock);
        return _told;
    }

    std::atomic<bool> live{true};

private:
    std::mutex _lock;
    std::vector<bool> _told;
};

// Records each (wanted, mayAsk) pair it is told and counts access rechecks.
class RecordingSource final : public VLSystemAudioSource {
public:
    void systemAudioWantedDidChange(bool wanted, bool mayAsk) override {
        std::lock_guard lock(_lock);
        _told.emplace_back(wanted, mayAsk);
    }
    void systemAudioAccessShouldBeRechecked() override { ++rechecks; }
    std::vector<std::pair<bool, bool>> told() {
        std::lock_guard lock(_lock);
        return _told;
    }

    std::atomic<int> rechecks{0};

private:
    std::mutex _lock;
    std::vector<std::pair<bool, bool>> _told;
};

// A monitor on a fake server and manual time, at 1000 s; "build-1" is this build's code requirement.
class SystemAudioMonitorTest : public testing::Test {
protected:
    SystemAudioMonitorTest() {
        // 1000 s is 1e12 ns on the manual clock.
        scheduler->clock()->setNanoseconds(uint64_t(kStart * 1e9));
        monitor = VLSystemAudioMonitor::create({backend, scheduler->clock(), scheduler, defaults, "build-1"});
    }

    double now() const { return scheduler->clock()->seconds(); }
    // Moves time on tick by tick, letting the queue run what each brings, and handing in what plays.
    void advance(double seconds) {
        // Flushing first runs what is already queued at the current time.
        monitor->flush();
        const double end = now() + seconds;
        // The 1e-9 slack keeps rounding in the sums from adding a near-empty extra tick.
        // advance(1.75) is seven ticks of 0.25 s.
        while (now() < end - 1e-9) {
            // The last step is shorter when needed: advance(0.1) is a single 0.1 s tick.
            scheduler->advance(std::min(0.25, end - now()));
            monitor->flush();
            // The capture gets samples only after the tick's queue has run. The fake drops them
            // (returns false) while nothing captures.
            if (heard)
                backend->feed(*heard);
        }
    }
    // Watches with a live observer that may ask, while another program plays; returns when capturing.
    std::shared_ptr<ActivityObserver> captureWhileOthersPlay(bool mayAsk = true) {
        auto observer = std::make_shared<ActivityObserver>();
        monitor->addObserver(observer, mayAsk);
        // The flush must come before setPlaying: the fake reaches the monitor only through
        // handlers that startWatching stored.
        monitor->flush();
        backend->setPlaying(kOtherPlayer, true);
        monitor->flush();
        return observer;
    }
    void rememberCapturedSound() {
        // Marks this build as one that captured sound before, which lets a capture start without a
        // reader that may ask.
        defaults->setObject("VLSystemAudioMonitorCapturedSoundRequirement", "build-1");
    }

    std::shared_ptr<VLManualDelayScheduler> scheduler = std::make_shared<VLManualDelayScheduler>();
    std::shared_ptr<VLFakeSystemAudioBackend> backend = std::make_shared<VLFakeSystemAudioBackend>();
    std::shared_ptr<VLUserDefaults> defaults = std::make_shared<VLUserDefaults>();
    std::shared_ptr<VLSystemAudioMonitor> monitor;
    // Fed after every tick of advance.
    std::optional<float> heard; // what the capture gets at each tick; nothing: no samples at all
};

// Runs what the main queue holds so far.
void drainMainQueue() {
    // Queues a marker and runs the main queue until it has run, so what was queued ahead of it has
    // run too.
    bool drained = false;
    VLMainQueue::async([&] { drained = true; });
    ASSERT_TRUE(VLMainQueue::runUntil([&] { return drained; }));
}

} // namespace

TEST_F(SystemAudioMonitorTest, AReadKeepsAudioWantedForLessThanTwoSeconds) {
    rememberCapturedSound();
    backend->setPlaying(kOtherPlayer, true);
    monitor->noteReadMayAsk(false);
    monitor->flush();
    EXPECT_TRUE(monitor->isWatching());
    EXPECT_TRUE(monitor->isCapturing()) << "a build that captured before needs no asking reader";
    advance(1.75);
    EXPECT_TRUE(monitor->isCapturing());
    // Reaches 2.0 s after the read: the window is under two seconds, so this tick stops capture
    // and watching.
    advance(0.25); // the tick 2.0 s after the read
    EXPECT_FALSE(monitor->isCapturing());
    EXPECT_FALSE(monitor->isWatching());
    EXPECT_FALSE(backend->watching());

    // The second read, 0.1 s after the first, starts its own window. At 1.9 s after it, still
    // capturing; at 2.15 s, watching has ended.
    monitor->noteReadMayAsk(false);
    advance(0.1);
    monitor->noteReadMayAsk(false);
    advance(1.9); // the tick 1.9 s after the second read
    EXPECT_TRUE(monitor->isCapturing());
    advance(0.25);
    EXPECT_FALSE(monitor->isWatching());
}

TEST_F(SystemAudioMonitorTest, CaptureGoesOnForThreeSecondsAfterOthersStop) {
    auto observer = captureWhileOthersPlay();
    ASSERT_TRUE(monitor->isCapturing());
    // The monitor excludes its own process from the capture.
    EXPECT_TRUE(backend->excluded().contains(getpid()));
    backend->setPlaying(kOtherPlayer, false);
    // Capture still runs at 2.75 s after the others stopped, and ends at the 3.0 s tick.
    advance(2.75);
    EXPECT_TRUE(monitor->isCapturing());
    advance(0.25);
    EXPECT_FALSE(monitor->isCapturing());
    EXPECT_TRUE(monitor->isWatching()) << "still wanted by the observer";
}

TEST_F(SystemAudioMonitorTest, OnlyAReaderThatMayAskStartsTheFirstCapture) {
    auto observer = captureWhileOthersPlay(false);
    advance(1);
    EXPECT_TRUE(monitor->isWatching());
    EXPECT_EQ(backend->starts(), 0);
    monitor->noteReadMayAsk(true);
    advance(0.25);
    EXPECT_TRUE(monitor->isCapturing());
}

TEST_F(SystemAudioMonitorTest, OnlySilenceWhileOthersPlaySeemsDeniedOnceUntilSoundComes) {
    // Runs the notifications earlier monitors posted, so they aren't counted here.
    drainMainQueue(); // what other monitors posted
    int notifications = 0;
    auto token = VLNotificationCenter::defaultCenter().addObserver(
        VLManagerSystemAudioAccessDidChangeNotification, nullptr,
        [&](const VLNotification&) { ++notifications; });
    auto observer = captureWhileOthersPlay();
    // Silence while another program plays: after more than 3 s of it the capture seems denied.
    heard = 0.0f;
    advance(3);
    EXPECT_FALSE(monitor->seemsDenied()) << "3 s is not yet more than 3 s";
    advance(0.25);
    EXPECT_TRUE(monitor->seemsDenied());
    // Two more seconds of silence bring no second notification: it is sent once per change.
    advance(2);
    drainMainQueue();
    EXPECT_EQ(notifications, 1);

    heard = 0.5f;
    // Two ticks: samples fed after the first tick are seen at the second.
    advance(0.5); // heard after one tick, seen at the next
    EXPECT_FALSE(monitor->seemsDenied());
    drainMainQueue();
    EXPECT_EQ(notifications, 2);
    EXPECT_TRUE(monitor->hasCapturedSound()) << "this build is remembered";
    EXPECT_TRUE(monitor->isActive());
    EXPECT_EQ(observer->told(), (std::vector<bool>{false, true}));
    heard = 0.0f;
    advance(1);
    EXPECT_FALSE(monitor->isActive()) << "a second after the last sound";
}

TEST_F(SystemAudioMonitorTest, ADeniedCaptureRestartsAfter10Then20Then40ThenEvery80Seconds) {
    // Silence never comes, as `heard` stays empty. Six restarts at 10, 20, 40 and then 80 s apart
    // take about 1240 ticks.
    auto observer = captureWhileOthersPlay();
    std::vector<double> restarts;
    int starts = backend->starts();
    double last = now();
    while (restarts.size() < 6) {
        advance(0.25);
        if (backend->starts() != starts) {
            starts = backend->starts();
            restarts.push_back(now() - last);
            last = now();
        }
    }
    // Each restart comes at the first tick past the interval.
    const std::vector<double> expected{10.25, 20.25, 40.25, 80.25, 80.25, 80.25};
    for (size_t index = 0; index < expected.size(); ++index)
        EXPECT_NEAR(restarts[index], expected[index], 1e-6) << index;
    EXPECT_TRUE(monitor->seemsDenied());
}

TEST_F(SystemAudioMonitorTest, ARecheckOfAYoungDeniedCaptureWaitsUntilItIsThreeSecondsOld) {
    VLLogCapture log(VLLogFlagInfo | VLLogFlagDefault);
    auto observer = captureWhileOthersPlay();
    // The first restart comes at 10.25 s, so the new capture starts at about 1010.25 s.
    advance(10.25); // denied, and restarted a first time
    ASSERT_EQ(backend->starts(), 2);
    advance(1);
    // Asked when the capture is 1 s old. No restart at 2.75 s, one at 3.0 s.
    monitor->recheckAccess();
    advance(1.75);
    EXPECT_EQ(backend->starts(), 2);
    advance(0.25);
    EXPECT_EQ(backend->starts(), 3) << "3 s old";
    // After the recheck the back-off starts again at 10 s, and 10 s without the extra tick isn't
    // past it.
    advance(10);
    EXPECT_EQ(backend->starts(), 3) << "once, then the back-off from 10 s again";
    VLLogFlush();
    const std::vector<std::string> lines = log.lines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) {
                                return line.find("Checking System Audio Recording again") !=
                                       std::string::npos;
                            }),
              1);
}

TEST_F(SystemAudioMonitorTest, AFailedStartWaitsTenSecondsAndARateChangeRestarts) {
    VLLogCapture log(VLLogFlagDefault);
    // A start that fails with status -2 at the tap step. It is cleared at once, so only the wait
    // decides the retry.
    backend->setFailure({-2, VLSystemAudioCaptureBackend::Step::Tap});
    auto observer = captureWhileOthersPlay();
    EXPECT_FALSE(monitor->isCapturing());
    backend->setFailure({});
    // At 10 s no retry yet; at 10.25 s the second start succeeds.
    advance(10);
    EXPECT_EQ(backend->starts(), 1);
    advance(0.25);
    EXPECT_EQ(backend->starts(), 2);
    EXPECT_TRUE(monitor->isCapturing());
    // A new nominal rate restarts the capture within one tick.
    backend->setRate(44100);
    advance(0.25);
    EXPECT_EQ(backend->starts(), 3);
    VLLogFlush();
    const std::vector<std::string> lines = log.lines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
        return line.find("Can't make the process tap: -2") != std::string::npos;
    }));
}

TEST_F(SystemAudioMonitorTest, TheSourceHearsWhatIsWantedAndFramesOfOtherLengthsOnlyBringActivity) {
    auto source = std::make_shared<RecordingSource>();
    monitor->setSource(source);
    // With a source set, the monitor tells the source it is wanted and doesn't watch the backend
    // itself.
    monitor->noteReadMayAsk(true);
    monitor->flush();
    EXPECT_EQ(source->told(), (std::vector<std::pair<bool, bool>>{{true, true}}));
    EXPECT_FALSE(backend->watching()) << "the host captures";

    VLSystemAudioSnapshot snapshot;
    snapshot.bands[3] = 0.5f;
    const VLData frame = VLSystemAudioFrameFromSnapshot(snapshot);
    // Only the frame made from a snapshot becomes currentFrame; the 515-byte frame after it leaves
    // currentFrame as it was. Once both are in, the monitor is active and seems denied, and no
    // restricted snapshot can be read.
    monitor->receiveFrame(frame, std::nullopt, false, false);
    monitor->receiveFrame(VLData(515, 9), VLData(515, 9), true, true);
    monitor->flush();
    EXPECT_EQ(monitor->currentFrame(), frame);
    EXPECT_FALSE(monitor->readRestrictedSnapshot(snapshot));
    EXPECT_TRUE(monitor->isActive());
    EXPECT_TRUE(monitor->seemsDenied());

    monitor->recheckAccess();
    EXPECT_EQ(source->rechecks, 1) << "at once, on the caller's thread";
    // Two seconds after the read nothing is wanted, and the source is told (false, false).
    advance(2);
    EXPECT_EQ(source->told(), (std::vector<std::pair<bool, bool>>{{true, true}, {false, false}}));
    EXPECT_FALSE(monitor->isActive()) << "nobody wants it any more";

    // A new source keeps the last frame until it sends its own. No source at all resets
    // currentFrame to VLData(516, 0).
    monitor->setSource(std::make_shared<RecordingSource>());
    monitor->flush();
    EXPECT_EQ(monitor->currentFrame(), frame) << "kept until the new source's first frame";
    monitor->setSource(nullptr);
    monitor->flush();
    EXPECT_EQ(monitor->currentFrame(), VLData(516, 0));
}

TEST_F(SystemAudioMonitorTest, AReadWhileTheTickStopsForTheLastOneKeepsAudioWanted) {
    // The tick that finds the last read gone meets a new read while it stops the capture, before it stops
    // watching: the read that saw it still watching is not lost.
    rememberCapturedSound();
    backend->setPlaying(kOtherPlayer, true);
    monitor->noteReadMayAsk(false);
    monitor->flush();
    ASSERT_TRUE(backend->capturing());
    // Runs the read inside stopCapture, on the tick's own call. That is after the capture stopped
    // and before watching stops.
    backend->whenStoppingCapture([&] { monitor->noteReadMayAsk(false); });
    // Reaches the tick that finds the first read expired.
    advance(2);
    monitor->flush(); // what the tick queued
    EXPECT_TRUE(monitor->isWatching());
    EXPECT_TRUE(backend->capturing());
}

TEST_F(SystemAudioMonitorTest, TheSourceNeverHearsAReadThatMayAskAsOneThatMayNot) {
    // Updates run back to back on the queue (each setting of the source tells it afresh) while reads that
    // may ask come in, each after the last one's window: every update sees nothing wanted, or wanted with
    // asking, and never the read without its asking.
    // Each round meets a few reads, and no more: each read queues an update, and reads left unbounded
    // outran a starved queue until the process held gigabytes.
    constexpr int kRounds = 1000;
    // The updates thread waits for at least one read per round, and the reading loop stops after
    // 16 reads until the round ends. This keeps the two interleaved without letting reads pile up.
    constexpr int kReadsPerRound = 16;
    auto source = std::make_shared<RecordingSource>();
    std::mutex mutex;
    std::condition_variable changed;
    int roundsDone = 0;   // guarded by mutex
    int readsOfRound = 0; // guarded by mutex
    std::thread updates([&] {
        for (int round = 1; round <= kRounds; ++round) {
            // Eight settings of the source queue eight updates back to back, each telling the
            // source afresh.
            for (int queued = 0; queued < 8; ++queued)
                monitor->setSource(source);
            monitor->flush();
            std::unique_lock lock(mutex);
            // Waits for at least one read in this round, so updates and reads overlap in every
            // round.
            changed.wait(lock, [&] { return readsOfRound > 0; });
            roundsDone = round;
            readsOfRound = 0;
            changed.notify_all();
        }
    });
    for (;;) {
        {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return readsOfRound < kReadsPerRound || roundsDone == kRounds; });
            if (roundsDone == kRounds)
                break;
            ++readsOfRound;
            changed.notify_all();
        }
        monitor->noteReadMayAsk(true);
        // 2.5 s is past the 2 s window, so each read starts a new wanted period rather than
        // extending the last.
        scheduler->clock()->advance(2.5);
    }
    updates.join();
    const std::vector<std::pair<bool, bool>> told = source->told();
    // Counts updates that reported the read as wanted without its asking.
    EXPECT_EQ(std::count(told.begin(), told.end(), std::pair(true, false)), 0) << told.size() << " told";
}
