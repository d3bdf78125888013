#include "Platform/Media/VLMediaVideoOutput.h"

#include "Platform/Media/VLMediaItem.h"

std::shared_ptr<VLMediaVideoOutput> VLMediaVideoOutput::create() {
    return std::shared_ptr<VLMediaVideoOutput>(new VLMediaVideoOutput());
}

void VLMediaVideoOutput::setItem(const std::shared_ptr<VLMediaItem>& item) {
    std::lock_guard lock(_lock);
    _item = item;
    _lastSerial = 0;
    _lastSeekCount = UINT64_MAX;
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
    if (take) {
        _lastSerial = picture.serial;
        _lastSeekCount = picture.seekCount;
    }
    return std::move(picture.surface);
}
