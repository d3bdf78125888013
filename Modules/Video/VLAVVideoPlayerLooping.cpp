// VLAVVideoPlayer: looping, the end of an item, stalled loops, releasing the item, and the frame outputs.
#include "Modules/Video/VLAVVideoPlayer.h"

#include "Core/Engine/Log/VLLog.h"
#include "Core/Engine/Support/VLUnfairLock.h"
#include "Modules/Video/VLAVVideoEngineOutput.h"
#include "Platform/Foundation/VLDelayScheduler.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>

namespace {

// The end is acted on this long after it is told, once the engine settled.
constexpr double kEndDelay = 0.01;
// How far a looping item may overshoot its duration before the loop counts as stalled.
constexpr double kStalledOvershoot = 0.1;

} // namespace

// True only for a set URL whose lowercased scheme is not file. Such items loop by seeking back to
// 0 at their end, while file items, and a player with no URL, loop by queued copies.
bool VLAVVideoPlayer::loopsBySeeking() const {
    return _URL && _URL->lowercaseScheme() != "file";
}

// Copies are held weakly, so the engine owns them. A copy that left the queue locks to null and no
// longer matches a live item.
bool VLAVVideoPlayer::isLoopCopy(const ItemRef& item) const {
    return std::any_of(_loopCopies.begin(), _loopCopies.end(),
                       [&](const std::weak_ptr<VLAVVideoEngineItem>& copy) { return copy.lock() == item; });
}

// The end action and the copy queue are rebuilt at once, so the change reaches the item already
// playing.
void VLAVVideoPlayer::setLoop(bool loop) {
    _loop = loop;
    updateLoopQueue();
}

// The engine is only touched when the action really changes, so repeated updates leave it alone.
void VLAVVideoPlayer::setActionAtItemEnd(VLAVVideoEngine::ActionAtItemEnd action) {
    if (_engine->actionAtItemEnd() != action)
        _engine->setActionAtItemEnd(action);
}

// Picks the end action from the loop mode. With no loop the item pauses at its end. A seeking loop
// uses None, so the item stays at its end and onPlaybackToEndTime seeks it back. A copy loop with
// a ready item uses Advance and fills the queue with copies. A copy loop whose item is not ready
// yet pauses until it is.
void VLAVVideoPlayer::updateLoopQueue() {
    using Action = VLAVVideoEngine::ActionAtItemEnd;
    const bool byCopies = _loop && !loopsBySeeking();
    if (!_loop) {
        setActionAtItemEnd(Action::Pause);
    } else if (!byCopies) {
        setActionAtItemEnd(Action::None);
    } else if (_observedItem && _observedItem->status() == VLMediaItem::Status::ReadyToPlay) {
        setActionAtItemEnd(Action::Advance);
        // Fills up to kLoopQueueLength items. If that length were 3 and only the current item were
        // queued, two copies would be inserted.
        while (_engine->items().size() < kLoopQueueLength) {
            const ItemRef copy = _observedItem->makeCopy();
            // Stops when no copy can be made or the engine won't accept it.
            if (!copy || !_engine->canInsert(copy, nullptr))
                break;
            // With frames on, each copy gets its own output in _itemOutputs before it is queued.
            if (_framesEnabled)
                addOutput(copy);
            _loopCopies.push_back(copy);
            const size_t queued = _engine->items().size();
            _engine->insert(copy, nullptr);
            // A queue that didn't grow means the insert was refused. Breaking here keeps the loop
            // from spinning forever.
            if (_engine->items().size() == queued)
                break;
        }
    } else {
        setActionAtItemEnd(Action::Pause);
    }
    // Copies are removed whenever they aren't wanted: looping is off, the item loops by seeking,
    // or the item is not ready.
    const bool queuesCopies =
        byCopies && _observedItem && _observedItem->status() == VLMediaItem::Status::ReadyToPlay;
    if (!queuesCopies)
        removeLoopCopies();
    // Copies that left the queue are forgotten.
    std::erase_if(_loopCopies, [](const std::weak_ptr<VLAVVideoEngineItem>& copy) { return copy.expired(); });
    updateOutputs();
}

