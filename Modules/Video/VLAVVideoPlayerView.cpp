/*
 * Shows the player's current item in a sublayer that either fills the view or sits centred at the
 * natural size, and keeps its picture current. readPicture is the single entry point: it holds an
 * output of its own on the current item, copies any new picture into the video layer, then asks
 * the output for a notification or cancels it. The notification hops to the main queue and reaches
 * pictureDue, which reads at once or schedules the next readPicture through _nextRead after the
 * time left, divided by the rate. playerDidChange and setFrame restart this cycle, and the view
 * drops its output while it cannot be seen.
 */
#include "Modules/Video/VLAVVideoPlayerView.h"

#include "Modules/Video/VLAVVideoEngineOutput.h"
#include "Modules/Video/VLAVVideoPlayer.h"
#include "Platform/Foundation/VLDelayScheduler.h"
#include "Platform/Foundation/VLMainQueue.h"
#include "Platform/Graphics/VLSurface.h"
#include "Platform/WindowServer/VLWSLayer.h"
#include "Platform/WindowServer/VLWSWindow.h"

#include <cmath>

VLAVVideoPlayerView::VLAVVideoPlayerView(std::weak_ptr<VLAVVideoPlayer> player)
    : _player(std::move(player)), _videoLayer(std::make_shared<VLWSLayer>()) {}

std::shared_ptr<VLAVVideoPlayerView> VLAVVideoPlayerView::create(std::weak_ptr<VLAVVideoPlayer> player) {
    // The layers clip to their bounds, so a cover-gravity picture shows nothing outside the view.
    // Aspect fit is the starting gravity.
    std::shared_ptr<VLAVVideoPlayerView> view(new VLAVVideoPlayerView(std::move(player)));
    view->layer()->setMasksToBounds(true);
    view->_videoLayer->setMasksToBounds(true);
    view->_videoLayer->setContentsGravity(VLWSLayerContentsGravity::ResizeAspect);
    view->layer()->addSublayer(view->_videoLayer);
    view->layout();
    return view;
}

// Cancels any scheduled read and removes the view's output from its item.
VLAVVideoPlayerView::~VLAVVideoPlayerView() {
    if (_nextRead)
        _nextRead->cancel();
    dropOutput();
}

bool VLAVVideoPlayerView::acceptsFirstMouse(const VLWSEvent* /*event*/) const {
    return true;
}

void VLAVVideoPlayerView::setShowsNaturalSize(bool shows) {
    if (shows == _showsNaturalSize)
        return;
    _showsNaturalSize = shows;
    layout();
}

void VLAVVideoPlayerView::setNaturalSize(VLSize size) {
    if (size == _naturalSize)
        return;
    _naturalSize = size;
    layout();
}

void VLAVVideoPlayerView::setVideoGravity(VLAVVideoGravity gravity) {
    // Fill stretches the picture, cover fills the view keeping the aspect (the clipping hides the
    // overflow), and any other gravity fits the picture keeping the aspect.
    _videoLayer->setContentsGravity(gravity == VLAVVideoGravityFill ? VLWSLayerContentsGravity::Resize
                                    : gravity == VLAVVideoGravityCover
                                        ? VLWSLayerContentsGravity::ResizeAspectFill
                                        : VLWSLayerContentsGravity::ResizeAspect);
}

void VLAVVideoPlayerView::setFrame(VLRect frame) {
    VLWSView::setFrame(frame);
    layout();
    // A frame change restarts reading like a player change, so a picture is fetched at once.
    playerDidChange();
}

void VLAVVideoPlayerView::layout() {
    const VLRect bounds = this->bounds();
    if (!_showsNaturalSize) {
        _videoLayer->setFrame(bounds);
        return;
    }
    // With bounds 0,0,100x50 and a natural size of 40x20, x is 30 and y is 15. With 41x21, 29.5
    // and 14.5 round to 30 and 15.
    const double x = bounds.origin.x + bounds.size.width / 2 - _naturalSize.width / 2;
    const double y = bounds.origin.y + bounds.size.height / 2 - _naturalSize.height / 2;
    // std::round rounds halves away from zero.
    _videoLayer->setFrame(VLRect(std::round(x), std::round(y), _naturalSize.width, _naturalSize.height));
}

