/*
 * Runs one video source on a VLAVVideoEngine and turns the engine's callbacks into delegate
 * notices. create builds the player and then subscribes to the engine; setURL or reload leads to
 * loadItemAtTime, which empties the queue, inserts a fresh item and lets currentItemDidChange
 * switch the observed item. Engine callbacks and a 0.2-second periodic tick feed the update
 * functions, most of which compare with the last value told and call delegates only on change,
 * while status() derives one player status from item status, time control status and buffering.
 * While the item is released, loads, plays, pauses and seeks only record what to do later.
 */
#include "Modules/Video/VLAVVideoPlayer.h"

#include "Core/Engine/Support/VLLocks.h"
#include "Core/Runtime/VLRemoteResource.h"
#include "Modules/Video/VLAVVideoEngineOutput.h"
#include "Modules/Video/VLAVVideoMediaEngine.h"
#include "Modules/Video/VLAVVideoPlayerView.h"
#include "Platform/Foundation/VLDelayScheduler.h"
#include "Platform/Foundation/VLFileURL.h"
#include "Platform/Foundation/VLMainQueue.h"

#include <cmath>
#include <limits>

namespace {

bool startsWith(const std::string& text, std::string_view prefix) {
    // compare returns nonzero when text is shorter than prefix, so a short text never matches.
    return text.compare(0, prefix.size(), prefix) == 0;
}

} // namespace

VLAVVideoPlayer::VLAVVideoPlayer(std::shared_ptr<VLAVVideoEngine> engine)
    : _engine(engine ? std::move(engine) : VLAVVideoMediaEngine::create()),
      _videoOutputEnd(std::numeric_limits<double>::quiet_NaN()), _outputLock(VLCreateFastLock()) {
    // Set once here, before any item is queued.
    _engine->setActionAtItemEnd(VLAVVideoEngine::ActionAtItemEnd::Pause);
}

std::shared_ptr<VLAVVideoPlayer> VLAVVideoPlayer::create(std::shared_ptr<VLAVVideoEngine> engine) {
    std::shared_ptr<VLAVVideoPlayer> player(new VLAVVideoPlayer(std::move(engine)));
    // Subscribing needs weak_from_this, which works only once the shared_ptr above owns the
    // player, so it cannot happen in the constructor.
    player->startObservingPlayer();
    return player;
}

std::shared_ptr<VLAVVideoPlayer> VLAVVideoPlayer::create(const VLAVVideoPlayerConfiguration* configuration,
                                                         bool itemReleased,
                                                         std::shared_ptr<VLAVVideoEngine> engine) {
    std::shared_ptr<VLAVVideoPlayer> player = create(std::move(engine));
    // Set before setURL below, so a released player only records the initial time and autoplay
    // instead of loading.
    player->_itemReleased = itemReleased;
    if (!configuration)
        return player;
    player->setVideoGravity(VLAVVideoGravityFromString(VLValue(configuration->videoGravity)));
    player->_playbackRate = configuration->playbackRate;
    player->_autoplay = configuration->autoplay;
    player->_loop = configuration->loop;
    player->_engine->setMuted(configuration->muted);
    player->_initialTime = configuration->initialTime;
    player->_engine->setVolume(configuration->volume);
    // Must come before setURL, because setURL loads at once and makeItem reads the package file
    // then.
    player->_packageFile = configuration->packageFile;
    // A src starting with "http" (so also "https") or with the remote media scheme and a colon is
    // taken as a URL; a plain name such as "clip.mp4" becomes a file URL.
    if (const std::optional<std::string>& src = configuration->src) {
        // Remote sources are URLs; anything else is a path.
        if (startsWith(*src, "http") || startsWith(*src, std::string(VLRemoteMediaScheme) + ":"))
            player->setURL(VLURL(*src));
        else
            player->setURL(VLFileURLWithPath(*src));
    }
    return player;
}

