/*
 * Declares the engine that drives VLAVVideoPlayer through a VLMediaQueuePlayer. Engines come from
 * create, which wires the player's callbacks to the handlers that setHandlers stores later. The
 * other overrides either forward to the player or translate between engine items and the player's
 * media items through find and mediaItemOf, with _known keeping the engine items alive.
 */
#pragma once

#include "Modules/Video/VLAVVideoEngine.h"

#include <memory>
#include <vector>

class VLAVVideoMediaItem;
class VLMediaQueuePlayer;

// VLAVVideoPlayer's engine: the media engine's queue player, with items read from files, package files
// (through their digest check) and remote media.
//
// Threads: the main queue.
class VLAVVideoMediaEngine final : public VLAVVideoEngine,
                                   public std::enable_shared_from_this<VLAVVideoMediaEngine> {
public:
    // Use this, not the private constructor: it also connects the player's callbacks to _handlers.
    static std::shared_ptr<VLAVVideoMediaEngine> create();

    void setHandlers(Handlers handlers) override { _handlers = std::move(handlers); }
    ItemRef makeItem(const VLURL& URL, const std::shared_ptr<VLPackageFile>& packageFile) override;
    std::vector<ItemRef> items() const override;
    ItemRef currentItem() const override;
    bool canInsert(const ItemRef& item, const ItemRef& after) const override;
    void insert(const ItemRef& item, const ItemRef& after) override;
    void remove(const ItemRef& item) override;
    void removeAllItems() override;
    void advanceToNextItem() override;
    ActionAtItemEnd actionAtItemEnd() const override;
    void setActionAtItemEnd(ActionAtItemEnd action) override;
    double rate() const override;
    void playImmediatelyAtRate(double rate) override;
    void pause() override;
    TimeControlStatus timeControlStatus() const override;
    WaitingReason reasonForWaitingToPlay() const override;
    // The engine reports no error of its own; failures come from items.
    VLErrorRef error() const override { return nullptr; }
    void seek(double seconds, std::function<void(bool finished)> completion) override;
    double currentTime() const override;
    float volume() const override;
    void setVolume(float volume) override;
    bool isMuted() const override;
    void setMuted(bool muted) override;
    uint64_t addPeriodicTimeObserver(double interval, std::function<void(double seconds)> observer) override;
    void removeTimeObserver(uint64_t token) override;

    // The underlying player, for callers that need it directly.
    const std::shared_ptr<VLMediaQueuePlayer>& queuePlayer() const { return _player; }

private:
    VLAVVideoMediaEngine();
    // The engine's item for a media item.
    std::shared_ptr<VLAVVideoMediaItem> find(const VLMediaItem* item) const;
    // nullptr when item is null or not a VLAVVideoMediaItem.
    static std::shared_ptr<VLMediaItem> mediaItemOf(const ItemRef& item);
    // Forgets the items that left the queue.
    void forgetUnqueued();

    const std::shared_ptr<VLMediaQueuePlayer> _player;
    // Strong references: an engine item stays alive here from when it is made or queued until
    // forgetUnqueued finds its media item unloaded.
    std::vector<std::shared_ptr<VLAVVideoMediaItem>> _known;
    // Stored by setHandlers and read by the player callbacks set in create; empty entries are
    // skipped.
    Handlers _handlers;
};
