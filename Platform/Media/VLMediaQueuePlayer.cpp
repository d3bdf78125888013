/*
 * Keeps an ordered list of items whose front is the current item of one inner VLMediaPlayer. Every
 * change to the queue goes through currentMayHaveChanged. It starts loading the first two items
 * and swaps the player's item only when the front is a different item. The inner player's handlers
 * reach this object through weak pointers, and its end-of-item report drives the advance.
 */
#include "Platform/Media/VLMediaQueuePlayer.h"

#include "Platform/Foundation/VLClock.h"

#include <algorithm>

VLMediaQueuePlayer::VLMediaQueuePlayer() : _player(VLMediaPlayer::create()) {}

std::shared_ptr<VLMediaQueuePlayer> VLMediaQueuePlayer::create() {
    std::shared_ptr<VLMediaQueuePlayer> player(new VLMediaQueuePlayer());
    const std::weak_ptr<VLMediaQueuePlayer> weakPlayer = player;
    // Wraps a handler so that it runs only while the queue player is alive, and passes the player
    // to it by reference; the inner player's handlers never keep this object alive.
    const auto with = [weakPlayer](auto block) {
        return [weakPlayer, block](auto... arguments) {
            if (std::shared_ptr<VLMediaQueuePlayer> self = weakPlayer.lock())
                block(*self, arguments...);
        };
    };
    player->_player->setHandlers({
        with([](VLMediaQueuePlayer& self) {
            if (self._handlers.timeControlStatusDidChange)
                self._handlers.timeControlStatusDidChange();
        }),
        with([](VLMediaQueuePlayer& self, VLMediaItem::Change change) {
            if (self._handlers.currentItemValueDidChange)
                self._handlers.currentItemValueDidChange(change);
        }),
        with([](VLMediaQueuePlayer& self) { self.didPlayToEnd(); }),
        with([](VLMediaQueuePlayer& self, const VLErrorRef& error) {
            if (self._handlers.currentItemDidFailToPlayToEnd)
                self._handlers.currentItemDidFailToPlayToEnd(error);
        }),
    });
    // Sets the inner player's pause-at-end flag to match; the member's default alone would leave
    // that flag unset.
    player->setActionAtItemEnd(ActionAtItemEnd::Advance);
    return player;
}

VLMediaQueuePlayer::~VLMediaQueuePlayer() {
    // The player releases the current item first, so no item is still attached to it when the
    // items are unloaded.
    _player->replaceCurrentItem(nullptr);
    for (const std::shared_ptr<VLMediaItem>& item : _items)
        item->unload();
}

bool VLMediaQueuePlayer::canInsert(const std::shared_ptr<VLMediaItem>& item,
                                   const std::shared_ptr<VLMediaItem>& after) const {
    // Rejects null, unloaded and already queued items, and an `after` that isn't queued.
    if (!item || item->isUnloaded() || std::find(_items.begin(), _items.end(), item) != _items.end())
        return false;
    return !after || std::find(_items.begin(), _items.end(), after) != _items.end();
}

void VLMediaQueuePlayer::insert(const std::shared_ptr<VLMediaItem>& item,
                                const std::shared_ptr<VLMediaItem>& after) {
    if (!canInsert(item, after))
        return;
    const std::shared_ptr<VLMediaItem> previous = currentItem();
    // Inserts right behind `after`, or at the back. An item inserted into an empty queue becomes
    // current at once.
    const auto at = after ? std::find(_items.begin(), _items.end(), after) + 1 : _items.end();
    _items.insert(at, item);
    currentMayHaveChanged(previous);
}

void VLMediaQueuePlayer::remove(const std::shared_ptr<VLMediaItem>& queued) {
    // A copy: the caller's may be the queue's own entry.
    const std::shared_ptr<VLMediaItem> item = queued;
    const auto found = std::find(_items.begin(), _items.end(), item);
    if (found == _items.end())
        return;
    const std::shared_ptr<VLMediaItem> previous = currentItem();
    _items.erase(found);
    currentMayHaveChanged(previous);
    // Unloaded only after the player has moved on to the new front.
    item->unload();
}

void VLMediaQueuePlayer::removeAllItems() {
    const std::shared_ptr<VLMediaItem> previous = currentItem();
    // Emptied before the notification, so handlers see an empty queue; the items are unloaded
    // last.
    std::vector<std::shared_ptr<VLMediaItem>> items = std::exchange(_items, {});
    currentMayHaveChanged(previous);
    for (const std::shared_ptr<VLMediaItem>& item : items)
        item->unload();
}

void VLMediaQueuePlayer::advanceToNextItem() {
    // Removing the front makes the next item current; loadFront has already started loading it.
    if (!_items.empty())
        remove(_items.front());
}

void VLMediaQueuePlayer::setActionAtItemEnd(ActionAtItemEnd action) {
    _actionAtItemEnd = action;
    _player->setPausesAtItemEnd(action == ActionAtItemEnd::Pause);
}

void VLMediaQueuePlayer::loadFront() {
    // Runs on every queue change, so an item that has just become second starts loading.
    for (size_t index = 0; index < std::min<size_t>(_items.size(), 2); ++index)
        _items[index]->startLoading();
}

void VLMediaQueuePlayer::currentMayHaveChanged(const std::shared_ptr<VLMediaItem>& previous) {
    loadFront();
    const std::shared_ptr<VLMediaItem> current = currentItem();
    // Only a different front replaces the player's item and calls currentItemDidChange; an
    // insertion behind the front only loads items.
    if (current == previous)
        return;
    _player->replaceCurrentItem(current);
    if (_handlers.currentItemDidChange)
        _handlers.currentItemDidChange();
}

void VLMediaQueuePlayer::didPlayToEnd() {
    const std::shared_ptr<VLMediaItem> item = currentItem();
    if (!item)
        return;
    // The item is held here so it stays alive if the handler removes it. Advance removes it only
    // if it is still the front, and Pause and None leave the queue as it is.
    if (_handlers.itemDidPlayToEnd)
        _handlers.itemDidPlayToEnd(item);
    // The handler may have changed the queue.
    if (_actionAtItemEnd == ActionAtItemEnd::Advance && currentItem() == item)
        advanceToNextItem();
}

double VLMediaQueuePlayer::itemTime(const VLMediaItem& item, bool isCurrent, double rate,
                                    double hostSeconds) {
    // Time moves on by (hostSeconds − now) × rate, with a floor of 0. For example, a time of 5, a
    // rate of 2 and a moment 0.5 s ahead give 6. An item that is not current, or one held at a
    // rate of 0 or less, returns its stored time.
    const double time = item.currentTime();
    if (!isCurrent || rate <= 0)
        return time;
    return std::max(time + (hostSeconds - VLClock::shared()->seconds()) * rate, 0.0);
}
