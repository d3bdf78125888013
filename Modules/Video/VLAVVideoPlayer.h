#pragma once

#include "Modules/Video/VLAVVideoEngine.h"
#include "Modules/Video/VLAVVideoGravity.h"
#include "Modules/Video/VLAVVideoPlayerConfiguration.h"
#include "Modules/Video/VLAVVideoPlayerDelegate.h"
#include "Modules/Video/VLAVVideoPlayerStatus.h"
#include "Platform/Foundation/VLURL.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class VLAVVideoEngineOutput;
class VLAVVideoPlayerView;
class VLDelayedBlock;
class VLSurface;
class VLUnfairLock;

// The playback engine under a video component: one queue player for one source, a view that shows its
// picture, a few states derived from the engine's many, time, duration, buffered time and picture size
// told to delegates only when they change, looping by queued copies (files) or by seeking (remote media),
// a way on from loops that stall at their end, dropping the item while nobody needs it and bringing it back
// where it was, and, with frames enabled, pixel buffers of the current picture.
//
// Threads: the main queue, but copyNewPixelBuffer and requestPixelBufferNotification, which any thread
// may call; they share only the three output fields with the main queue, under _outputLock.
class VLAVVideoPlayer final : public std::enable_shared_from_this<VLAVVideoPlayer> {
public:
    // Values reach delegates when they move by at least this much.
    static constexpr double kEpsilon = 2.220446049250313e-16;
    // The loop queue holds this many items when looping a file.
    static constexpr size_t kLoopQueueLength = 3;

    // On the engine's queue player (a fake in tests), or the media engine's when none is given.
    static std::shared_ptr<VLAVVideoPlayer> create(std::shared_ptr<VLAVVideoEngine> engine = nullptr);
    static std::shared_ptr<VLAVVideoPlayer> create(const VLAVVideoPlayerConfiguration* configuration,
                                                   bool itemReleased,
                                                   std::shared_ptr<VLAVVideoEngine> engine = nullptr);
    // With a current item: pauses and empties the queue. The periodic observer goes in any case.
    ~VLAVVideoPlayer();
    VLAVVideoPlayer(const VLAVVideoPlayer&) = delete;
    VLAVVideoPlayer& operator=(const VLAVVideoPlayer&) = delete;

    void addDelegate(const std::shared_ptr<VLAVVideoPlayerDelegate>& delegate);
    void removeDelegate(const std::shared_ptr<VLAVVideoPlayerDelegate>& delegate);

    VLAVVideoPlayerStatus status() const;
    const std::shared_ptr<VLAVVideoPlayerView>& videoView();
    VLErrorRef error() const;

    const std::optional<VLURL>& URL() const { return _URL; }
    void setURL(std::optional<VLURL> URL);
    // Read through its digest check at the next load.
    void setPackageFile(std::shared_ptr<VLPackageFile> file) { _packageFile = std::move(file); }
    VLAVVideoGravity videoGravity() const { return _videoGravity; }
    void setVideoGravity(VLAVVideoGravity gravity);
    double playbackRate() const { return _playbackRate; }
    void setPlaybackRate(double rate);
    double volume() const { return _engine->volume(); }
    void setVolume(double volume);
    bool isMuted() const { return _engine->isMuted(); }
    void setMuted(bool muted);
    bool autoplay() const { return _autoplay; }
    void setAutoplay(bool autoplay) { _autoplay = autoplay; }
    bool loop() const { return _loop; }
    void setLoop(bool loop);
    double initialTime() const { return _initialTime; }
    void setInitialTime(double time) { _initialTime = time; }
    double currentTime() const { return _currentTime; }
    double duration() const { return _duration; }
    double playableDuration() const { return _playableDuration; }
    bool isItemReleased() const { return _itemReleased; }
    bool framesEnabled() const { return _framesEnabled; }
    void setFramesEnabled(bool enabled);

    void play();
    void pause();
    // Pauses, then seeks to 0.
    void stop();
    void seekTo(double seconds, std::function<void(bool finished)> completion = nullptr);
    void releaseItem();
    void restoreItem();
    void reload();
    // No more delegate calls; pauses and takes the view out of its superview.
    void destroy();

