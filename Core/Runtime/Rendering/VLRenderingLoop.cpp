/*
 * Turns a frame source's callbacks into ticks for one runtime. The source fires on its own thread;
 * each relevant callback posts at most one block to the run loop's thread, where ports,
 * presentables and the idle count are handled. Making, starting, stopping and replacing sources
 * runs on _displayLinkQueue. Every thread reaches the source pointer only through currentSource
 * and exchangeSource, under _displayLinkLock. The pause, stop, idle and in-flight flags are
 * atomics that each side reads. Blocks posted to other threads hold the loop weakly, so ones that
 * run after it is gone do nothing.
 */
#include "Core/Runtime/Rendering/VLRenderingLoop.h"

#include "Core/Engine/Log/VLLog.h"
#include "Core/Engine/RunLoop/VLRunLoop.h"
#include "Core/Engine/Support/VLProduct.h"
#include "Core/Runtime/Rendering/VLFrameSource.h"
#include "Core/Runtime/Rendering/VLFrameSourceFactory.h"
#include "Core/Runtime/Rendering/VLScreenUpdate.h"
#include "Platform/Foundation/VLClock.h"
#include "Platform/Foundation/VLDelayScheduler.h"
#include "Platform/Foundation/VLDispatchQueue.h"
#include "Platform/Foundation/VLHeapSettings.h"
#include "Platform/WindowServer/VLDisplayProvider.h"

#include <algorithm>
#include <string>

namespace {

constexpr const char* kTag = "VLRenderingLoop";
// In seconds. The watchdog goes back to this after a healthy check and doubles per quiet check, up
// to kLongestWatchInterval: 1, 2, 4, 8, 16, 30.
constexpr double kFirstWatchInterval = 1.0;
constexpr double kLongestWatchInterval = 30.0;
// A source is quiet after three frame periods without a callback, and never sooner than this.
constexpr uint64_t kShortestSilence = 500'000'000;
// In nanoseconds; divided by the target rate it gives three frame periods. At 60 fps that is
// 50,000,000, under kShortestSilence, so the threshold stays 500 ms; only below 6 fps do three
// periods exceed it (5 fps gives 600 ms).
constexpr uint64_t kThreeSeconds = 3'000'000'000;

} // namespace

std::shared_ptr<VLRenderingLoop> VLRenderingLoop::create(const std::shared_ptr<VLRunLoop>& runLoop,
                                                         std::function<PendingWork()> beginPendingWork) {
    // The observers need weak_from_this, which works only once a shared_ptr owns the object, so
    // they are installed after construction rather than in the constructor.
    std::shared_ptr<VLRenderingLoop> loop(new VLRenderingLoop(runLoop, std::move(beginPendingWork)));
    loop->installObservers();
    return loop;
}

// The display is read once here from the main display; later changes come through setDisplayID.
VLRenderingLoop::VLRenderingLoop(const std::shared_ptr<VLRunLoop>& runLoop,
                                 std::function<PendingWork()> beginPendingWork)
    : _runLoop(runLoop), _clock(VLClock::shared()), _scheduler(VLDelayScheduler::shared()),
      _displayProvider(VLDisplayProvider::shared()), _sourceFactory(VLFrameSourceFactory::shared()),
      _beginPendingWork(std::move(beginPendingWork)),
      _displayLinkQueue(VLDispatchQueue::create(std::string(kVLReverseDomainPrefix) + ".display-link")),
      _displayID(_displayProvider->mainDisplayID()) {}

VLRenderingLoop::~VLRenderingLoop() {
    // Leaves the process-wide rendering count balanced even if the loop is destroyed mid-frame.
    noteRendering(false);
    _screenObserver.reset();
    if (_wakeObserver)
        _wakeObserver->invalidate();
    if (_watchCheck)
        _watchCheck->cancel();
    // Whoever still holds the source (a tick in flight) must not keep it ticking.
    if (std::shared_ptr<VLFrameSource> source = exchangeSource(nullptr))
        source->invalidate();
}

