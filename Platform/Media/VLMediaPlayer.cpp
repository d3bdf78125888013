/*
 * Drives one VLMediaItem: it passes the item a clamped rate and a gain, derives the time-control
 * status, keeps at most one pending seek and runs periodic time observers. The item reports back
 * through handlers bound by a weak pointer to the player and by the item's raw address, so a
 * replaced item or a destroyed player gets its callbacks dropped. Observer ticks are
 * VLDelayScheduler delays that exist only while the effective rate is above 0. jump() calls every
 * observer once when playback starts, stops, finishes a seek or reaches the end.
 */
#include "Platform/Media/VLMediaPlayer.h"

#include "Platform/Foundation/VLDelayScheduler.h"
#include "Platform/Foundation/VLMainQueue.h"

#include <algorithm>
#include <cmath>
#include <vector>

std::shared_ptr<VLMediaPlayer> VLMediaPlayer::create() {
    return std::shared_ptr<VLMediaPlayer>(new VLMediaPlayer());
}

VLMediaPlayer::~VLMediaPlayer() {
    // Pending ticks are cancelled. Their blocks hold only a weak pointer, so any that still runs
    // finds no player.
    for (auto& [token, observer] : _observers)
        if (observer.next)
            observer.next->cancel();
    finishPendingSeek(false);
    if (_item) {
        // The handlers are cleared before the pause so the item can't call back into a player
        // being destroyed.
        _item->setHandlers({});
        _item->setRate(0);
    }
}

void VLMediaPlayer::replaceCurrentItem(std::shared_ptr<VLMediaItem> item) {
    // Setting the same item again does nothing, so its pending seek stays pending.
    if (item == _item)
        return;
    finishPendingSeek(false);
    if (_item) {
        _item->setHandlers({});
        _item->setRate(0);
    }
    _item = std::move(item);
    if (_item) {
        // Each handler checks that its item is still the current one.
        const auto current = [weakSelf = weak_from_this(),
                              item = _item.get()]() -> std::shared_ptr<VLMediaPlayer> {
            std::shared_ptr<VLMediaPlayer> self = weakSelf.lock();
            return self && self->_item.get() == item ? self : nullptr;
        };
        _item->setHandlers({
            [current](VLMediaItem::Change change) {
                if (auto self = current())
                    self->itemDidChange(change);
            },
            [current] {
                if (auto self = current())
                    self->itemDidPlayToEnd();
            },
            [current](const VLErrorRef& error) {
                if (auto self = current()) {
                    // A failure is handled like the end: the player pauses and calls observers
                    // before the failure handler runs.
                    self->pauseAtItemEnd();
                    if (self->_handlers.currentItemDidFailToPlayToEnd)
                        self->_handlers.currentItemDidFailToPlayToEnd(error);
                }
            },
            [current](uint64_t number, bool finished) {
                if (auto self = current())
                    self->seekDidFinish(number, finished);
            },
        });
        // Gain and rate reach the new item before the status update, which reads the item's state.
        applyGain();
        _item->setRate(effectiveRate());
    }
    updateTimeControlStatus();
}

double VLMediaPlayer::effectiveRate() const {
    // NaN, infinities, 0 and negative rates give 0. For example 0.01 becomes 1/16 and 40 becomes
    // 16.
    if (!std::isfinite(_rate) || _rate <= 0)
        return 0;
    return std::clamp(_rate, kMinimumRate, kMaximumRate);
}

void VLMediaPlayer::setRate(double rate) {
    // Observers get a jump only when playback switches between moving and held, not for a change
    // such as 1 to 2.
    const bool wasMoving = effectiveRate() > 0;
    _rate = rate;
    if (_item)
        _item->setRate(effectiveRate());
    updateTimeControlStatus();
    if (wasMoving != (effectiveRate() > 0))
        jump();
    updateTicks();
}

void VLMediaPlayer::setVolume(float volume) {
    _volume = volume;
    applyGain();
}

void VLMediaPlayer::setMuted(bool muted) {
    _muted = muted;
    applyGain();
}

void VLMediaPlayer::applyGain() {
    if (!_item)
        return;
    // NaN counts as 0, 1.5 becomes 1 and -0.2 becomes 0. Muting sends 0 but keeps _volume.
    const float volume = std::isnan(_volume) ? 0.0f : std::clamp(_volume, 0.0f, 1.0f);
    _item->setGain(_muted ? 0.0f : volume);
}

void VLMediaPlayer::seek(double seconds, SeekCompletion completion) {
    // A new seek replaces the pending one, whose completion gets false.
    finishPendingSeek(false);
    if (!_item) {
        if (completion)
            VLMainQueue::async([completion = std::move(completion)] { completion(false); });
        return;
    }
    // The time currentTime reports until the seek ends. NaN and negative times give 0, and with a
    // finite duration of 10, a request of 12 reads 10.
    double target = std::isnan(seconds) ? 0 : std::max(seconds, 0.0);
    if (std::isfinite(_item->duration()))
        target = std::min(target, _item->duration());
    // The number the item returns names this seek; seekDidFinish ignores reports that carry any
    // other number.
    _pendingSeek = PendingSeek{_item->seek(seconds), target, std::move(completion)};
}

void VLMediaPlayer::finishPendingSeek(bool finished) {
    if (!_pendingSeek)
        return;
    // Moved out and cleared before posting, so a seek started from the completion is not affected.
    SeekCompletion completion = std::move(_pendingSeek->completion);
    _pendingSeek.reset();
    if (completion)
        VLMainQueue::async([completion = std::move(completion), finished] { completion(finished); });
}

