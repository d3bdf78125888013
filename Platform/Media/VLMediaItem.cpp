/*
 * Implements the main-queue and cross-thread side of a media item: creation and start of loading,
 * unload, the playback commands, the time read back, and passing state changes to the player's
 * handlers. Commands from any thread are written under _commandLock and followed by wake(), which
 * bumps an atomic counter the decode thread waits on. show() compares a newly published State with
 * the shown one and calls the changed handler once per differing field, stopping if a handler
 * unloads the item. post() runs a block on the main queue only while the item still exists and is
 * loaded.
 */
#include "Platform/Media/VLMediaItem.h"

#include "Platform/Foundation/VLDelayScheduler.h"
#include "Platform/Foundation/VLMainQueue.h"
#include "Platform/Media/VLMediaAudioDecoder.h"
#include "Platform/Media/VLMediaInput.h"
#include "Platform/Media/VLMediaSharedByteSource.h"

#include <cmath>

namespace {

// NaN never equals itself, so without this a duration still NaN before ready would look changed on
// every publish.
bool sameNumber(double a, double b) {
    return a == b || (std::isnan(a) && std::isnan(b));
}

} // namespace

bool VLMediaItem::State::operator==(const State& other) const {
    return status == other.status && error == other.error && sameNumber(duration, other.duration) &&
           likelyToKeepUp == other.likelyToKeepUp && bufferFull == other.bufferFull &&
           loadedRange == other.loadedRange && stalled == other.stalled &&
           presentationSize == other.presentationSize;
}

// The queue holds half a second at 48 kHz: 24000 frames.
VLMediaItem::VLMediaItem(std::shared_ptr<VLMediaByteSource> source)
    : _source(VLMediaSharedByteSource::create(std::move(source))),
      _queue(size_t(kDecodedAhead * kOutputSampleRate)) {}

std::shared_ptr<VLMediaItem> VLMediaItem::create(std::shared_ptr<VLMediaByteSource> source, bool loadNow) {
    std::shared_ptr<VLMediaItem> item(new VLMediaItem(std::move(source)));
    if (loadNow)
        item->startLoading();
    return item;
}

void VLMediaItem::startLoading() {
    if (hasStartedLoading())
        return;
    // The flag is stored before the wake so the decode thread, once woken, sees it.
    _source->setReadableHandler([this] {
        _sourceReadable.store(true);
        wake();
    });
    _thread = std::thread([this] { run(); });
}

VLMediaItem::~VLMediaItem() {
    unload();
}

// Handlers are dropped first so nothing calls back; cancelling the source and waking free the
// decode thread from any wait before the join.
void VLMediaItem::unload() {
    if (_unloaded)
        return;
    _unloaded = true;
    _handlers = {};
    _unloading = true;
    if (_source)
        _source->cancel();
    wake();
    if (_thread.joinable())
        _thread.join();
    // Joins the pictures' thread (outside the lock, which its watchers take); the pool goes with the last
    // surface held.
    std::shared_ptr<VLMediaVideoTrack> video;
    {
        std::lock_guard lock(_videoLock);
        video = std::move(_video);
        _pictureWatchers.clear();
    }
    // The track is released outside _videoLock, since its thread's watchers take that lock.
    video.reset();
    if (_clockEnd)
        std::exchange(_clockEnd, nullptr)->cancel();
    _outputs.clear();
    // The handler captures a raw this, so it is removed before the source is released.
    if (_source)
        _source->setReadableHandler(nullptr);
    _source.reset();
}

std::vector<VLMediaItem::TimeRange> VLMediaItem::loadedTimeRanges() const {
    if (!_shown.loadedRange)
        return {};
    return {*_shown.loadedRange};
}

void VLMediaItem::setHandlers(Handlers handlers) {
    if (!_unloaded)
        _handlers = std::move(handlers);
}

void VLMediaItem::setRate(double rate) {
    {
        std::lock_guard lock(_commandLock);
        // E.g. −1, NaN and +∞ are all stored as 0, which holds playback.
        _commands.rate = std::isfinite(rate) && rate > 0 ? rate : 0;
        rate = _commands.rate;
    }
    moveClock(std::nullopt, rate);
    wake();
}

void VLMediaItem::setGain(float gain) {
    _gain.store(std::isfinite(gain) ? gain : 0.0f);
}

uint64_t VLMediaItem::seek(double seconds) {
    uint64_t number = 0;
    double rate = 0;
    {
        std::lock_guard lock(_commandLock);
        _commands.seekTime = std::isnan(seconds) ? 0.0 : seconds;
        // Numbers start at 1 and grow with each seek; the clock moves at once so currentTime shows
        // the target before the decode thread acts.
        number = ++_commands.seekNumber;
        rate = _commands.rate;
    }
    moveClock(std::isnan(seconds) ? 0.0 : seconds, rate);
    wake();
    return number;
}

double VLMediaItem::currentTime() const {
    std::lock_guard lock(_timeLock);
    if (_withoutSound)
        return clockTime();
    // What the tempo and the resampler hold back at the end still counts as played.
    if (_playedToEnd.load())
        return std::max(_anchorTime, _endTime);
    if (!_outputRuns)
        return _anchorTime;
    // E.g. queue start 10 s, 4800 frames consumed at 1/48000 s each gives 10.1 s; a 0.02 s output
    // latency brings it to 10.08 s, never below the anchor.
    const uint64_t consumed = _queue.consumedFrames();
    if (consumed == 0)
        return _anchorTime;
    const double taken = _queueStart + double(consumed) * _frameSeconds;
    return std::max(taken - _outputLatency * _frameSeconds * kOutputSampleRate, _anchorTime);
}

void VLMediaItem::wake() {
    // A counter rather than a flag: a wake landing between the decode thread's check and its wait
    // still changes the value it waits on, so it isn't lost.
    _wakeups.fetch_add(1, std::memory_order_acq_rel);
    _wakeups.notify_one();
}

void VLMediaItem::post(std::function<void(VLMediaItem&)> block) {
    // The weak reference keeps queued blocks from holding the item alive; blocks arriving after
    // unload are skipped.
    VLMainQueue::async([weakSelf = weak_from_this(), block = std::move(block)] {
        if (std::shared_ptr<VLMediaItem> self = weakSelf.lock(); self && !self->_unloaded)
            block(*self);
    });
}

void VLMediaItem::tell(const std::function<void(const Handlers&)>& call) {
    // A copy: a handler may replace the handlers or unload the item.
    const Handlers handlers = _handlers;
    call(handlers);
}

void VLMediaItem::show(const State& state) {
    // presentationSize is stored with the rest but raises no change of its own.
    const State previous = std::exchange(_shown, state);
    std::vector<Change> changes;
    if (previous.status != state.status || previous.error != state.error)
        changes.push_back(Change::Status);
    if (!sameNumber(previous.duration, state.duration))
        changes.push_back(Change::Duration);
    if (previous.likelyToKeepUp != state.likelyToKeepUp)
        changes.push_back(Change::PlaybackLikelyToKeepUp);
    if (previous.bufferFull != state.bufferFull)
        changes.push_back(Change::PlaybackBufferFull);
    if (previous.loadedRange != state.loadedRange)
        changes.push_back(Change::LoadedTimeRanges);
    if (previous.stalled != state.stalled)
        changes.push_back(Change::Stalled);
    for (const Change change : changes) {
        // A handler may unload the item; the remaining changes are then not reported.
        if (_unloaded)
            return;
        tell([change](const Handlers& handlers) {
            if (handlers.changed)
                handlers.changed(change);
        });
    }
}