// Removes every queued item except the current one, whether or not it is a copy, so the item on
// screen stays.
void VLAVVideoPlayer::removeLoopCopies() {
    const ItemRef current = _engine->currentItem();
    for (const ItemRef& item : _engine->items())
        if (item != current)
            _engine->remove(item);
}

// Acts kEndDelay (0.01 s) after the report and holds the player and the item only weakly, so
// either being gone by then makes it do nothing. Each pending check is kept in _endChecks, and
// finished checks are pruned each time one runs.
void VLAVVideoPlayer::onPlaybackToEndTime(const ItemRef& item) {
    const std::weak_ptr<VLAVVideoEngineItem> weakItem = item;
    _endChecks.push_back(VLDelayScheduler::shared()->after(
        kEndDelay, static_cast<GMainContext*>(nullptr), [weakSelf = weak_from_this(), weakItem] {
            const std::shared_ptr<VLAVVideoPlayer> self = weakSelf.lock();
            if (!self)
                return;
            std::erase_if(self->_endChecks, [](const auto& check) { return check->isDone(); });
            const ItemRef item = weakItem.lock();
            // Only an item that is still current counts. A copy the engine already advanced past,
            // or an item replaced meanwhile, is ignored.
            if (!item || item != self->_engine->currentItem())
                return;
            // A seeking loop that is still playing goes back to 0. An item stopped at rate 0 (for
            // example with no loop and Pause at end) reports its end. A copy loop keeps its rate
            // nonzero, so it reports nothing.
            if (self->loopsBySeeking() && self->_loop && self->_engine->rate() != 0) {
                self->_engine->seek(0, nullptr);
            } else if (self->_engine->rate() == 0) {
                self->invokeDelegates(
                    [&](VLAVVideoPlayerDelegate& delegate) { delegate.videoPlayerDidPlayToEndTime(*self); });
            }
        }));
}

// Applies only to a playing copy loop with a copy waiting behind the current item. It advances by
// hand when the time passed the duration by more than 0.1 s, or when the engine waits with no item
// to play. With a duration of 5 s, a time of 5.15 s advances, while 5.05 s advances only if the
// engine reports NoItemToPlay.
void VLAVVideoPlayer::goOnFromStalledLoop() {
    if (_engine->actionAtItemEnd() != VLAVVideoEngine::ActionAtItemEnd::Advance ||
        _engine->items().size() < 2 || _engine->rate() == 0)
        return;
    const ItemRef current = _engine->currentItem();
    // With no item or an unknown duration this is NaN, so only the waiting reason can trigger the
    // advance.
    const double duration = current ? current->duration() : NAN;
    const bool overshot = std::isfinite(duration) && _engine->currentTime() > duration + kStalledOvershoot;
    if (!overshot && _engine->reasonForWaitingToPlay() != VLAVVideoEngine::WaitingReason::NoItemToPlay)
        return;
    VLLogDefault("VLAVVideoPlayer",
                 "A looping video didn't go on at its end, going on to the next time through");
    _engine->advanceToNextItem();
}

// Saves the time and whether the item was playing, then empties the engine so the item is freed.
// restoreItem reloads from these values. A second call returns early, so the saved time isn't
// overwritten by the 0 of an empty engine.
void VLAVVideoPlayer::releaseItem() {
    if (_itemReleased)
        return;
    const ItemRef item = _engine->currentItem();
    const double time = item ? _engine->currentTime() : 0;
    // A negative, NaN or infinite time is saved as 0.
    _releasedTime = std::isfinite(time) && time >= 0 ? time : 0;
    _releasedPlaying = _engine->rate() != 0;
    _itemReleased = true;
    _engine->pause();
    removeLoopCopies();
    _engine->removeAllItems();
    currentItemDidChange();
}

void VLAVVideoPlayer::restoreItem() {
    if (!_itemReleased)
        return;
    _itemReleased = false;
    // Reloads at the saved time and resumes playing only if the item was playing when it was
    // released.
    loadItemAtTime(_releasedTime, _releasedPlaying);
}