VLAVVideoPlayer::~VLAVVideoPlayer() {
    // Pending end checks are cancelled first, so none fires during teardown.
    for (const auto& check : _endChecks)
        check->cancel();
    stopObservingPlayer();
    if (_engine->currentItem()) {
        _engine->pause();
        _engine->removeAllItems();
    }
    // Empties the engine's handlers, so it keeps no callbacks into this player.
    _engine->setHandlers({});
}

void VLAVVideoPlayer::addDelegate(const std::shared_ptr<VLAVVideoPlayerDelegate>& delegate) {
    // Keyed by a hash of the raw pointer, so adding the same delegate twice keeps one entry; only
    // a weak reference is held.
    if (delegate)
        _delegates[std::hash<VLAVVideoPlayerDelegate*>()(delegate.get())] = delegate;
}

void VLAVVideoPlayer::removeDelegate(const std::shared_ptr<VLAVVideoPlayerDelegate>& delegate) {
    // Removal uses the same key; null is never added, so removing null removes nothing.
    _delegates.erase(std::hash<VLAVVideoPlayerDelegate*>()(delegate.get()));
}

void VLAVVideoPlayer::invokeDelegates(const std::function<void(VLAVVideoPlayerDelegate&)>& block) {
    if (_destroyed)
        return;
    // A copy: a delegate may add or remove others.
    const auto delegates = _delegates;
    // Expired delegates are skipped but stay in _delegates.
    for (const auto& [key, weakDelegate] : delegates)
        if (const std::shared_ptr<VLAVVideoPlayerDelegate> delegate = weakDelegate.lock())
            block(*delegate);
}

const std::shared_ptr<VLAVVideoPlayerView>& VLAVVideoPlayer::videoView() {
    // Made on first request and given the current gravity and size; later changes reach it through
    // setVideoGravity and applyPresentationSize.
    if (!_videoView) {
        _videoView = VLAVVideoPlayerView::create(weak_from_this());
        _videoView->setShowsNaturalSize(_videoGravity == VLAVVideoGravityNone);
        _videoView->setVideoGravity(_videoGravity);
        _videoView->setNaturalSize(_presentationSize);
    }
    return _videoView;
}

VLErrorRef VLAVVideoPlayer::error() const {
    // The current item's error takes precedence over the engine's.
    if (const ItemRef item = _engine->currentItem())
        if (VLErrorRef error = item->error())
            return error;
    return _engine->error();
}

bool VLAVVideoPlayer::isFailed() const {
    return status() == VLAVVideoPlayerStatusFailed;
}

// Loading.

void VLAVVideoPlayer::setURL(std::optional<VLURL> URL) {
    _URL = std::move(URL);
    // Reset so that applyPresentationSize, which ignores an unchanged size, tells the new item's
    // size even when it equals the old one.
    _presentationSize = VLSize();
    reload();
}

void VLAVVideoPlayer::reload() {
    // A released player loads nothing; it only records where to start and whether to play.
    if (_itemReleased) {
        _releasedTime = _initialTime;
        _releasedPlaying = _autoplay;
        return;
    }
    loadItemAtTime(_initialTime, _autoplay);
}

void VLAVVideoPlayer::loadItemAtTime(double time, bool play) {
    // Reset before loading, so status() reports ReadyToPlay rather than Paused until play() is
    // called.
    _currentItemHasNotPlayedYet = true;
    // Without a URL no item is made, and the steps below just empty the queue.
    const ItemRef item = _URL ? _engine->makeItem(*_URL, _packageFile) : nullptr;
    if (_engine->currentItem())
        _engine->pause();
    // Loop copies go first, then the whole queue, so the new item is left alone in it.
    removeLoopCopies();
    _engine->removeAllItems();
    if (!item) {
        currentItemDidChange();
        return;
    }
    if (_framesEnabled)
        addOutput(item);
    _engine->insert(item, nullptr);
    currentItemDidChange();
    // Only a positive time is sought; 0 or below starts where the item starts.
    if (time > 0)
        seekTo(time);
    if (play)
        this->play();
}

