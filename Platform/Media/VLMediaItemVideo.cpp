// The pictures of VLMediaItem: its video track, its outputs, and the clock of a medium without sound.
#include "Platform/Media/VLMediaItem.h"

#include "Platform/Foundation/VLClock.h"
#include "Platform/Foundation/VLDelayScheduler.h"
#include "Platform/Foundation/VLMainQueue.h"
#include "Platform/Media/VLMediaInput.h"
#include "Platform/Media/VLMediaSharedByteSource.h"
#include "Platform/Media/VLMediaVideoDecoder.h"
#include "Platform/Media/VLMediaVideoOutput.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <cmath>

// Creates the video track if the input has a video stream. With an audio stream, the track reads
// through its own reader, for which _source must be a VLMediaSharedByteSource. Picture wanters
// counted before the track existed are applied, and watchers queued by pictureAfter are called.
void VLMediaItem::openVideo() {
    if (!VLMediaVideoDecoder::hasVideo(*_input))
        return;
    // Pictures without sound take the opened input over, rather than reading the medium's head again.
    std::shared_ptr<VLMediaVideoTrack> track =
        av_find_best_stream(_input->format(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0) < 0
            ? VLMediaVideoTrack::create(
                  _source, [this] { wake(); }, std::move(_input))
            : VLMediaVideoTrack::create(
                  std::static_pointer_cast<VLMediaSharedByteSource>(_source)->makeReader(),
                  [this] { wake(); });
    // The watchers are taken out under the lock but called after it is released, so none runs
    // while _videoLock is held.
    std::vector<VLMediaVideoTrack::Watcher> watchers;
    {
        std::lock_guard lock(_videoLock);
        // Each output added before the track existed is counted in _pictureWanters and passed on
        // here.
        for (int wanter = 0; wanter < _pictureWanters; ++wanter)
            track->addPictureWanter();
        _video = std::move(track);
        watchers = std::exchange(_pictureWatchers, {});
    }
    for (const VLMediaVideoTrack::Watcher& watcher : watchers)
        watcher();
}

// Waits for the video track, if there is one, to become ready, following seeks meanwhile. Without
// a track it falls through at once. On the path without sound it then starts the clock at the
// asked rate. It returns false on unloading or a track failure.
bool VLMediaItem::waitForVideo() {
    while (_video) {
        // Read before the checks, so a wake() during them ends the wait below at once.
        const uint32_t seen = _wakeups.load(std::memory_order_acquire);
        if (_unloading)
            return false;
        if (VLErrorRef failure = _video->failure()) {
            fail(failure);
            return false;
        }
        // A seek asked before the item is ready is done first, so that its picture is the first shown.
        if (_withoutSound)
            followWithoutSound();
        else
            follow();
        if (_video->isReady())
            break;
        waitForWork(seen);
    }
    if (_withoutSound) {
        // The clock starts once there is something to show.
        const double duration = _video->duration();
        bool repositionWaits = false;
        const double rate = askedRate(repositionWaits);
        std::lock_guard lock(_timeLock);
        _clockRate = rate;
        // An unknown duration gives a far end time of 1e9 seconds.
        _endTime = std::isfinite(duration) ? duration : 1e9;
        // A seek taken before readiness may have anchored past the end, so the anchor is pulled
        // back.
        _anchorTime = std::min(_anchorTime, _endTime);
        _clockStart = VLClock::shared()->seconds();
    }
    _ready = true;
    publish();
    if (_withoutSound)
        post([](VLMediaItem& item) { item.scheduleClockEnd(); });
    return true;
}

// Loop for pictures without sound. The clock runs from _anchorTime and _clockStart, so each pass
// only follows seeks, reports a track failure and publishes.
void VLMediaItem::playWithoutSound() {
    for (;;) {
        const uint32_t seen = _wakeups.load(std::memory_order_acquire);
        if (_unloading)
            return;
        followWithoutSound();
        if (VLErrorRef failure = _video->failure())
            fail(failure);
        publish();
        waitForWork(seen);
    }
}

// Takes a pending seek: the clock is anchored at the target and restarted now, and the track
// seeks. The seek is told finished once the track is ready, which may be on a later pass.
void VLMediaItem::followWithoutSound() {
    std::optional<double> seekTime;
    uint64_t seekNumber = 0;
    {
        std::lock_guard lock(_commandLock);
        seekTime = std::exchange(_commands.seekTime, std::nullopt);
        seekNumber = _commands.seekNumber;
    }
    if (seekTime) {
        // Also where a seek asked before the item knew it had no sound starts the clock.
        double target = std::max(*seekTime, 0.0);
        {
            std::lock_guard lock(_timeLock);
            // Only a positive end bounds the target.
            if (_endTime > 0)
                target = std::min(target, _endTime);
            _anchorTime = target;
            _clockStart = VLClock::shared()->seconds();
        }
        _video->seek(target);
        _seekToTell = seekNumber;
    }
    if (_seekToTell && _video->isReady())
        tellSeekFinished();
}

// Re-anchors the clock without sound at the seek time, or at the time reached so far, and sets the
// new rate under _timeLock. With sound it does nothing. The end timer is then rescheduled on the
// main queue, directly when already there.
void VLMediaItem::moveClock(std::optional<double> seekTime, double rate) {
    {
        std::lock_guard lock(_timeLock);
        if (!_withoutSound)
            return;
        const double now = VLClock::shared()->seconds();
        // clockTime() is read before _clockStart and _clockRate change, so the old rate accounts
        // for the time up to now.
        _anchorTime = seekTime ? std::max(*seekTime, 0.0) : clockTime();
        if (_endTime > 0)
            _anchorTime = std::min(_anchorTime, _endTime);
        _clockStart = now;
        _clockRate = rate;
    }
    if (VLMainQueue::isCurrent())
        scheduleClockEnd();
    else
        post([](VLMediaItem& item) { item.scheduleClockEnd(); });
}

// The anchor plus wall time since _clockStart times the rate, capped at the end. Example: anchor 5
// s, 2 s elapsed at rate 1.5 and end 20 s gives 8 s. At rate 0 the clock stays at the anchor, and
// an anchor past the end is kept.
double VLMediaItem::clockTime() const {
    const double elapsed = _clockRate > 0 ? (VLClock::shared()->seconds() - _clockStart) * _clockRate : 0;
    return std::min(_anchorTime + std::max(elapsed, 0.0), std::max(_endTime, _anchorTime));
}

// Replaces any pending end timer with one that fires when the clock reaches _endTime at its rate.
// Nothing is scheduled before ready is shown, or at a rate of 0 or below. The callback holds a
// weak pointer and does nothing once the item is gone or unloaded.
void VLMediaItem::scheduleClockEnd() {
    if (_clockEnd)
        std::exchange(_clockEnd, nullptr)->cancel();
    if (_shown.status != Status::ReadyToPlay)
        return;
    double rate = 0;
    double end = 0;
    {
        std::lock_guard lock(_timeLock);
        rate = _clockRate;
        end = _endTime;
    }
    if (rate <= 0)
        return;
    // Example: end 20 s, current 8 s and rate 2 gives 6 s of wall time.
    const double remaining = (end - currentTime()) / rate;
    _clockEnd = VLDelayScheduler::shared()->after(
        std::max(remaining, 0.0), static_cast<GMainContext*>(nullptr), [weakSelf = weak_from_this()] {
            const std::shared_ptr<VLMediaItem> self = weakSelf.lock();
            if (!self || self->_unloaded)
                return;
            // The fired timer clears itself, so the next schedule doesn't cancel it.
            self->_clockEnd = nullptr;
            self->tell([](const Handlers& handlers) {
                if (handlers.didPlayToEnd)
                    handlers.didPlayToEnd();
            });
        });
}

// Adds each output once and ignores null and duplicates. Each output counts as one picture wanter,
// passed to the track if it exists or kept for openVideo.
void VLMediaItem::addOutput(const std::shared_ptr<VLMediaVideoOutput>& output) {
    if (!output || std::find(_outputs.begin(), _outputs.end(), output) != _outputs.end())
        return;
    _outputs.push_back(output);
    output->setItem(shared_from_this());
    std::lock_guard lock(_videoLock);
    ++_pictureWanters;
    if (_video)
        _video->addPictureWanter();
}

// Only a known output is removed, which keeps the count balanced with addOutput.
void VLMediaItem::removeOutput(const std::shared_ptr<VLMediaVideoOutput>& output) {
    const auto found = std::find(_outputs.begin(), _outputs.end(), output);
    if (found == _outputs.end())
        return;
    _outputs.erase(found);
    output->setItem(nullptr);
    std::lock_guard lock(_videoLock);
    --_pictureWanters;
    if (_video)
        _video->removePictureWanter();
}

// Under the lock, so that only unload() lets the track go (and joins its thread).
VLMediaVideoTrack::Picture VLMediaItem::pictureAt(double seconds) {
    std::lock_guard lock(_videoLock);
    return _video ? _video->pictureAt(seconds) : VLMediaVideoTrack::Picture{};
}

// Without a track the watcher is kept for openVideo to call, and std::nullopt means no picture
// yet.
std::optional<double> VLMediaItem::pictureAfter(uint64_t serial, uint64_t seekCount,
                                                VLMediaVideoTrack::Watcher watcher) {
    std::lock_guard lock(_videoLock);
    if (_video)
        return _video->pictureAfter(serial, seekCount, std::move(watcher));
    if (watcher)
        _pictureWatchers.push_back(std::move(watcher));
    return std::nullopt;
}

pid_t VLMediaItem::videoThreadId() const {
    std::lock_guard lock(_videoLock);
    return _video ? _video->threadId() : 0;
}

// False while there is no track.
bool VLMediaItem::isVideoIdle() const {
    std::lock_guard lock(_videoLock);
    return _video && _video->isIdle();
}