// Frames.

void VLAVVideoPlayer::setFramesEnabled(bool enabled) {
    if (enabled == _framesEnabled)
        return;
    _framesEnabled = enabled;
    // The copies made next carry outputs.
    if (enabled)
        removeLoopCopies();
    // Refills the copy queue; updateOutputs at its end then adds or drops outputs to match.
    updateLoopQueue();
}

// Keeps at most one output per item, and stores it so it can later be removed from that same item.
void VLAVVideoPlayer::addOutput(const ItemRef& item) {
    if (!_itemOutputs.count(item))
        _itemOutputs[item] = item->addOutput();
}

// Keeps _itemOutputs in step with the queue. While the item is released the queue counts as empty,
// so every output goes. With frames on, outputs of items that left the queue are removed and each
// queued item gets one. With frames off, the front item's output is removed as well.
void VLAVVideoPlayer::updateOutputs() {
    const std::vector<ItemRef> queued = _itemReleased ? std::vector<ItemRef>() : _engine->items();
    const auto isQueued = [&](const ItemRef& item) {
        return std::find(queued.begin(), queued.end(), item) != queued.end();
    };
    for (auto entry = _itemOutputs.begin(); entry != _itemOutputs.end();) {
        const bool drop = _framesEnabled ? !isQueued(entry->first)
                                         : !isQueued(entry->first) || entry->first == queued.front();
        if (drop) {
            entry->first->removeOutput(entry->second);
            entry = _itemOutputs.erase(entry);
        } else {
            ++entry;
        }
    }
    if (_framesEnabled)
        for (const ItemRef& item : queued)
            addOutput(item);
    const auto outputOf = [&](size_t index) -> std::shared_ptr<VLAVVideoEngineOutput> {
        if (!_framesEnabled || queued.size() <= index)
            return nullptr;
        const auto found = _itemOutputs.find(queued[index]);
        return found != _itemOutputs.end() ? found->second : nullptr;
    };
    // The three values are published together under the lock, so a reader on another thread never
    // pairs an output with another item's end.
    std::lock_guard lock(*_outputLock);
    _videoOutput = outputOf(0);
    _nextVideoOutput = outputOf(1);
    // NaN when nothing is queued. Since std::isfinite fails on NaN, copyNewPixelBuffer then never
    // falls through to the next output.
    _videoOutputEnd = queued.empty() ? std::numeric_limits<double>::quiet_NaN() : queued.front()->duration();
}

// Takes the outputs under the lock and reads from them outside it. The front item's picture comes
// first. Once the front item's time reaches its end, the next queued item's output is tried. For
// example, with an end of 5.0 and a front time of 5.0 with nothing new, the next item is asked.
std::shared_ptr<VLSurface> VLAVVideoPlayer::copyNewPixelBuffer() {
    std::shared_ptr<VLAVVideoEngineOutput> output, next;
    double end = 0;
    {
        std::lock_guard lock(*_outputLock);
        output = _videoOutput;
        next = _nextVideoOutput;
        end = _videoOutputEnd;
    }
    if (!output)
        return nullptr;
    const double time = output->itemTimeNow();
    if (output->hasNewPixelBuffer(time))
        return output->copyPixelBuffer(time);
    if (next && std::isfinite(end) && time >= end) {
        const double nextTime = next->itemTimeNow();
        if (next->hasNewPixelBuffer(nextTime))
            return next->copyPixelBuffer(nextTime);
    }
    return nullptr;
}

// Asks only the front output. Returns false when there is no output or the output refuses the
// request. The picture time is dropped, because ready takes no argument.
bool VLAVVideoPlayer::requestPixelBufferNotification(std::function<void()> ready) {
    std::shared_ptr<VLAVVideoEngineOutput> output;
    {
        std::lock_guard lock(*_outputLock);
        output = _videoOutput;
    }
    return output && output->requestPictureNotification([ready = std::move(ready)](double) { ready(); });
}
