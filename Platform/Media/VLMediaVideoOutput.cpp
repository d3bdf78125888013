/*
 * Hands out an item's pictures to one reader, each once, and tells a waiting reader when the next
 * one can be had. setItem starts the bookkeeping over. picture() asks the item for the frame at a
 * time and compares its serial and seek count with the pair last taken. requestPictureNotification
 * keeps a callback that checkPicture either calls at once with the picture's start or leaves
 * waiting on one watcher given to the item, whose callback runs checkPicture again. All state is
 * under _lock.
 */
#include "Platform/Media/VLMediaVideoOutput.h"

#include "Platform/Media/VLMediaItem.h"

#include <limits>
#include <utility>

std::shared_ptr<VLMediaVideoOutput> VLMediaVideoOutput::create() {
    return std::shared_ptr<VLMediaVideoOutput>(new VLMediaVideoOutput());
}

void VLMediaVideoOutput::setItem(const std::shared_ptr<VLMediaItem>& item) {
    PictureReady left;
    {
        std::lock_guard lock(_lock);
        _item = item;
        _lastSerial = 0;
        // With this pair, the first picture the new item gives is not taken for one already handed
        // out.
        _lastSeekCount = UINT64_MAX;
        // The waiting callback is taken out under the lock but called after it is released, so it
        // may call back into this output without deadlocking on the non-recursive mutex.
        left = std::exchange(_pictureReady, nullptr);
        _watching = false;
    }
    // A reader waiting on the item it leaves is told that no picture will come.
    if (left && !item)
        left(std::numeric_limits<double>::quiet_NaN());
}

void VLMediaVideoOutput::requestPictureNotification(PictureReady ready) {
    std::unique_lock lock(_lock);
    _pictureReady = std::move(ready);
    checkPicture(lock);
}

void VLMediaVideoOutput::cancelPictureNotification() {
    std::lock_guard lock(_lock);
    _pictureReady = nullptr;
}

void VLMediaVideoOutput::checkPicture(std::unique_lock<std::mutex>& lock) {
    const std::shared_ptr<VLMediaItem> item = _item.lock();
    if (!_pictureReady || !item)
        return;
    // One watcher at a time: the item calls back at its next change however often this is asked.
    VLMediaVideoTrack::Watcher watcher;
    if (!_watching)
        watcher = [weakSelf = weak_from_this()] {
            if (const std::shared_ptr<VLMediaVideoOutput> self = weakSelf.lock()) {
                std::unique_lock lock(self->_lock);
                self->_watching = false;
                self->checkPicture(lock);
            }
        };
    const std::optional<double> start = item->pictureAfter(_lastSerial, _lastSeekCount, watcher);
    if (!start) {
        // The watcher is non-empty only when none was watching, and the item keeps it when it has
        // no picture, so from here the output waits for its call.
        _watching = _watching || watcher;
        return;
    }
    // Taken out before unlocking: `ready` runs once, and a request made from inside it is kept for
    // the next picture. `start` is NaN once the item failed.
    const PictureReady ready = std::exchange(_pictureReady, nullptr);
    lock.unlock();
    ready(*start);
}

bool VLMediaVideoOutput::hasNewPixelBuffer(double itemTime) {
    return bool(picture(itemTime, false));
}

std::shared_ptr<VLSurface> VLMediaVideoOutput::copyPixelBuffer(double itemTime) {
    return picture(itemTime, true);
}

std::shared_ptr<VLSurface> VLMediaVideoOutput::picture(double itemTime, bool take) {
    std::lock_guard lock(_lock);
    const std::shared_ptr<VLMediaItem> item = _item.lock();
    if (!item)
        return nullptr;
    VLMediaVideoTrack::Picture picture = item->pictureAt(itemTime);
    if (!picture || (picture.serial == _lastSerial && picture.seekCount == _lastSeekCount))
        return nullptr;
    // Only copyPixelBuffer records what it took, so hasNewPixelBuffer can ask without using the
    // picture up.
    if (take) {
        _lastSerial = picture.serial;
        _lastSeekCount = picture.seekCount;
    }
    return std::move(picture.surface);
}