void VLRenderingLoop::installObservers() {
    // Both observers capture the loop weakly, so neither keeps it alive. Without a live run loop
    // no wake observer is installed.
    std::weak_ptr<VLRenderingLoop> weak = weak_from_this();
    if (std::shared_ptr<VLRunLoop> runLoop = _runLoop.lock()) {
        _wakeObserver = runLoop->addBeforeWaitingObserver([weak] {
            if (std::shared_ptr<VLRenderingLoop> loop = weak.lock()) {
                loop->wakeIfNeeded();
                loop->holdWorkWhileAFrameIsNeeded();
            }
        });
    }
    _screenObserver = VLNotificationCenter::defaultCenter().addObserver(
        VLScreenParametersDidChangeNotification, nullptr, [weak](const VLNotification&) {
            std::shared_ptr<VLRenderingLoop> loop = weak.lock();
            // A refresh-rate change goes straight to the current source; with no source there is
            // nothing to adapt.
            if (std::shared_ptr<VLFrameSource> source = loop ? loop->currentSource() : nullptr)
                source->adoptRefreshRate();
        });
}

// Ports and presentables.

void VLRenderingLoop::addPort(std::shared_ptr<VLRenderingPort> port) {
    if (!hasManualStarted())
        start();
    // addPort bumps no _portsVersion: tickPorts works from a snapshot, so a newcomer is simply not
    // in the current one, and only removals need detecting.
    performOnJavaScriptThread(
        [port = std::move(port)](VLRenderingLoop& loop) { loop._ports.push_back(port); });
}

void VLRenderingLoop::removePort(const std::shared_ptr<VLRenderingPort>& port) {
    performOnJavaScriptThread([port](VLRenderingLoop& loop) {
        std::erase(loop._ports, port);
        // Tells a tickPorts phase in progress that a port may have left since its snapshot.
        ++loop._portsVersion;
    });
}

void VLRenderingLoop::removeAllPorts() {
    performOnJavaScriptThread([](VLRenderingLoop& loop) {
        loop._ports.clear();
        ++loop._portsVersion;
    });
}

void VLRenderingLoop::registerPresentable(const std::shared_ptr<VLRenderingPresentable>& presentable) {
    if (!hasManualStarted())
        start();
    // Captured weakly, so a presentable released before the block runs is never added; duplicates
    // are found by locking each stored entry.
    performOnJavaScriptThread([weakPresentable = std::weak_ptr(presentable)](VLRenderingLoop& loop) {
        std::shared_ptr<VLRenderingPresentable> presentable = weakPresentable.lock();
        if (!presentable)
            return;
        const bool known = std::any_of(loop._presentables.begin(), loop._presentables.end(),
                                       [&](const auto& entry) { return entry.lock() == presentable; });
        if (!known)
            loop._presentables.push_back(weakPresentable);
    });
}

// Expired entries are skipped here but only erased by forEachPresentable.
std::vector<std::shared_ptr<VLRenderingPresentable>> VLRenderingLoop::presentables() {
    std::vector<std::shared_ptr<VLRenderingPresentable>> alive;
    for (const auto& entry : _presentables)
        if (std::shared_ptr<VLRenderingPresentable> presentable = entry.lock())
            alive.push_back(std::move(presentable));
    return alive;
}

// The source's life.

bool VLRenderingLoop::hasManualStarted() const {
    return currentSource() != nullptr;
}

void VLRenderingLoop::start() {
    // Checked cheaply on the caller's thread, then again on the queue, since another start or a
    // stop may have run in between.
    if (hasManualStarted() || _stopped.load() || !isRunLoopRunning())
        return;
    _displayLinkQueue->sync([this] {
        if (hasManualStarted() || _stopped.load())
            return;
        std::shared_ptr<VLFrameSource> source = makeDisplayLink();
        // A factory that yields nothing leaves the loop without a source, so a later start tries
        // again.
        if (!source)
            return;
        exchangeSource(std::move(source));
        // While paused the source is installed but not run; resume runs it.
        if (!_paused.load())
            runDisplayLink();
    });
}

void VLRenderingLoop::pause() {
    _displayLinkQueue->sync([this] {
        // Set on the queue so it is ordered against resume and the queued wake, which read it
        // there.
        _paused.store(true);
        if (std::shared_ptr<VLFrameSource> source = currentSource())
            source->stop();
    });
    // After any tick already posted, which found the source still running.
    performOnJavaScriptThread([](VLRenderingLoop& loop) {
        loop.noteRendering(false);
        loop.forEachPresentable([](VLRenderingPresentable& presentable) { presentable.finish(); });
        VLScreenUpdateFlush();
    });
}

void VLRenderingLoop::resume() {
    // Does not wait; the weak capture covers a loop destroyed before the block runs.
    _displayLinkQueue->async([weak = weak_from_this()] {
        std::shared_ptr<VLRenderingLoop> loop = weak.lock();
        if (!loop)
            return;
        loop->_paused.store(false);
        // Clears idleness too, so a source that went idle before the pause runs again instead of
        // staying stopped.
        loop->_idle.store(false);
        loop->_idleFrames.store(0);
        if (loop->hasManualStarted())
            loop->runDisplayLink();
    });
}

