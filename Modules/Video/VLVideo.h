#pragma once

#include "Modules/Video/VLAVVideoPlayerConfiguration.h"
#include "Modules/Video/VLAVVideoPlayerDelegate.h"
#include "Modules/Video/VLVideoSourceNeeds.h"
#include "Modules/Window/Component/VLComponent.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class VLAVVideoEngine;
class VLAVVideoPlayer;
class VLPackageFile;
class VLRunLoopThread;
class VLSurface;
class VLUnfairLock;
class VLVideoDelegate;

// The component of a video: its view shows the video player's picture. It keeps the settings in a
// player configuration, makes the player when its view loads, hands every setting and command to the
// player on the main queue, tells the player's reports to its delegate on the thread that made it, and
// hands the newest picture to canvas readers with a serial. From whether it is in a shown window, has
// been in one, became ready and was read lately, it decides whether the player keeps its item and makes
// frames: an idle video gives them back after VLVideoSourceIdleTime.
//
// Threads: settings, commands, frame reads and delegate calls on the component thread (the runtime's
// JavaScript thread; a component made on the main thread hears there). The player, its view and the
// idle check are the main thread's. The fields under _lock are read and written from both; the
// relayed values (currentTime, duration, playableDuration) are the component thread's.
class VLVideo final : public VLComponent, public VLAVVideoPlayerDelegate {
public:
    // Makes the engine of each new player; nothing for the media engine. Tests put a fake in.
    using EngineFactory = std::function<std::shared_ptr<VLAVVideoEngine>()>;

    static std::shared_ptr<VLVideo> create(const VLDictionary& style = {},
                                           const VLDictionary& attributes = {}, const VLArray& events = {});
    ~VLVideo() override;
    static void setEngineFactory(EngineFactory factory);

    std::shared_ptr<VLVideoDelegate> delegate() const;
    void setDelegate(const std::shared_ptr<VLVideoDelegate>& delegate);

    // Settings, any thread; the player follows on the main queue once the view is loaded.
    std::optional<std::string> src() const;
    // A path, a remote-media URL or nothing; the package file behind a path is read through its digests.
    void setSrc(const std::optional<std::string>& src, std::shared_ptr<VLPackageFile> packageFile = nullptr);
    double initialTime() const;
    void setInitialTime(double time);
    double playbackRate() const;
    void setPlaybackRate(double rate);
    std::string videoGravity() const;
    void setVideoGravity(const std::string& gravity);
    bool autoplay() const;
    void setAutoplay(bool autoplay);
    bool loop() const;
    void setLoop(bool loop);
    bool muted() const;
    void setMuted(bool muted);
    float volume() const;
    // Clamped to 0...1.
    void setVolume(float volume);
    bool hasBeenReady() const;

    // The last values relayed, on the component thread.
    double currentTime() const { return _currentTime; }
    double duration() const { return _duration; }
    double playableDuration() const { return _playableDuration; }

    // Commands, any thread: each loads the view if needed and runs on the main queue.
    void play();
    void pause();
    void stop();
    void seekTo(double seconds, std::function<void(bool finished)> completion = nullptr);

    // The newest frame, or nullptr, and its serial; any thread. The first read after an idle spell
    // switches frames back on; a read that holds no frame of a source that has been ready waits for its
    // picture (a second at most), so that a ready video always has one to draw.
    std::shared_ptr<VLSurface> copyCanvasFrameWithSerial(uint64_t* serial);

    // The player once the view is loaded; main thread.
    const std::shared_ptr<VLAVVideoPlayer>& videoPlayer() const { return _videoPlayer; }

    // The player's reports, on the main queue.
    void videoPlayerStatusDidChange(VLAVVideoPlayer& player, VLAVVideoPlayerStatus status) override;
    void videoPlayerDidUpdateDuration(VLAVVideoPlayer& player, double seconds) override;
    void videoPlayerDidStartBufferingUtilCanPlay(VLAVVideoPlayer& player) override;
    void videoPlayerDidBufferedToTime(VLAVVideoPlayer& player, double seconds) override;
    void videoPlayerDidPlayToTime(VLAVVideoPlayer& player, double seconds) override;
    void videoPlayerDidPlayToEndTime(VLAVVideoPlayer& player) override;
    void videoPlayerDidFail(VLAVVideoPlayer& player, const VLErrorRef& error) override;
    void videoPlayerDidChangePresentationSize(VLAVVideoPlayer& player, VLSize size) override;

    bool _holdsLargeMedia() const override { return true; }

protected:
    std::shared_ptr<VLWSView> loadView() override;
    void frameDidChange(const VLRect& frame) override;
    void inWindowDidChange(bool inWindow) override;

private:
    VLVideo();
    std::shared_ptr<VLVideo> sharedVideo() { return std::static_pointer_cast<VLVideo>(shared_from_this()); }

    // Stores a setting under the lock; once the view is loaded the block hands it to the player.
    void updateConfiguration(const std::function<void(VLAVVideoPlayerConfiguration&)>& store,
                             std::function<void(VLAVVideoPlayer&)> apply);
    // Runs the block with the player on the main queue, the view loaded first.
    void performWithPlayer(std::function<void(VLVideo& self, VLAVVideoPlayer& player)> block);
    void _applySrc(uint64_t generation, bool wasViewLoaded);
    // The need rule now, under the lock.
    VLVideoSourceNeeds _currentNeeds() const;
    // Lets the held frame go, bumping the serial; whether one was held. Under the lock.
    bool _dropFrame();
    void _applyPlayback();
    void _playerIsReady();
    void _queueIdleCheck();
    // On the component thread, while the component lives: the store first, then the delegate's call.
    void _tellDelegate(std::function<void(VLVideo& video, VLVideoDelegate& delegate)> block,
                       std::function<void(VLVideo& video)> store = nullptr);

    const std::weak_ptr<VLRunLoopThread> _thread;
    const bool _madeOnRunLoopThread;

    // Main thread.
    std::shared_ptr<VLAVVideoPlayer> _videoPlayer;
    bool _idleCheckQueued = false;
    // The player told its end and nothing moved the time since: a play starts again from 0.
    bool _playedToEnd = false;
    // The source generation that the player plays.
    uint64_t _playerGeneration = 0;

    const std::shared_ptr<VLUnfairLock> _lock; // guards the fields below it
    VLAVVideoPlayerConfiguration _playerConfig;
    bool _inWindow = false;
    bool _wasInWindow = false;
    double _lastFrameRead = 0;
    double _readySince = 0;
    std::shared_ptr<VLAVVideoPlayer> _framePlayer;
    std::shared_ptr<VLSurface> _frame;
    uint64_t _frameSerial = 0;
    // A reader waited for this source's picture in vain: readers take what there is until the next source.
    bool _pictureWaitGaveUp = false;
    // Bumped by every source: a source change handed to the main queue that a newer one overtook is
    // skipped there, so only the last of many loads.
    uint64_t _srcGeneration = 0;
    std::weak_ptr<VLVideoDelegate> _delegate;

    // Component thread.
    double _currentTime = 0;
    double _duration = 0;
    double _playableDuration = 0;
};
