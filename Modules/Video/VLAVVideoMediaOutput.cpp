/*
 * Passes picture queries to a VLMediaVideoOutput and reads the item's clock through a weak
 * reference.
 */
#include "Modules/Video/VLAVVideoMediaOutput.h"

#include "Platform/Media/VLMediaItem.h"
#include "Platform/Media/VLMediaVideoOutput.h"

double VLAVVideoMediaOutput::itemTimeNow() const {
    const std::shared_ptr<VLMediaItem> item = _item.lock();
    // 0 once the item is gone.
    return item ? item->currentTime() : 0;
}

bool VLAVVideoMediaOutput::hasNewPixelBuffer(double itemTime) {
    return _output->hasNewPixelBuffer(itemTime);
}

std::shared_ptr<VLSurface> VLAVVideoMediaOutput::copyPixelBuffer(double itemTime) {
    return _output->copyPixelBuffer(itemTime);
}

bool VLAVVideoMediaOutput::requestPictureNotification(std::function<void(double itemTime)> ready) {
    _output->requestPictureNotification(std::move(ready));
    // Always true once the request is passed on.
    return true;
}

void VLAVVideoMediaOutput::cancelPictureNotification() {
    _output->cancelPictureNotification();
}