void VLRenderingLoop::stop() {
    _displayLinkQueue->sync([this] {
        // Never cleared, so start and the watchdog refuse from here on.
        _stopped.store(true);
        if (std::shared_ptr<VLFrameSource> source = exchangeSource(nullptr))
            source->invalidate();
    });
    noteRendering(false);
}

void VLRenderingLoop::setDisplayID(uint32_t displayID) {
    // Setting the same display does nothing. followDisplay reads _displayID when it runs, so quick
    // successive changes end on the latest one.
    if (_displayID.exchange(displayID) == displayID)
        return;
    _displayLinkQueue->async([weak = weak_from_this()] {
        if (std::shared_ptr<VLRenderingLoop> loop = weak.lock())
            loop->followDisplay();
    });
}

void VLRenderingLoop::setPreferredFPS(uint32_t preferredFPS) {
    _preferredFPS.store(preferredFPS);
    applyFrameRateCap();
}

void VLRenderingLoop::setContentPreferredFPS(uint32_t preferredFPS) {
    _contentPreferredFPS.store(preferredFPS);
    applyFrameRateCap();
}

// Zero means no cap from that side. Host 60 and content 0 give 60; host 0 and content 24 give 24;
// host 60 and content 30 give 30; both 0 give 0.
uint32_t VLRenderingLoop::frameRateCap() const {
    const uint32_t host = _preferredFPS.load();
    const uint32_t content = _contentPreferredFPS.load();
    if (host == 0)
        return content;
    if (content == 0)
        return host;
    return std::min(host, content);
}

void VLRenderingLoop::applyFrameRateCap() {
    // Under the same lock as exchangeSource, so a source being swapped in cannot keep a cap
    // computed before this change.
    std::lock_guard lock(_displayLinkLock);
    if (_displayLink)
        _displayLink->setPreferredFPS(frameRateCap());
}

uint32_t VLRenderingLoop::targetFPS() const {
    std::shared_ptr<VLFrameSource> source = currentSource();
    return VLFrameSource::rateForCap(source ? source->updatesPerSecond() : 60, frameRateCap());
}

std::shared_ptr<VLFrameSource> VLRenderingLoop::currentSource() const {
    std::lock_guard lock(_displayLinkLock);
    return _displayLink;
}

std::shared_ptr<VLFrameSource> VLRenderingLoop::exchangeSource(std::shared_ptr<VLFrameSource> source) {
    std::lock_guard lock(_displayLinkLock);
    // The cap is set before the source is published, so no thread sees a new source without it.
    if (source)
        source->setPreferredFPS(frameRateCap());
    std::swap(source, _displayLink);
    // The old source comes back to the caller, which invalidates it outside the lock.
    return source;
}

bool VLRenderingLoop::isRunLoopRunning() const {
    std::shared_ptr<VLRunLoop> runLoop = _runLoop.lock();
    return runLoop && runLoop->isRunning();
}

void VLRenderingLoop::performOnJavaScriptThread(std::function<void(VLRenderingLoop&)> block) {
    // With the run loop gone the block is dropped without running.
    if (std::shared_ptr<VLRunLoop> runLoop = _runLoop.lock()) {
        runLoop->performBlock([weak = weak_from_this(), block = std::move(block)] {
            if (std::shared_ptr<VLRenderingLoop> loop = weak.lock())
                block(*loop);
        });
    }
}

// The loop's queue.

std::shared_ptr<VLFrameSource> VLRenderingLoop::makeDisplayLink() {
    // The callback passes the source that called, so a tick tests that very source rather than
    // whichever is current by then.
    return _sourceFactory->makeFrameSource(
        _displayID.load(),
        [weak = weak_from_this()](const std::shared_ptr<VLFrameSource>& source, bool relevant) {
            if (std::shared_ptr<VLRenderingLoop> loop = weak.lock())
                loop->displayDidUpdate(source, relevant);
        });
}

void VLRenderingLoop::runDisplayLink() {
    // Silence is measured from this start, not from before a pause or idle spell; otherwise the
    // first watchdog check would replace a healthy source.
    _lastCallbackTime.store(_clock->nanoseconds());
    startOrReplaceDisplayLink();
    watchDisplayLink();
}