void VLAVVideoPlayerView::playerDidChange() {
    // Clearing the flag makes readPicture keep waiting, even while paused, until a picture has
    // arrived.
    _hasPictureSinceChange = false;
    readPicture();
}

void VLAVVideoPlayerView::dropOutput() {
    // The notification is cancelled first, so no callback comes for an output that is about to be
    // removed. The output is removed from its item only when both are set.
    if (_output)
        _output->cancelPictureNotification();
    if (_item && _output)
        _item->removeOutput(_output);
    _item = nullptr;
    _output = nullptr;
}

void VLAVVideoPlayerView::readPicture() {
    // Any scheduled read is replaced by this one.
    if (_nextRead)
        std::exchange(_nextRead, nullptr)->cancel();
    const std::shared_ptr<VLAVVideoPlayer> player = _player.lock();
    // Out of sight, nothing is read, and nothing converted for the view.
    if (!player || !window() || !window()->isVisible() || isHiddenOrHasHiddenAncestor()) {
        dropOutput();
        return;
    }
    // A released item counts as none, so its output is dropped.
    const std::shared_ptr<VLAVVideoEngineItem> current =
        player->isItemReleased() ? nullptr : player->engine()->currentItem();
    // On a new item, the old output is removed before an output is added on the new one. The same
    // item keeps its output.
    if (current != _item) {
        dropOutput();
        _item = current;
        _output = current ? current->addOutput() : nullptr;
    }
    if (_output) {
        const double time = _output->itemTimeNow();
        if (_output->hasNewPixelBuffer(time))
            if (std::shared_ptr<VLSurface> picture = _output->copyPixelBuffer(time)) {
                _videoLayer->setContents(std::move(picture));
                _hasPictureSinceChange = true;
            }
    }
    if (!_output)
        return;
    // Keeps waiting while the player plays or buffers, or until the first picture since the last
    // change has arrived. A failed player, or a paused one whose picture is shown, stops asking.
    const VLAVVideoPlayerStatus status = player->status();
    if (status != VLAVVideoPlayerStatusFailed &&
        (!_hasPictureSinceChange || status == VLAVVideoPlayerStatusPlaying ||
         status == VLAVVideoPlayerStatusBuffering))
        waitForPicture();
    else
        _output->cancelPictureNotification();
}

void VLAVVideoPlayerView::waitForPicture() {
    // The callback moves to the main queue before touching the view. It holds the view and the
    // output weakly, so a pending request keeps neither alive.
    _output->requestPictureNotification(
        [weakSelf = std::weak_ptr<VLWSView>(weak_from_this()),
         weakOutput = std::weak_ptr<VLAVVideoEngineOutput>(_output)](double itemTime) {
            VLMainQueue::async([weakSelf, weakOutput, itemTime] {
                const auto self = std::static_pointer_cast<VLAVVideoPlayerView>(weakSelf.lock());
                // Told for an output since dropped: its item is no longer shown.
                if (self && self->_output && self->_output == weakOutput.lock())
                    self->pictureDue(itemTime);
            });
        });
}

void VLAVVideoPlayerView::pictureDue(double itemTime) {
    const std::shared_ptr<VLAVVideoPlayer> player = _player.lock();
    // No picture will come: the next change of the item asks again.
    if (!player || std::isnan(itemTime))
        return;
    // A picture that is ready now is shown by readPicture, which also asks for the next one.
    const double now = _output->itemTimeNow();
    if (_output->hasNewPixelBuffer(now)) {
        readPicture();
        return;
    }
    // Paused before the picture: the next change reads again.
    const double rate = player->engine()->rate();
    // The negated comparison also covers a NaN or negative rate.
    if (!(rate > 0))
        return;
    // Due later; or due now but not given yet (buffering, or the clock a hair behind): a display frame on.
    const double delay = itemTime > now ? (itemTime - now) / rate : kFrameInterval;
    if (_nextRead)
        _nextRead->cancel();
    // Captured weakly, so a view gone before the delay does nothing.
    _nextRead = VLDelayScheduler::shared()->after(
        delay, static_cast<GMainContext*>(nullptr), [weakSelf = std::weak_ptr<VLWSView>(weak_from_this())] {
            if (const auto self = weakSelf.lock())
                static_cast<VLAVVideoPlayerView&>(*self).readPicture();
        });
}