void VLAVVideoPlayer::currentItemDidChange() {
    // While released, no item is observed, even if the engine still has one.
    const ItemRef current = _itemReleased ? nullptr : _engine->currentItem();
    // Observation switches only when the item changes, but the loop queue is updated on every
    // call.
    if (current != _observedItem) {
        stopObservingPlayerItem();
        _observedItem = current;
        _observedItemIsLoopCopy = current && isLoopCopy(current);
        startObservingPlayerItem();
    }
    updateLoopQueue();
}

// Observation.

void VLAVVideoPlayer::startObservingPlayer() {
    const std::weak_ptr<VLAVVideoPlayer> weakSelf = weak_from_this();
    const auto with = [weakSelf](auto block) {
        return [weakSelf, block](auto... arguments) {
            if (const std::shared_ptr<VLAVVideoPlayer> self = weakSelf.lock())
                block(*self, arguments...);
        };
    };
    // Snapshots are taken before the handlers are set, so the first callbacks compare with the
    // engine's real state instead of the defaults.
    _lastTimeControlStatus = _engine->timeControlStatus();
    _lastWaitingReason = _engine->reasonForWaitingToPlay();
    _lastCurrentItem = _engine->currentItem();
    _engine->setHandlers({
        with([](VLAVVideoPlayer& self) { self.timeControlStatusDidChange(); }),
        with([](VLAVVideoPlayer& self) { self.reasonForWaitingDidChange(); }),
        with([](VLAVVideoPlayer& self) {
            const ItemRef current = self._engine->currentItem();
            // Calls that report the same current item again are dropped.
            if (current == self._lastCurrentItem)
                return;
            self._lastCurrentItem = current;
            self.currentItemDidChange();
        }),
        with([](VLAVVideoPlayer& self, VLMediaItem::Change change) {
            self.currentItemValueDidChange(change);
        }),
        with([](VLAVVideoPlayer& self, const ItemRef& item) { self.onPlaybackToEndTime(item); }),
    });
    // Ticks every 0.2 seconds; the token is kept for stopObservingPlayer.
    _playerTimerObserver = _engine->addPeriodicTimeObserver(
        0.2, with([](VLAVVideoPlayer& self, double) { self.periodicTick(); }));
}

void VLAVVideoPlayer::stopObservingPlayer() {
    if (_playerTimerObserver)
        _engine->removeTimeObserver(*std::exchange(_playerTimerObserver, std::nullopt));
}

void VLAVVideoPlayer::periodicTick() {
    // The first tick after a wait that sees time past 0 marks time as moving, which lets status()
    // turn Buffering into Playing.
    if (itemSeconds(_engine->currentTime()) > 0 && !_shouldUpdateTime) {
        updateStatus();
        _shouldUpdateTime = true;
    }
    // Right after a pause, one time update is skipped; later ticks update the time again.
    if (_isInPausedAndNotUpdateTime)
        _isInPausedAndNotUpdateTime = false;
    else
        updateCurrentTime();
    // Called on every tick as well as on NoItemToPlay.
    goOnFromStalledLoop();
}

void VLAVVideoPlayer::timeControlStatusDidChange() {
    const VLAVVideoEngine::TimeControlStatus status = _engine->timeControlStatus();
    if (status != _lastTimeControlStatus) {
        _lastTimeControlStatus = status;
        // Waiting resets the time-moving flag, so status() may report Buffering until a tick sees
        // time move; Paused makes the next tick skip its time update.
        if (status == VLAVVideoEngine::TimeControlStatus::WaitingToPlayAtSpecifiedRate)
            _shouldUpdateTime = false;
        else if (status == VLAVVideoEngine::TimeControlStatus::Paused)
            _isInPausedAndNotUpdateTime = true;
        updateStatus();
    }
    // Checked even when the status did not change; the check below drops repeats.
    reasonForWaitingDidChange();
}