void VLMediaPlayer::seekDidFinish(uint64_t number, bool finished) {
    // A report for a replaced seek is dropped; its completion already went out with false.
    if (!_pendingSeek || _pendingSeek->number != number)
        return;
    SeekCompletion completion = std::move(_pendingSeek->completion);
    _pendingSeek.reset();
    if (completion)
        completion(finished);
    // Only a seek that reached its time counts as a jump for observers.
    if (finished)
        jump();
}

double VLMediaPlayer::currentTime() const {
    // While a seek is pending, the time reads as its clamped target, not as the item's old
    // position.
    if (_pendingSeek)
        return _pendingSeek->target;
    return _item ? _item->currentTime() : 0;
}

void VLMediaPlayer::updateTimeControlStatus() {
    TimeControlStatus status = TimeControlStatus::Playing;
    WaitingReason reason = WaitingReason::None;
    // The order decides ties. A zero rate or a failed item gives Paused. A rate with no item waits
    // with NoItemToPlay. Otherwise the player waits until the item is ReadyToPlay and not stalled.
    if (effectiveRate() == 0 || (_item && _item->status() == VLMediaItem::Status::Failed)) {
        status = TimeControlStatus::Paused;
    } else if (!_item) {
        status = TimeControlStatus::WaitingToPlayAtSpecifiedRate;
        reason = WaitingReason::NoItemToPlay;
    } else if (_item->status() != VLMediaItem::Status::ReadyToPlay || _item->isStalled()) {
        status = TimeControlStatus::WaitingToPlayAtSpecifiedRate;
        reason = WaitingReason::ToMinimizeStalls;
    }
    // The handler is called only when the status or the reason really changes.
    if (status == _status && reason == _waitingReason)
        return;
    _status = status;
    _waitingReason = reason;
    if (_handlers.timeControlStatusDidChange)
        _handlers.timeControlStatusDidChange();
}

void VLMediaPlayer::itemDidChange(VLMediaItem::Change change) {
    updateTimeControlStatus();
    if (_handlers.currentItemDidChange)
        _handlers.currentItemDidChange(change);
}

void VLMediaPlayer::pauseAtItemEnd() {
    // The action at the item's end: pause.
    _rate = 0;
    // Reached only from the current item's handlers, so _item is set.
    _item->setRate(0);
    updateTimeControlStatus();
    updateTicks();
    jump();
}

void VLMediaPlayer::itemDidPlayToEnd() {
    // With pausesAtItemEnd off, the rate is kept and observers still get one jump at the end.
    if (_pausesAtItemEnd)
        pauseAtItemEnd();
    else
        jump();
    if (_handlers.currentItemDidPlayToEnd)
        _handlers.currentItemDidPlayToEnd();
}

uint64_t VLMediaPlayer::addPeriodicTimeObserver(double interval, TimeObserver observer) {
    // Tokens start at 1 and are never reused.
    const uint64_t token = ++_lastToken;
    // An interval that is not finite or not above 1 ms becomes 1 ms; for example 0 and NaN both
    // give 0.001.
    _observers[token] = {std::isfinite(interval) && interval > 0.001 ? interval : 0.001, std::move(observer),
                         nullptr};
    updateTicks();
    return token;
}

void VLMediaPlayer::removeTimeObserver(uint64_t token) {
    const auto found = _observers.find(token);
    if (found == _observers.end())
        return;
    if (found->second.next)
        found->second.next->cancel();
    _observers.erase(found);
}

void VLMediaPlayer::jump() {
    // Tokens are copied first so that an observer may add or remove observers during the loop; a
    // removed one is skipped.
    std::vector<uint64_t> tokens;
    for (const auto& [token, observer] : _observers)
        tokens.push_back(token);
    // An observer may remove others.
    for (const uint64_t token : tokens)
        if (const auto found = _observers.find(token); found != _observers.end()) {
            // The block is copied so it stays alive even if the observer removes itself while it
            // runs.
            const TimeObserver block = found->second.block;
            block(currentTime());
        }
}

void VLMediaPlayer::updateTicks() {
    const bool moving = effectiveRate() > 0;
    for (auto& [token, observer] : _observers) {
        // Each observer has at most one pending tick, and a held rate cancels every one.
        if (moving && !observer.next)
            scheduleTick(token);
        else if (!moving && observer.next)
            std::exchange(observer.next, nullptr)->cancel();
    }
}

void VLMediaPlayer::scheduleTick(uint64_t token) {
    Observer& observer = _observers.at(token);
    observer.next = VLDelayScheduler::shared()->after(
        observer.interval, static_cast<GMainContext*>(nullptr), [weakSelf = weak_from_this(), token] {
            std::shared_ptr<VLMediaPlayer> self = weakSelf.lock();
            if (!self)
                return;
            const auto found = self->_observers.find(token);
            if (found == self->_observers.end())
                return;
            // Cleared before the call so that updateTicks, if the observer causes it to run, can
            // schedule a fresh tick.
            found->second.next = nullptr;
            if (self->effectiveRate() == 0)
                return;
            const TimeObserver block = found->second.block;
            block(self->currentTime());
            // Reschedules only if the observer still exists, no tick was scheduled during the call
            // and playback still moves, so each observer keeps at most one pending tick.
            if (self->_observers.count(token) && !self->_observers.at(token).next &&
                self->effectiveRate() > 0)
                self->scheduleTick(token);
        });
}