void VLRenderingLoop::startOrReplaceDisplayLink() {
    std::shared_ptr<VLFrameSource> source = currentSource();
    // Nothing to do without a source; a replacement is made only when start fails.
    if (!source || source->start())
        return;
    VLLogDefault(kTag, "The display link didn't start, replacing it");
    if (!replaceDisplayLink())
        VLLogDefault(kTag, "The new display link didn't start either, trying again later");
}

// Keeps the old source when no new one can be made: it may yet come back.
bool VLRenderingLoop::replaceDisplayLink() {
    std::shared_ptr<VLFrameSource> source = makeDisplayLink();
    if (!source)
        return false;
    // The old source is invalidated only once a new one exists and is installed.
    if (std::shared_ptr<VLFrameSource> old = exchangeSource(source))
        old->invalidate();
    return source->start();
}

void VLRenderingLoop::followDisplay() {
    std::shared_ptr<VLFrameSource> current = currentSource();
    // The source first tries to follow the display itself; only when it cannot is it replaced.
    if (!current || current->followDisplay(_displayID.load()))
        return;
    const bool wasRunning = current->isRunning();
    std::shared_ptr<VLFrameSource> source = makeDisplayLink();
    if (!source)
        return;
    exchangeSource(source);
    current->invalidate();
    // The new source starts only if the old one ran, so a paused or idle loop stays quiet. If none
    // can be made, the old source stays on the old display.
    if (wasRunning && !source->start())
        VLLogDefault(kTag, "The display link on the new display didn't start, trying again later");
}

void VLRenderingLoop::watchDisplayLink() {
    // Keeps at most one check pending; checkDisplayLink clears the flag before it rearms.
    if (_watching)
        return;
    _watching = true;
    _watchCheck = _scheduler->after(_watchInterval, _displayLinkQueue, [weak = weak_from_this()] {
        // On the queue already unless a test's scheduler runs it elsewhere.
        if (std::shared_ptr<VLRenderingLoop> loop = weak.lock())
            loop->_displayLinkQueue->sync([&] { loop->checkDisplayLink(); });
    });
}

void VLRenderingLoop::checkDisplayLink() {
    _watching = false;
    // The watch ends here without rearming; runDisplayLink starts it again with the interval back
    // at one second.
    if (_stopped.load() || _paused.load() || _idle.load() || !hasManualStarted()) {
        _watchInterval = kFirstWatchInterval;
        return;
    }
    const uint64_t now = _clock->nanoseconds();
    const uint64_t last = _lastCallbackTime.load();
    // A callback stored after now was read would make last exceed now; this gives 0 instead of
    // wrapping.
    const uint64_t silence = now > last ? now - last : 0;
    const uint32_t target = std::max<uint32_t>(targetFPS(), 1);
    const uint64_t threshold =
        std::max<uint64_t>(kShortestSilence, static_cast<uint32_t>(kThreeSeconds / target));
    // Example: at 60 fps with the last callback 700 ms ago, 700 ms reaches the 500 ms threshold,
    // so the source is replaced and the interval goes from 1 to 2 seconds.
    if (silence >= threshold) {
        // A sleeping display is expected to be silent: no replacement, but the interval still
        // backs off.
        if (!_displayProvider->isAsleep(_displayID.load())) {
            // The next check measures silence from this replacement.
            _lastCallbackTime.store(now);
            // An int so it prints with %d.
            const int started = replaceDisplayLink();
            const double seconds = static_cast<double>(silence) / 1e9;
            if (_watchInterval > kFirstWatchInterval)
                VLLogInfo(kTag,
                          "The display link is still quiet after %.1f s, replaced it again (started: %d)",
                          seconds, started);
            else
                VLLogDefault(kTag,
                             "The display link hasn't called back for %.1f s, replaced it (started: %d)",
                             seconds, started);
        }
        _watchInterval = std::min(_watchInterval * 2, kLongestWatchInterval);
    } else {
        if (_watchInterval > kFirstWatchInterval)
            VLLogInfo(kTag, "The display link calls back again");
        _watchInterval = kFirstWatchInterval;
    }
    watchDisplayLink();
}

// The source's callback thread.