void VLAVVideoPlayer::reasonForWaitingDidChange() {
    const VLAVVideoEngine::WaitingReason reason = _engine->reasonForWaitingToPlay();
    if (reason == _lastWaitingReason)
        return;
    _lastWaitingReason = reason;
    // Deferred to a later main-queue turn, and dropped if the player is gone by then.
    if (reason == VLAVVideoEngine::WaitingReason::NoItemToPlay)
        VLMainQueue::async([weakSelf = weak_from_this()] {
            if (const std::shared_ptr<VLAVVideoPlayer> self = weakSelf.lock())
                self->goOnFromStalledLoop();
        });
}

void VLAVVideoPlayer::startObservingPlayerItem() {
    if (!_observedItem)
        return;
    // The new item's buffered time is measured from 0, so a buffered 0 is not told again.
    _playableDuration = 0;
    // The new item's values are read at once instead of waiting for its first change callbacks.
    updateStatus();
    updateDuration();
    updateBufferedTime();
    updateCurrentTime();
    applyPresentationSize(_observedItem->presentationSize());
}

void VLAVVideoPlayer::stopObservingPlayerItem() {
    // The engine tells only the current item's changes; nothing to remove.
}

void VLAVVideoPlayer::currentItemValueDidChange(VLMediaItem::Change change) {
    // Changes apply only to the observed item; none is observed while released or empty.
    const ItemRef item = _observedItem;
    if (!item)
        return;
    switch (change) {
    case VLMediaItem::Change::Status:
        applyPresentationSize(item->presentationSize());
        updateStatus();
        // Ready brings duration, time and buffered time that were not known before; Failed tells
        // delegates the result of error(), which prefers the item's own error.
        if (item->status() == VLMediaItem::Status::ReadyToPlay) {
            updateDuration();
            updateCurrentTime();
            updateBufferedTime();
        } else if (item->status() == VLMediaItem::Status::Failed) {
            const VLErrorRef failure = error();
            invokeDelegates(
                [&](VLAVVideoPlayerDelegate& delegate) { delegate.videoPlayerDidFail(*this, failure); });
        }
        // Refreshed on every status change, whatever the new status.
        updateLoopQueue();
        break;
    case VLMediaItem::Change::Duration:
        updateDuration();
        // A new duration also goes to the outputs.
        updateOutputs();
        break;
    case VLMediaItem::Change::LoadedTimeRanges:
        updateBufferedTime();
        break;
    case VLMediaItem::Change::PlaybackLikelyToKeepUp:
    case VLMediaItem::Change::PlaybackBufferFull:
    // Nothing is told here; status() reads the buffer flags the next time it runs.
    case VLMediaItem::Change::Stalled:
        break;
    }
}

// The derived state.

VLAVVideoPlayerStatus VLAVVideoPlayer::status() const {
    // A released player always reports Paused.
    if (_itemReleased)
        return VLAVVideoPlayerStatusPaused;
    const ItemRef item = _engine->currentItem();
    if (item && item->status() == VLMediaItem::Status::Failed)
        return VLAVVideoPlayerStatusFailed;
    if (item && item->status() == VLMediaItem::Status::ReadyToPlay) {
        switch (_engine->timeControlStatus()) {
        case VLAVVideoEngine::TimeControlStatus::Paused:
            // Before the first play() after a load, paused means ReadyToPlay.
            return _currentItemHasNotPlayedYet ? VLAVVideoPlayerStatusReadyToPlay
                                               : VLAVVideoPlayerStatusPaused;
        case VLAVVideoEngine::TimeControlStatus::WaitingToPlayAtSpecifiedRate: {
            const auto ranges = item->loadedTimeRanges();
            // Only the first loaded range counts: a first range from 0 lasting 10 s gives 10. At
            // time 4 that is ahead, so the result is Playing once time moves, the buffer is full
            // or playback is likely to keep up, and Buffering otherwise; at time 12 it is
            // Buffering.
            const double buffered = ranges.empty() ? 0 : ranges.front().start + ranges.front().duration;
            if (buffered > itemSeconds(item->currentTime()))
                return !_shouldUpdateTime && !item->isPlaybackBufferFull() &&
                               !item->isPlaybackLikelyToKeepUp()
                           ? VLAVVideoPlayerStatusBuffering
                           : VLAVVideoPlayerStatusPlaying;
            return VLAVVideoPlayerStatusBuffering;
        }
        case VLAVVideoEngine::TimeControlStatus::Playing:
            return VLAVVideoPlayerStatusPlaying;
        }
        // Reached only for a time control status outside the three cases.
        return VLAVVideoPlayerStatusUnknown;
    }
    // With no ready or failed item, an engine error still means Failed, and an observed loop copy
    // shows as Buffering.
    if (_engine->error())
        return VLAVVideoPlayerStatusFailed;
    return _observedItemIsLoopCopy ? VLAVVideoPlayerStatusBuffering : VLAVVideoPlayerStatusUnknown;
}

