#pragma once

#include "Platform/Foundation/VLError.h"
#include "Platform/Media/VLMediaItem.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class VLDelayedBlock;

// Plays one current item: a rate (0 pauses), a time-control status derived from the rate and the item,
// exact seeks with completions, the current time, periodic time observers, volume and mute. At the end of
// the item the player pauses (its rate becomes 0) and then tells it.
//
// Rates are played between 1/16 and 16 (clamped); one that is not finite or not above 0 holds playback as
// 0 does. The item's gain is the volume clamped to 0…1 (NaN as 0), or 0 while muted.
//
// Periodic time observers are called only while the rate is not 0, each on its interval of the process's
// VLDelayScheduler, and once at each jump (a seek that finished, play, pause, the end): a paused or idle
// player wakes nobody.
//
// Threads: the main queue only. Handlers, completions and observers are called there, in order, and never
// for an item that is no longer current.
class VLMediaPlayer final : public std::enable_shared_from_this<VLMediaPlayer> {
public:
    static constexpr double kMinimumRate = 1.0 / 16;
    static constexpr double kMaximumRate = 16;

    enum class TimeControlStatus { Paused, WaitingToPlayAtSpecifiedRate, Playing };
    enum class WaitingReason { None, ToMinimizeStalls, NoItemToPlay };
    struct Handlers {
        std::function<void()> timeControlStatusDidChange;
        // A value of the current item changed.
        std::function<void(VLMediaItem::Change change)> currentItemDidChange;
        std::function<void()> currentItemDidPlayToEnd;
        std::function<void(const VLErrorRef& error)> currentItemDidFailToPlayToEnd;
    };
    using TimeObserver = std::function<void(double seconds)>;
    // Called once: true when the seek reached its time, false when a newer seek or another item came first.
    using SeekCompletion = std::function<void(bool finished)>;

    static std::shared_ptr<VLMediaPlayer> create();
    // Unloads the current item.
    ~VLMediaPlayer();
    VLMediaPlayer(const VLMediaPlayer&) = delete;
    VLMediaPlayer& operator=(const VLMediaPlayer&) = delete;

    void setHandlers(Handlers handlers) { _handlers = std::move(handlers); }

    const std::shared_ptr<VLMediaItem>& currentItem() const { return _item; }
    // The previous item is unloaded; its pending seek finishes with false. nullptr leaves none.
    void replaceCurrentItem(std::shared_ptr<VLMediaItem> item);

    double rate() const { return _rate; }
    void setRate(double rate);
    // The rate the item plays at: clamped, or 0.
    double effectiveRate() const;
    void play() { setRate(1); }
    void pause() { setRate(0); }
    TimeControlStatus timeControlStatus() const { return _status; }
    WaitingReason reasonForWaitingToPlay() const { return _waitingReason; }

    // Exact: playback goes on from the time itself (not finite or negative times are clamped to the item).
    // The current time is the target at once.
    void seek(double seconds, SeekCompletion completion);
    // 0 without an item.
    double currentTime() const;

    // Whether the player pauses at the end of its item (the default), or plays on, its time held there.
    bool pausesAtItemEnd() const { return _pausesAtItemEnd; }
    void setPausesAtItemEnd(bool pauses) { _pausesAtItemEnd = pauses; }

    float volume() const { return _volume; }
    void setVolume(float volume);
    bool isMuted() const { return _muted; }
    void setMuted(bool muted);

    // Returns a token for removeTimeObserver.
    uint64_t addPeriodicTimeObserver(double interval, TimeObserver observer);
    void removeTimeObserver(uint64_t token);

private:
    struct Observer {
        double interval;
        TimeObserver block;
        std::shared_ptr<VLDelayedBlock> next;
    };
    struct PendingSeek {
        uint64_t number;
        double target;
        SeekCompletion completion;
    };

    VLMediaPlayer() = default;

    void applyGain();
    void updateTimeControlStatus();
    void itemDidChange(VLMediaItem::Change change);
    // Where the item ended or failed.
    void pauseAtItemEnd();
    void itemDidPlayToEnd();
    void seekDidFinish(uint64_t number, bool finished);
    void finishPendingSeek(bool finished);
    // Once now to every observer, and the ticks started or stopped as the rate says.
    void jump();
    void scheduleTick(uint64_t token);
    void updateTicks();

    Handlers _handlers;
    std::shared_ptr<VLMediaItem> _item;
    double _rate = 0;
    float _volume = 1;
    bool _muted = false;
    bool _pausesAtItemEnd = true;
    TimeControlStatus _status = TimeControlStatus::Paused;
    WaitingReason _waitingReason = WaitingReason::None;
    std::optional<PendingSeek> _pendingSeek;
    std::map<uint64_t, Observer> _observers;
    uint64_t _lastToken = 0;
};
