#pragma once

#include "Platform/Media/VLMediaItem.h"
#include "Platform/Media/VLMediaPlayer.h"

#include <functional>
#include <memory>
#include <vector>

// Plays items in order over one VLMediaPlayer: the first queued item is the current one. At its end the
// player advances to the next (Advance), pauses (Pause) or plays on, its time held at the end (None).
//
// Only the first two items are loaded: the second opens and decodes its first picture ahead, so that an
// advance shows it at once; items further back have no thread and no decoder until they become second.
// An item that leaves the queue is unloaded (its threads joined, its surfaces given back); it can't be
// queued again.
//
// Threads: the main queue only, like VLMediaPlayer; itemTime() from any thread.
class VLMediaQueuePlayer final : public std::enable_shared_from_this<VLMediaQueuePlayer> {
public:
    enum class ActionAtItemEnd { Advance = 0, Pause = 1, None = 2 };
    struct Handlers {
        std::function<void()> timeControlStatusDidChange;
        // A value of the current item changed.
        std::function<void(VLMediaItem::Change change)> currentItemValueDidChange;
        // The current item is another one (or none).
        std::function<void()> currentItemDidChange;
        // The item played to its end; called before the action at its end is taken.
        std::function<void(const std::shared_ptr<VLMediaItem>& item)> itemDidPlayToEnd;
        std::function<void(const VLErrorRef& error)> currentItemDidFailToPlayToEnd;
    };

    static std::shared_ptr<VLMediaQueuePlayer> create();
    // Unloads every queued item.
    ~VLMediaQueuePlayer();
    VLMediaQueuePlayer(const VLMediaQueuePlayer&) = delete;
    VLMediaQueuePlayer& operator=(const VLMediaQueuePlayer&) = delete;

    void setHandlers(Handlers handlers) { _handlers = std::move(handlers); }

    const std::vector<std::shared_ptr<VLMediaItem>>& items() const { return _items; }
    std::shared_ptr<VLMediaItem> currentItem() const { return _items.empty() ? nullptr : _items.front(); }
    // An item that is queued or was unloaded can't be; `after` must be queued (nullptr: at the end).
    bool canInsert(const std::shared_ptr<VLMediaItem>& item, const std::shared_ptr<VLMediaItem>& after) const;
    void insert(const std::shared_ptr<VLMediaItem>& item, const std::shared_ptr<VLMediaItem>& after);
    void remove(const std::shared_ptr<VLMediaItem>& item);
    void removeAllItems();
    void advanceToNextItem();

    ActionAtItemEnd actionAtItemEnd() const { return _actionAtItemEnd; }
    void setActionAtItemEnd(ActionAtItemEnd action);

    double rate() const { return _player->rate(); }
    void setRate(double rate) { _player->setRate(rate); }
    void playImmediatelyAtRate(double rate) { _player->setRate(rate); }
    void play() { _player->play(); }
    void pause() { _player->pause(); }
    VLMediaPlayer::TimeControlStatus timeControlStatus() const { return _player->timeControlStatus(); }
    VLMediaPlayer::WaitingReason reasonForWaitingToPlay() const { return _player->reasonForWaitingToPlay(); }
    void seek(double seconds, VLMediaPlayer::SeekCompletion completion) {
        _player->seek(seconds, std::move(completion));
    }
    double currentTime() const { return _player->currentTime(); }
    float volume() const { return _player->volume(); }
    void setVolume(float volume) { _player->setVolume(volume); }
    bool isMuted() const { return _player->isMuted(); }
    void setMuted(bool muted) { _player->setMuted(muted); }
    uint64_t addPeriodicTimeObserver(double interval, VLMediaPlayer::TimeObserver observer) {
        return _player->addPeriodicTimeObserver(interval, std::move(observer));
    }
    void removeTimeObserver(uint64_t token) { _player->removeTimeObserver(token); }

    // The time of a queued item at a moment of VLClock (seconds): the current item's time moved on at the
    // rate it plays; an item further back stands at its own time. Any thread.
    static double itemTime(const VLMediaItem& item, bool isCurrent, double rate, double hostSeconds);

private:
    VLMediaQueuePlayer();
    void currentMayHaveChanged(const std::shared_ptr<VLMediaItem>& previous);
    void didPlayToEnd();
    void loadFront();

    std::shared_ptr<VLMediaPlayer> _player;
    std::vector<std::shared_ptr<VLMediaItem>> _items;
    ActionAtItemEnd _actionAtItemEnd = ActionAtItemEnd::Advance;
    Handlers _handlers;
};