void VLAVVideoPlayer::updateStatus() {
    const VLAVVideoPlayerStatus current = status();
    // Relies on the status enum's order: any status below Playing rearms the Playing notice.
    if (current < VLAVVideoPlayerStatusPlaying)
        _shouldNotifyPlayStatus = true;
    // Playing is told once per rearm, so for Buffering, Playing, Playing the second Playing is not
    // told. Every other status is told on each call.
    if (current == VLAVVideoPlayerStatusPlaying) {
        if (!_shouldNotifyPlayStatus)
            return;
        _shouldNotifyPlayStatus = false;
    }
    invokeDelegates(
        [&](VLAVVideoPlayerDelegate& delegate) { delegate.videoPlayerStatusDidChange(*this, current); });
    if (_videoView)
        _videoView->playerDidChange();
}

// Reported values.

double VLAVVideoPlayer::itemSeconds(double seconds) const {
    // NaN and negative times become 0; infinity passes through.
    return std::isnan(seconds) || seconds < 0 ? 0 : seconds;
}

void VLAVVideoPlayer::updateCurrentTime() {
    if (_itemReleased)
        return;
    const ItemRef item = _engine->currentItem();
    const double time = item ? itemSeconds(_engine->currentTime()) : 0;
    // Changes smaller than kEpsilon are not told.
    if (std::fabs(time - _currentTime) < kEpsilon)
        return;
    _currentTime = time;
    invokeDelegates(
        [&](VLAVVideoPlayerDelegate& delegate) { delegate.videoPlayerDidPlayToTime(*this, time); });
}

void VLAVVideoPlayer::updateDuration() {
    const ItemRef item = _engine->currentItem();
    const double duration = item ? itemSeconds(item->duration()) : 0;
    // For an unchanged infinite duration, inf minus inf is NaN and the epsilon test fails, so the
    // second test keeps it from being told again.
    if (std::fabs(duration - _duration) < kEpsilon || (std::isinf(duration) && duration == _duration))
        return;
    _duration = duration;
    invokeDelegates(
        [&](VLAVVideoPlayerDelegate& delegate) { delegate.videoPlayerDidUpdateDuration(*this, duration); });
}

void VLAVVideoPlayer::updateBufferedTime() {
    const ItemRef item = _engine->currentItem();
    const auto ranges = item ? item->loadedTimeRanges() : std::vector<VLMediaItem::TimeRange>();
    // Buffered time is the end of the first loaded range only.
    const double buffered = ranges.empty() ? 0 : ranges.front().start + ranges.front().duration;
    if (std::fabs(buffered - _playableDuration) < kEpsilon)
        return;
    _playableDuration = buffered;
    invokeDelegates(
        [&](VLAVVideoPlayerDelegate& delegate) { delegate.videoPlayerDidBufferedToTime(*this, buffered); });
}