void VLRenderingLoop::displayDidUpdate(const std::shared_ptr<VLFrameSource>& source, bool relevant) {
    // Stored even for callbacks that tick nothing, so the watchdog sees the source alive.
    _lastCallbackTime.store(_clock->nanoseconds());
    if (!relevant)
        return;
    std::shared_ptr<VLRunLoop> runLoop = _runLoop.lock();
    // At most one tick queued or running: a busy JavaScript thread gets fewer ticks, never a backlog.
    if (!runLoop || !runLoop->isRunning() || _frameInFlight.exchange(true))
        return;
    const bool recording = _recordsStatistics.load();
    // Taken on the callback thread before posting, so the recorded duration covers the wait in the
    // run loop's queue as well as the tick.
    const uint64_t start = recording ? _clock->nanoseconds() : 0;
    // The block holds the source strongly, so onRendering can test it even after it was replaced.
    runLoop->performBlock([weak = weak_from_this(), source, recording, start] {
        std::shared_ptr<VLRenderingLoop> loop = weak.lock();
        if (!loop)
            return;
        const bool presented = loop->onRendering(*source);
        // Cleared before the idle test, so the next callback may post again as soon as this tick
        // ends.
        loop->_frameInFlight.store(false);
        if (recording)
            loop->recordFrame(static_cast<double>(loop->_clock->nanoseconds() - start) / 1e9, presented);
        loop->stopIfIdle();
    });
}

// The JavaScript thread.

bool VLRenderingLoop::onRendering(const VLFrameSource& source) {
    // A source stopped since the tick was posted (pause, idleness, replacement) gets no tick and
    // counts as not presented.
    if (!source.isRunning())
        return false;
    // A tick that comes while the source is being stopped for idleness does not count.
    noteRendering(!_idle.load() && !_paused.load());
    tickPorts();
    bool presented = false;
    forEachPresentable(
        [&](VLRenderingPresentable& presentable) { presented = presentable.present() || presented; });
    VLScreenUpdateFlush();
    // A frame that presented or still needs work resets the count; stopIfIdle acts once it reaches
    // two.
    if (presented || needsFrame())
        _idleFrames.store(0);
    else
        _idleFrames.fetch_add(1);
    return presented;
}

void VLRenderingLoop::tickPorts() {
    // Each phase takes a fresh snapshot, so a port of phase 1 added during phase 0 is ticked in
    // the same call.
    for (int64_t phase = 0; phase <= 1; ++phase) {
        // A port added by an earlier tick waits for the next phase; one removed by it is skipped.
        const uint64_t version = _portsVersion;
        _portsInPhase.assign(_ports.begin(), _ports.end());
        for (const std::shared_ptr<VLRenderingPort>& port : _portsInPhase) {
            // The search runs only when a removal happened since the snapshot.
            const bool removed =
                _portsVersion != version && std::find(_ports.begin(), _ports.end(), port) == _ports.end();
            if (!removed && port->renderingPhase() == phase)
                port->handleRenderingTick();
        }
        // Drops the references but keeps the capacity for the next tick.
        _portsInPhase.clear();
    }
}

void VLRenderingLoop::forEachPresentable(const std::function<void(VLRenderingPresentable&)>& block) {
    // A copy, since a presentable may register others while it presents.
    const std::vector<std::weak_ptr<VLRenderingPresentable>> entries = _presentables;
    for (const auto& entry : entries)
        if (std::shared_ptr<VLRenderingPresentable> presentable = entry.lock())
            block(*presentable);
    std::erase_if(_presentables, [](const auto& entry) { return entry.expired(); });
}

bool VLRenderingLoop::needsFrame() {
    // A held screen update counts as needing a frame.
    if (VLScreenUpdateIsHeld())
        return true;
    for (const std::shared_ptr<VLRenderingPort>& port : _ports)
        if (port->needsRenderingTick())
            return true;
    for (const auto& entry : _presentables)
        if (std::shared_ptr<VLRenderingPresentable> presentable = entry.lock();
            presentable && presentable->needsPresenting())
            return true;
    return false;
}

void VLRenderingLoop::holdWorkWhileAFrameIsNeeded() {
    if (!_beginPendingWork || _paused.load() || _stopped.load() || !needsFrame()) {
        // Releasing the work lets a waiter for the runtime's end go on.
        _frameWork.reset();
        return;
    }
    // Made once per stretch of need, not once per sleep.
    if (!_frameWork)
        _frameWork = _beginPendingWork();
}

