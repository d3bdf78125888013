#pragma once

#include "Modules/Video/VLAVVideoEngineItem.h"
#include "Platform/Media/VLMediaByteSource.h"

#include <functional>
#include <memory>

// A media engine item as VLAVVideoPlayer sees it; its copies read the same medium through new sources.
//
// Threads: the main queue.
class VLAVVideoMediaItem final : public VLAVVideoEngineItem {
public:
    // Makes the bytes of the medium; nullptr when they can't be had (the item then fails).
    using SourceMaker = std::function<std::shared_ptr<VLMediaByteSource>()>;

    // Not loaded until queued near the front.
    static std::shared_ptr<VLAVVideoMediaItem> create(SourceMaker sourceMaker);

    const std::shared_ptr<VLMediaItem>& mediaItem() const { return _item; }

    Status status() const override { return _item->status(); }
    VLErrorRef error() const override { return _item->error(); }
    double duration() const override { return _item->duration(); }
    double currentTime() const override { return _item->currentTime(); }
    std::vector<TimeRange> loadedTimeRanges() const override { return _item->loadedTimeRanges(); }
    VLSize presentationSize() const override { return _item->presentationSize(); }
    bool isPlaybackBufferFull() const override { return _item->isPlaybackBufferFull(); }
    bool isPlaybackLikelyToKeepUp() const override { return _item->isPlaybackLikelyToKeepUp(); }
    std::shared_ptr<VLAVVideoEngineItem> makeCopy() const override;
    std::shared_ptr<VLAVVideoEngineOutput> addOutput() override;
    void removeOutput(const std::shared_ptr<VLAVVideoEngineOutput>& output) override;

private:
    VLAVVideoMediaItem(SourceMaker sourceMaker, std::shared_ptr<VLMediaItem> item)
        : _sourceMaker(std::move(sourceMaker)), _item(std::move(item)) {}

    const SourceMaker _sourceMaker;
    const std::shared_ptr<VLMediaItem> _item;
};
