/*
 * Declares the wrapper that pairs one video output with the media item it is attached to, as made
 * by VLAVVideoMediaItem::addOutput.
 */
#pragma once

#include "Modules/Video/VLAVVideoEngineOutput.h"

#include <memory>

class VLMediaItem;
class VLMediaVideoOutput;

// The media engine's output of one item, as VLAVVideoPlayer reads it. Any thread.
class VLAVVideoMediaOutput final : public VLAVVideoEngineOutput {
public:
    VLAVVideoMediaOutput(std::shared_ptr<VLMediaVideoOutput> output, const std::shared_ptr<VLMediaItem>& item)
        : _output(std::move(output)), _item(item) {}

    // Exposed so VLAVVideoMediaItem::removeOutput can detach the underlying output from its item.
    const std::shared_ptr<VLMediaVideoOutput>& output() const { return _output; }
    double itemTimeNow() const override;
    bool hasNewPixelBuffer(double itemTime) override;
    std::shared_ptr<VLSurface> copyPixelBuffer(double itemTime) override;
    bool requestPictureNotification(std::function<void(double itemTime)> ready) override;
    void cancelPictureNotification() override;

private:
    const std::shared_ptr<VLMediaVideoOutput> _output;
    // Weak, so a kept output does not keep its item alive; itemTimeNow then reads 0.
    const std::weak_ptr<VLMediaItem> _item;
};
