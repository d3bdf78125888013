/*
 * A scripted queue player: the queue is a vector whose front is the current item. Queue edits call
 * currentItemDidChange only when the front may have changed. Play, pause and setStatus record rate
 * and status and call timeControlStatusDidChange. Tests drive time themselves: seek sets the
 * current item's time and completes at once, tick calls every time observer, and reachEnd tells
 * the end and then applies the end action. Items are ready either as soon as makeItem builds them
 * or after makeCurrentItemReady.
 */
#include "Tests/Modules/Video/VLFakeVideoEngine.h"

#include <algorithm>

VLAVVideoEngine::ItemRef VLFakeVideoEngine::makeItem(const VLURL&, const std::shared_ptr<VLPackageFile>&) {
    auto item = std::make_shared<VLFakeVideoItem>();
    item->itemDuration = itemDuration;
    // The duration may be NaN here, and the one buffered range then ends at NaN.
    if (itemsStartReady) {
        item->itemStatus = VLMediaItem::Status::ReadyToPlay;
        item->ranges = {{0, itemDuration}};
        item->bufferFull = item->likelyToKeepUp = true;
        item->size = VLSize(160, 120);
    }
    ++madeItems;
    return item;
}

// The item must be non-null and not queued yet; a null `after` means the end of the queue, and any
// other `after` must already be queued.
bool VLFakeVideoEngine::canInsert(const ItemRef& item, const ItemRef& after) const {
    return item && std::find(queue.begin(), queue.end(), item) == queue.end() &&
           (!after || std::find(queue.begin(), queue.end(), after) != queue.end());
}

void VLFakeVideoEngine::insert(const ItemRef& item, const ItemRef& after) {
    if (!canInsert(item, after))
        return;
    const bool wasEmpty = queue.empty();
    // With queue [a, b], inserting c after a gives [a, c, b]; with no `after` it gives [a, b, c].
    queue.insert(after ? std::find(queue.begin(), queue.end(), after) + 1 : queue.end(), item);
    // An insert into a non-empty queue never lands at the front, so only the first item changes
    // the current one.
    if (wasEmpty && _handlers.currentItemDidChange)
        _handlers.currentItemDidChange();
}

void VLFakeVideoEngine::remove(const ItemRef& item) {
    const auto found = std::find(queue.begin(), queue.end(), item);
    if (found == queue.end())
        return;
    // Read before the erase, which invalidates `found`.
    const bool wasCurrent = found == queue.begin();
    queue.erase(found);
    if (wasCurrent && _handlers.currentItemDidChange)
        _handlers.currentItemDidChange();
}

void VLFakeVideoEngine::removeAllItems() {
    const bool hadItems = !queue.empty();
    queue.clear();
    if (hadItems && _handlers.currentItemDidChange)
        _handlers.currentItemDidChange();
}

// Goes through remove, so the change handler fires as for any removal of the front.
void VLFakeVideoEngine::advanceToNextItem() {
    if (!queue.empty())
        remove(queue.front());
}

void VLFakeVideoEngine::playImmediatelyAtRate(double rate) {
    ++playCount;
    playerRate = rate;
    setStatus(TimeControlStatus::Playing);
}

void VLFakeVideoEngine::pause() {
    playerRate = 0;
    setStatus(TimeControlStatus::Paused);
}

// Recorded even with no current item; the completion runs synchronously with true.
void VLFakeVideoEngine::seek(double seconds, std::function<void(bool finished)> completion) {
    seeks.push_back(seconds);
    if (const auto item = current())
        item->time = seconds;
    if (completion)
        completion(true);
}

double VLFakeVideoEngine::currentTime() const {
    const auto item = current();
    return item ? item->time : 0;
}

uint64_t VLFakeVideoEngine::addPeriodicTimeObserver(double, std::function<void(double seconds)> observer) {
    // Tokens start at 1 and only grow, so a removed token is never handed out again.
    _observers[++_lastToken] = std::move(observer);
    return _lastToken;
}

std::shared_ptr<VLFakeVideoItem> VLFakeVideoEngine::current() const {
    // Every queued item must be a VLFakeVideoItem for this cast to hold.
    return std::static_pointer_cast<VLFakeVideoItem>(currentItem());
}

void VLFakeVideoEngine::setStatus(TimeControlStatus value, WaitingReason why) {
    status = value;
    reason = why;
    if (_handlers.timeControlStatusDidChange)
        _handlers.timeControlStatusDidChange();
}

void VLFakeVideoEngine::tell(VLMediaItem::Change change) {
    if (_handlers.currentItemValueDidChange)
        _handlers.currentItemValueDidChange(change);
}

void VLFakeVideoEngine::tick() {
    // Iterates a copy, so an observer that adds or removes observers does not disturb the loop.
    const auto observers = _observers;
    for (const auto& [token, observer] : observers)
        observer(currentTime());
}

void VLFakeVideoEngine::reachEnd() {
    const ItemRef item = currentItem();
    if (!item)
        return;
    // The handler sees the ended item before the action; with Advance it is then removed and
    // currentItemDidChange follows.
    if (_handlers.itemDidPlayToEnd)
        _handlers.itemDidPlayToEnd(item);
    // Any other action leaves the rate and the queue as they are.
    if (action == ActionAtItemEnd::Pause)
        pause();
    else if (action == ActionAtItemEnd::Advance)
        advanceToNextItem();
}

void VLFakeVideoEngine::makeCurrentItemReady(double duration) {
    const std::shared_ptr<VLFakeVideoItem> item = current();
    if (!item)
        return;
    item->itemStatus = VLMediaItem::Status::ReadyToPlay;
    item->itemDuration = duration;
    item->ranges = {{0, duration}};
    item->bufferFull = item->likelyToKeepUp = true;
    item->size = VLSize(160, 120);
    // Told once, after every value is set, so a handler reads a complete ready item.
    tell(VLMediaItem::Change::Status);
}
