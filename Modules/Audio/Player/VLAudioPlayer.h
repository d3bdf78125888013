#pragma once

#include "Core/Engine/Support/VLLocks.h"
#include "Platform/Foundation/VLError.h"
#include "Platform/Foundation/VLURL.h"
#include "Platform/Foundation/VLValue.h"
#include "Platform/Media/VLMediaItem.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class VLAudioPlayerDelegate;
class VLMediaPlayer;
class VLPackageFile;

// One sound source at a time (a package or sandbox file, or a remote source behind a "vl-remote" URL) on
// the media engine, with volume, mute, loop and rate, a current time that any thread may read without
// touching the engine, and media-element events for its delegate. Its sound goes to the system output,
// outside the audio graph. It holds no thread until it loads: the engine's player is made by the first
// load, and each item's decode thread lives from its load to its unload.
//
// Threads: the public calls come from any thread and hop to the main queue, which owns the engine's
// player and item, the flags, and every event. _lock guards the time base, the duration, the volumes,
// the rate and the mute flag, which the script's thread reads while the main queue updates them.
class VLAudioPlayer final : public std::enable_shared_from_this<VLAudioPlayer> {
public:
    // Makes the item of a URL instead of the engine's own ways, for tests that force a failure or a
    // state; it answers nothing to leave a URL to them.
    using ItemFactory = std::function<std::shared_ptr<VLMediaItem>(const VLURL& url)>;

    static std::shared_ptr<VLAudioPlayer> create();
    // The engine's player and item are let go on the main queue.
    ~VLAudioPlayer();
    VLAudioPlayer(const VLAudioPlayer&) = delete;
    VLAudioPlayer& operator=(const VLAudioPlayer&) = delete;

    // Replaces the source; nothing unloads. A package file's bytes are read through it, so they pass its
    // digest check; other sources come without one.
    void loadURL(const std::optional<VLURL>& url, std::shared_ptr<VLPackageFile> packageFile = nullptr);
    void play();
    void pause();
    // Reported at once; the engine follows on the main queue.
    void seekToTime(double seconds);
    // Stops for good: later calls are accepted and do nothing, and no event follows.
    void invalidate();

    double volume() const;
    void setVolume(double volume);
    bool muted() const;
    void setMuted(bool muted);
    bool loop() const { return _loop.load(); }
    void setLoop(bool loop) { _loop.store(loop); }
    double playbackRate() const;
    void setPlaybackRate(double rate);
    double masterVolume() const;
    void setMasterVolume(double volume);
    // Seconds, extrapolated from the last time base on the engine's clock; never below 0, nor past a
    // known duration.
    double currentTime() const;

    std::shared_ptr<VLAudioPlayerDelegate> delegate() const;
    void setDelegate(const std::shared_ptr<VLAudioPlayerDelegate>& delegate);

    // "probably", "maybe" or "" for a MIME type, with or without a codecs parameter. Any thread.
    static std::string canPlayType(std::string_view type);

    // For tests and benchmarks, on the main queue: the item being played.
    const std::shared_ptr<VLMediaItem>& currentItem() const { return _item; }
    // nullptr brings back the engine's own items.
    static void setItemFactoryForTesting(ItemFactory factory);
    // The players that exist in the process, for tests and benchmarks. Any thread.
    static size_t liveCount();

private:
    VLAudioPlayer() = default;

    // Runs the block on the main queue while the player still exists there and was not invalidated.
    void performWeakly(std::function<void(VLAudioPlayer&)> block);

    // Main queue.
    void loadOnMainQueue(const std::optional<VLURL>& url, const std::shared_ptr<VLPackageFile>& packageFile);
    void makeMediaPlayer();
    std::shared_ptr<VLMediaItem> makeItem(const VLURL& url,
                                          const std::shared_ptr<VLPackageFile>& packageFile);
    void playOnMainQueue();
    void pauseOnMainQueue();
    void seekOnMainQueue(double seconds);
    void invalidateOnMainQueue();
    void applyRate();
    void _unloadItem();
    void _applyVolume();
    void _updateBaseTime();
    void _sendDuration();
    void _itemDidChange(VLMediaItem::Change change);
    void _timeControlStatusDidChange();
    void _itemDidPlayToEnd();
    void _itemDidFail(const VLErrorRef& error);
    void _sendError(const VLErrorRef& error);
    void _send(const std::string& name, const VLValue& value = VLValue());

    // Any thread.
    template <class Value>
    Value locked(const Value& field) const;
    template <class Value>
    void storeLocked(Value& field, Value value);
    double _effectiveVolume() const;
    void _setBaseTime(double time, double rate);

    std::shared_ptr<VLMediaPlayer> _player; // main queue; from the first load to invalidate
    std::shared_ptr<VLMediaItem> _item;     // main queue
    std::optional<uint64_t> _timeObserver;  // main queue
    bool _wantsToPlay = false;              // main queue
    bool _sentMetadata = false;             // main queue
    bool _sentCanPlayThrough = false;       // main queue
    bool _invalidated = false;              // main queue

    // Guards the fields below, _loop excepted.
    const std::shared_ptr<VLUnfairLock> _lock = VLCreateFastLock();
    double _baseTime = 0;
    double _baseStamp = 0;
    double _baseRate = 0;
    double _duration = std::numeric_limits<double>::quiet_NaN();
    bool _muted = false;
    std::atomic<bool> _loop{false}; // any thread, on its own
    double _volume = 1;
    double _playbackRate = 1;
    double _masterVolume = 1;
    std::weak_ptr<VLAudioPlayerDelegate> _delegate;
};
