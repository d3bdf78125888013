#pragma once

#include "Modules/Video/VLAVVideoEngineItem.h"
#include "Platform/Foundation/VLError.h"
#include "Platform/Foundation/VLURL.h"
#include "Platform/Media/VLMediaPlayer.h"

#include <functional>
#include <memory>
#include <vector>

class VLPackageFile;

// The queue player under VLAVVideoPlayer (VLMediaQueuePlayer in the engine; a fake in tests, which plays
// waits, failures and a queue that does not advance).
//
// Threads: the main queue; handlers are called there.
class VLAVVideoEngine {
public:
    enum class ActionAtItemEnd { Advance = 0, Pause = 1, None = 2 };
    using TimeControlStatus = VLMediaPlayer::TimeControlStatus;
    using WaitingReason = VLMediaPlayer::WaitingReason;
    using ItemRef = std::shared_ptr<VLAVVideoEngineItem>;
    struct Handlers {
        std::function<void()> timeControlStatusDidChange;
        std::function<void()> reasonForWaitingToPlayDidChange;
        std::function<void()> currentItemDidChange;
        // A value of the current item changed.
        std::function<void(VLMediaItem::Change change)> currentItemValueDidChange;
        // Before the action at its end.
        std::function<void(const ItemRef& item)> itemDidPlayToEnd;
    };

    virtual ~VLAVVideoEngine() = default;
    virtual void setHandlers(Handlers handlers) = 0;

    // An item for the URL (the package file's bytes when there is one), not loaded until queued.
    virtual ItemRef makeItem(const VLURL& URL, const std::shared_ptr<VLPackageFile>& packageFile) = 0;
    virtual std::vector<ItemRef> items() const = 0;
    virtual ItemRef currentItem() const = 0;
    virtual bool canInsert(const ItemRef& item, const ItemRef& after) const = 0;
    virtual void insert(const ItemRef& item, const ItemRef& after) = 0;
    virtual void remove(const ItemRef& item) = 0;
    virtual void removeAllItems() = 0;
    virtual void advanceToNextItem() = 0;

    virtual ActionAtItemEnd actionAtItemEnd() const = 0;
    virtual void setActionAtItemEnd(ActionAtItemEnd action) = 0;
    virtual double rate() const = 0;
    virtual void playImmediatelyAtRate(double rate) = 0;
    virtual void pause() = 0;
    virtual TimeControlStatus timeControlStatus() const = 0;
    virtual WaitingReason reasonForWaitingToPlay() const = 0;
    // The player's own failure; none in the engine.
    virtual VLErrorRef error() const = 0;
    virtual void seek(double seconds, std::function<void(bool finished)> completion) = 0;
    // The current item's time, 0 without one.
    virtual double currentTime() const = 0;
    virtual float volume() const = 0;
    virtual void setVolume(float volume) = 0;
    virtual bool isMuted() const = 0;
    virtual void setMuted(bool muted) = 0;
    virtual uint64_t addPeriodicTimeObserver(double interval,
                                             std::function<void(double seconds)> observer) = 0;
    virtual void removeTimeObserver(uint64_t token) = 0;
};
