#pragma once

#include "Modules/Video/VLAVVideoEngine.h"
#include "Tests/Modules/Video/VLFakeVideoItem.h"

#include <map>

// A queue player that does what the test says: its status, reason and failure are set, its queue
// advances only when told (or at an item's end with the advance action), and it counts what it was asked.
class VLFakeVideoEngine final : public VLAVVideoEngine {
public:
    void setHandlers(Handlers handlers) override { _handlers = std::move(handlers); }
    ItemRef makeItem(const VLURL& URL, const std::shared_ptr<VLPackageFile>& packageFile) override;
    std::vector<ItemRef> items() const override { return queue; }
    ItemRef currentItem() const override { return queue.empty() ? nullptr : queue.front(); }
    bool canInsert(const ItemRef& item, const ItemRef& after) const override;
    void insert(const ItemRef& item, const ItemRef& after) override;
    void remove(const ItemRef& item) override;
    void removeAllItems() override;
    void advanceToNextItem() override;
    ActionAtItemEnd actionAtItemEnd() const override { return action; }
    void setActionAtItemEnd(ActionAtItemEnd value) override { action = value; }
    double rate() const override { return playerRate; }
    void playImmediatelyAtRate(double rate) override;
    void pause() override;
    TimeControlStatus timeControlStatus() const override { return status; }
    WaitingReason reasonForWaitingToPlay() const override { return reason; }
    VLErrorRef error() const override { return playerError; }
    void seek(double seconds, std::function<void(bool finished)> completion) override;
    double currentTime() const override;
    float volume() const override { return playerVolume; }
    void setVolume(float volume) override { playerVolume = volume; }
    bool isMuted() const override { return muted; }
    void setMuted(bool value) override { muted = value; }
    uint64_t addPeriodicTimeObserver(double interval, std::function<void(double seconds)> observer) override;
    void removeTimeObserver(uint64_t token) override { _observers.erase(token); }

    // What the test drives.
    std::shared_ptr<VLFakeVideoItem> current() const;
    void setStatus(TimeControlStatus value, WaitingReason why = WaitingReason::None);
    // The current item's value changed.
    void tell(VLMediaItem::Change change);
    void tick();
    // The current item reached its end: the action at its end follows.
    void reachEnd();
    // The current item becomes ready with the duration, all of it buffered and a 160 × 120 picture, and
    // the engine tells it, as the media engine does.
    void makeCurrentItemReady(double duration);

    std::vector<ItemRef> queue;
    ActionAtItemEnd action = ActionAtItemEnd::Pause;
    double playerRate = 0;
    TimeControlStatus status = TimeControlStatus::Paused;
    WaitingReason reason = WaitingReason::None;
    VLErrorRef playerError;
    float playerVolume = 1;
    bool muted = false;
    // The next items made start ready, with this duration.
    bool itemsStartReady = true;
    double itemDuration = 10;
    std::vector<double> seeks;
    int playCount = 0;
    int madeItems = 0;

private:
    Handlers _handlers;
    std::map<uint64_t, std::function<void(double)>> _observers;
    uint64_t _lastToken = 0;
};