void VLAVVideoPlayer::applyPresentationSize(VLSize size) {
    // Sizes without a positive width and height, and unchanged sizes, are ignored.
    if (!(size.width > 0 && size.height > 0) || size == _presentationSize)
        return;
    _presentationSize = size;
    if (_videoView)
        _videoView->setNaturalSize(size);
    invokeDelegates([&](VLAVVideoPlayerDelegate& delegate) {
        delegate.videoPlayerDidChangePresentationSize(*this, size);
    });
}

// Playback.

void VLAVVideoPlayer::play() {
    if (_itemReleased) {
        // While released, play only records that playback should resume.
        _releasedPlaying = true;
        return;
    }
    // A failed item can't play; the engine is not called.
    if (isFailed())
        return;
    _currentItemHasNotPlayedYet = false;
    // At the end, play starts over: with duration 10 and time 10, it seeks to 0 first.
    if (_duration > 0 && _currentTime >= _duration)
        seekTo(0);
    _engine->playImmediatelyAtRate(_playbackRate);
}

void VLAVVideoPlayer::pause() {
    if (_itemReleased) {
        _releasedPlaying = false;
        return;
    }
    if (isFailed())
        return;
    _engine->pause();
}

void VLAVVideoPlayer::stop() {
    pause();
    seekTo(0);
}

void VLAVVideoPlayer::seekTo(double seconds, std::function<void(bool finished)> completion) {
    // NaN and infinite times are ignored, and completion is not called.
    if (!std::isfinite(seconds))
        return;
    if (_itemReleased) {
        // Negative times clamp to 0, and completion runs at once with true even though nothing was
        // sought.
        _releasedTime = std::max(0.0, seconds);
        if (completion)
            completion(true);
        return;
    }
    // A failed player neither seeks nor calls completion. Otherwise the time is rounded to 1/600
    // s: 1.2345 s becomes 741/600 = 1.235 s.
    if (isFailed())
        return;
    // The view shows the picture at the new time once the seek is done.
    _engine->seek(std::round(seconds * 600) / 600, [weakSelf = weak_from_this(),
                                                    completion = std::move(completion)](bool finished) {
        // The view is refreshed only if the player and its view still exist; completion runs
        // either way.
        if (const std::shared_ptr<VLAVVideoPlayer> self = weakSelf.lock(); self && self->_videoView)
            self->_videoView->playerDidChange();
        if (completion)
            completion(finished);
    });
}

void VLAVVideoPlayer::setPlaybackRate(double rate) {
    // A rate that differs by less than kEpsilon is ignored.
    if (std::fabs(rate - _playbackRate) < kEpsilon)
        return;
    _playbackRate = rate;
    const VLAVVideoPlayerStatus current = status();
    // Only a buffering or playing player restarts at the new rate; otherwise the rate is kept for
    // the next play().
    if (current == VLAVVideoPlayerStatusBuffering || current == VLAVVideoPlayerStatusPlaying)
        play();
}

void VLAVVideoPlayer::setVolume(double volume) {
    // The engine keeps volume as a float, which is widened to double for the comparison.
    if (std::fabs(volume - double(_engine->volume())) < kEpsilon)
        return;
    _engine->setVolume(float(volume));
}

void VLAVVideoPlayer::setMuted(bool muted) {
    if (muted != _engine->isMuted())
        _engine->setMuted(muted);
}

void VLAVVideoPlayer::setVideoGravity(VLAVVideoGravity gravity) {
    if (gravity == _videoGravity)
        return;
    _videoGravity = gravity;
    if (_videoView) {
        // With no gravity, the view shows the video at its natural size.
        _videoView->setShowsNaturalSize(gravity == VLAVVideoGravityNone);
        _videoView->setVideoGravity(gravity);
    }
}

void VLAVVideoPlayer::destroy() {
    // Set first, so delegate notices caused by the pause below are not sent.
    _destroyed = true;
    pause();
    if (_videoView)
        _videoView->removeFromSuperview();
}