void VLRenderingLoop::stopIfIdle() {
    // The exchange lets only the first of concurrent callers stop the source.
    if (_idleFrames.load() < 2 || _idle.exchange(true))
        return;
    noteRendering(false);
    // Numbers the idle spell. Idle once gives spell 1; a wake and a second idle give 2, so the
    // delayed memory give-back from spell 1 sees a mismatch and does nothing.
    const uint64_t spell = _idleSpells.fetch_add(1) + 1;
    _displayLinkQueue->async([weak = weak_from_this(), spell] {
        std::shared_ptr<VLRenderingLoop> loop = weak.lock();
        std::shared_ptr<VLFrameSource> source = loop ? loop->currentSource() : nullptr;
        // Rechecked on the queue: a wake between posting and running has cleared idleness.
        if (!source || !loop->_idle.load())
            return;
        source->stop();
        // Work that arrived during the hand-over starts the source again at once.
        loop->performOnJavaScriptThread([](VLRenderingLoop& loop) { loop.wakeIfNeeded(); });
        loop->giveBackMemoryIfStillIdle(spell);
    });
}

// The heap keeps what frames free for the next ones; a runtime that stopped drawing for a while hands it
// back, unless another one still draws (the last to stop hands back for all). Not at once: a widget that
// draws now and then would fault its next frame in again each time.
void VLRenderingLoop::giveBackMemoryIfStillIdle(uint64_t spell) {
    _displayLinkQueue->after(std::chrono::milliseconds(VLHeapSettings::kIdleDelayMilliseconds),
                             [weak = weak_from_this(), spell] {
                                 std::shared_ptr<VLRenderingLoop> loop = weak.lock();
                                 // Still idle and still the same spell after the delay; any wake
                                 // in between cancels the give-back.
                                 if (loop && loop->_idle.load() && loop->_idleSpells.load() == spell)
                                     VLHeapSettings::giveBackFreedMemoryIfNoneRenders();
                             });
}

void VLRenderingLoop::noteRendering(bool rendering) {
    // Only changes reach VLHeapSettings, so its starts and stops stay paired however often this is
    // called.
    if (_rendering.exchange(rendering) == rendering)
        return;
    if (rendering)
        VLHeapSettings::renderingDidStart();
    else
        VLHeapSettings::renderingDidStop();
}

void VLRenderingLoop::wakeIfNeeded() {
    if (!_idle.load() || !needsFrame())
        return;
    // Reset even when another caller already cleared idleness.
    _idleFrames.store(0);
    // The exchange lets only one caller post the restart.
    if (!_idle.exchange(false))
        return;
    _lastCallbackTime.store(_clock->nanoseconds());
    _displayLinkQueue->async([weak = weak_from_this()] {
        std::shared_ptr<VLRenderingLoop> loop = weak.lock();
        // A pause or a new idle spell since the post leaves the source stopped.
        if (loop && !loop->_idle.load() && !loop->_paused.load() && loop->hasManualStarted())
            loop->runDisplayLink();
    });
}

void VLRenderingLoop::recordFrame(double duration, bool presented) {
    // Read before taking the lock, since it takes _displayLinkLock.
    const uint32_t target = targetFPS();
    std::lock_guard lock(_statisticsLock);
    ++_statistics.frames;
    if (presented)
        ++_statistics.presentedFrames;
    // Slow means longer than one target frame: at 60 fps the limit is about 16.7 ms, so a 20 ms
    // tick is slow. A target of 0 marks no frame slow.
    if (target != 0 && duration > 1.0 / target)
        ++_statistics.slowFrames;
    _statistics.totalFrameTime += duration;
    _statistics.maximumFrameTime = std::max(_statistics.maximumFrameTime, duration);
}

VLRenderingStatistics VLRenderingLoop::takeStatistics() {
    std::lock_guard lock(_statisticsLock);
    // Hands back what was recorded and starts over from empty statistics.
    return std::exchange(_statistics, {});
}

// Memory.

void VLRenderingLoop::addMemoryReporter(const std::shared_ptr<VLRenderingMemoryReporting>& reporter) {
    std::lock_guard lock(_memoryReportersLock);
    _memoryReporters.push_back(reporter);
}

uint64_t VLRenderingLoop::renderingMemorySize() {
    std::vector<std::shared_ptr<VLRenderingMemoryReporting>> reporters;
    {
        std::lock_guard lock(_memoryReportersLock);
        // Reporters are collected under the lock but queried after it, so the lock is not held
        // while they run.
        for (const auto& entry : _memoryReporters)
            if (std::shared_ptr<VLRenderingMemoryReporting> reporter = entry.lock())
                reporters.push_back(std::move(reporter));
        std::erase_if(_memoryReporters, [](const auto& entry) { return entry.expired(); });
    }
    uint64_t total = 0;
    for (const auto& reporter : reporters)
        total += reporter->renderingMemorySize();
    return total;
}
