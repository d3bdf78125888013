#pragma once

#include "Platform/Foundation/VLError.h"
#include "Platform/Foundation/VLSize.h"
#include "Platform/Media/VLMediaItem.h"

#include <memory>
#include <vector>

class VLAVVideoEngineOutput;

// One item of the engine's queue as VLAVVideoPlayer sees it (VLMediaItem in the engine; a fake in tests).
//
// Threads: the main queue.
class VLAVVideoEngineItem {
public:
    using Status = VLMediaItem::Status;
    using TimeRange = VLMediaItem::TimeRange;

    virtual ~VLAVVideoEngineItem() = default;
    virtual Status status() const = 0;
    virtual VLErrorRef error() const = 0;
    // Seconds: NaN until known, +∞ when the medium doesn't tell.
    virtual double duration() const = 0;
    virtual double currentTime() const = 0;
    virtual std::vector<TimeRange> loadedTimeRanges() const = 0;
    virtual VLSize presentationSize() const = 0;
    virtual bool isPlaybackBufferFull() const = 0;
    virtual bool isPlaybackLikelyToKeepUp() const = 0;
    // A new item on the same medium, not loaded until it is queued near the front.
    virtual std::shared_ptr<VLAVVideoEngineItem> makeCopy() const = 0;
    // An output added to the item, and its removal.
    virtual std::shared_ptr<VLAVVideoEngineOutput> addOutput() = 0;
    virtual void removeOutput(const std::shared_ptr<VLAVVideoEngineOutput>& output) = 0;
};