    // The current picture when it is new, or the next item's first once the first has reached its end;
    // nullptr otherwise. Any thread.
    std::shared_ptr<VLSurface> copyNewPixelBuffer();
    // Calls `ready` once, from any thread, when the current item's output has a new picture; false, and
    // no call, without an output that can tell (frames are off, nothing is queued). Any thread.
    bool requestPixelBufferNotification(std::function<void()> ready);

    // For the view and tests.
    const std::shared_ptr<VLAVVideoEngine>& engine() const { return _engine; }
    VLSize presentationSize() const { return _presentationSize; }

private:
    using ItemRef = VLAVVideoEngine::ItemRef;

    explicit VLAVVideoPlayer(std::shared_ptr<VLAVVideoEngine> engine);
    void startObservingPlayer();
    void stopObservingPlayer();
    void loadItemAtTime(double time, bool play);
    void currentItemDidChange();
    void startObservingPlayerItem();
    void stopObservingPlayerItem();
    void currentItemValueDidChange(VLMediaItem::Change change);
    void timeControlStatusDidChange();
    void reasonForWaitingDidChange();
    void periodicTick();
    void onPlaybackToEndTime(const ItemRef& item);
    void goOnFromStalledLoop();
    bool loopsBySeeking() const;
    void updateLoopQueue();
    void removeLoopCopies();
    bool isLoopCopy(const ItemRef& item) const;
    void setActionAtItemEnd(VLAVVideoEngine::ActionAtItemEnd action);
    void addOutput(const ItemRef& item);
    void updateOutputs();

    void updateStatus();
    void updateCurrentTime();
    void updateDuration();
    void updateBufferedTime();
    void applyPresentationSize(VLSize size);
    double itemSeconds(double seconds) const;
    void invokeDelegates(const std::function<void(VLAVVideoPlayerDelegate&)>& block);
    bool isFailed() const;

    const std::shared_ptr<VLAVVideoEngine> _engine;
    ItemRef _observedItem;
    std::vector<std::weak_ptr<VLAVVideoEngineItem>> _loopCopies;
    bool _observedItemIsLoopCopy = false;
    std::shared_ptr<VLAVVideoPlayerView> _videoView;
    bool _currentItemHasNotPlayedYet = true;
    bool _shouldUpdateTime = false;
    bool _isInPausedAndNotUpdateTime = false;
    std::optional<uint64_t> _playerTimerObserver;
    bool _destroyed = false;
    std::map<size_t, std::weak_ptr<VLAVVideoPlayerDelegate>> _delegates;
    bool _shouldNotifyPlayStatus = true;
    double _releasedTime = 0;
    bool _releasedPlaying = false;
    std::map<ItemRef, std::shared_ptr<VLAVVideoEngineOutput>> _itemOutputs;
    // Under _outputLock: read by copyNewPixelBuffer on any thread.
    std::shared_ptr<VLAVVideoEngineOutput> _videoOutput;
    std::shared_ptr<VLAVVideoEngineOutput> _nextVideoOutput;
    double _videoOutputEnd;
    const std::shared_ptr<VLUnfairLock> _outputLock;
    VLSize _presentationSize;
    bool _autoplay = false;
    bool _loop = false;
    bool _itemReleased = false;
    bool _framesEnabled = false;
    std::optional<VLURL> _URL;
    std::shared_ptr<VLPackageFile> _packageFile;
    VLAVVideoGravity _videoGravity = VLAVVideoGravityContain;
    double _playbackRate = 1.0;
    double _initialTime = 0;
    double _currentTime = 0;
    double _duration = 0;
    double _playableDuration = 0;

    // What the engine last showed, so that its callbacks act only on change.
    VLAVVideoEngine::TimeControlStatus _lastTimeControlStatus = VLAVVideoEngine::TimeControlStatus::Paused;
    VLAVVideoEngine::WaitingReason _lastWaitingReason = VLAVVideoEngine::WaitingReason::None;
    ItemRef _lastCurrentItem;
    std::vector<std::shared_ptr<VLDelayedBlock>> _endChecks;
};
