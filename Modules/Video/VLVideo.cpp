/*
 * Owns a video player and hands its pictures to canvas readers on other threads. Settings go into
 * _playerConfig under _lock from any thread and, once the view is loaded, are applied to the
 * player on the main queue, the only place the player is touched. A need rule
 * (VLVideoSourceNeedsMake) decides from the window state, the time of the last frame read and the
 * time the source became ready whether the player holds its item and makes frames. _applyPlayback
 * enforces that rule and runs again on window changes, after the fresh period, after idle checks
 * and on reads. copyCanvasFrameWithSerial keeps the newest picture in _frame with a serial that
 * changes on each new or dropped frame, and may block a reader until the first picture is
 * converted. Player reports reach the delegate on the creating thread or the main queue.
 */
#include "Modules/Video/VLVideo.h"

#include "Core/Engine/RunLoop/VLQueueSupport.h"
#include "Core/Engine/RunLoop/VLRunLoop.h"
#include "Core/Engine/Support/VLLocks.h"
#include "Core/Runtime/VLRemoteResource.h"
#include "Modules/Video/VLAVVideoPlayer.h"
#include "Modules/Video/VLAVVideoPlayerView.h"
#include "Modules/Video/VLVideoDelegate.h"
#include "Modules/Video/VLVideoPictureWait.h"
#include "Platform/Foundation/VLClock.h"
#include "Platform/Foundation/VLDelayScheduler.h"
#include "Platform/Foundation/VLFileURL.h"
#include "Platform/Foundation/VLMainQueueHolding.h"
#include "Platform/WindowServer/VLWSView.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <utility>

namespace {

// The end of the fresh period is checked a little after it, so that the rule sees it over.
constexpr double kVideoFreshCheckDelay = VLVideoSourceIdleTime + 0.05;
// The shortest delay for an idle recheck, so that a read already past the idle period still waits
// briefly instead of checking at once.
constexpr double kVideoShortestIdleCheck = 0.05;
// How long a reader waits for the picture of a source that has been ready, at most. The wait ends as soon
// as the picture is converted, or when none will come (the item failed, or the frames left it); a large
// picture decoded and converted beside others takes seconds, which the wait must outlast, or the draw shows
// nothing. A source whose picture never comes is given up on until the next source.
constexpr double kVideoPictureWait = 10.0;

std::mutex gVideoEngineFactoryLock; // guards gVideoEngineFactory; any thread
VLVideo::EngineFactory gVideoEngineFactory;

// Host seconds; 0 stands for "never" in the rule, so a clock at its origin counts as just after it.
double videoHostSeconds() {
    return std::max(VLClock::shared()->seconds(), 1e-9);
}

// A source starting with http, or with the remote media scheme followed by a colon, is kept as a
// URL. Anything else is treated as a file path, so "clips/a.mp4" becomes a file URL.
std::optional<VLURL> videoURLOfSource(const std::optional<std::string>& src) {
    if (!src)
        return std::nullopt;
    if (src->starts_with("http") || src->starts_with(std::string(VLRemoteMediaScheme) + ":"))
        return VLURL(*src);
    return VLFileURLWithPath(*src);
}

} // namespace

std::shared_ptr<VLVideo> VLVideo::create(const VLDictionary& style, const VLDictionary& attributes,
                                         const VLArray& events) {
    std::shared_ptr<VLVideo> video(new VLVideo());
    video->initWithStyle(style, attributes, events);
    return video;
}

// Records the creator's run loop thread. _madeOnRunLoopThread tells a creator thread that has
// since ended apart from one that never existed.
VLVideo::VLVideo()
    : _thread(VLRunLoopThread::current()), _madeOnRunLoopThread(!_thread.expired()),
      _lock(VLCreateFastLock()) {}

VLVideo::~VLVideo() {
    // The player is the main thread's: it stops and goes there.
    if (_videoPlayer || _framePlayer)
        VLExecuteOnMainQueue([player = std::move(_videoPlayer), framePlayer = std::move(_framePlayer)] {
            if (player)
                player->destroy();
        });
}

void VLVideo::setEngineFactory(EngineFactory factory) {
    std::lock_guard lock(gVideoEngineFactoryLock);
    // Applies to players made after this call; a player already made keeps its engine.
    gVideoEngineFactory = std::move(factory);
}

std::shared_ptr<VLVideoDelegate> VLVideo::delegate() const {
    std::lock_guard lock(*_lock);
    return _delegate.lock();
}

void VLVideo::setDelegate(const std::shared_ptr<VLVideoDelegate>& delegate) {
    std::lock_guard lock(*_lock);
    _delegate = delegate;
}

// Settings

std::optional<std::string> VLVideo::src() const {
    std::lock_guard lock(*_lock);
    return _playerConfig.src;
}

void VLVideo::setSrc(const std::optional<std::string>& src, std::shared_ptr<VLPackageFile> packageFile) {
    bool dropped;
    uint64_t generation;
    {
        // Resets the readiness time, the last read and the give-up flag, and drops the held frame,
        // so the need rule treats the new source as fresh and readers wait for its picture again.
        std::lock_guard lock(*_lock);
        _playerConfig.src = src;
        _playerConfig.packageFile = std::move(packageFile);
        _readySince = 0;
        _lastFrameRead = 0;
        _pictureWaitGaveUp = false;
        dropped = _dropFrame();
        // A later setSrc makes the pending _applySrc of this one stale.
        generation = ++_srcGeneration;
    }
    if (dropped)
        _tellDelegate([](VLVideo& video, VLVideoDelegate& delegate) { delegate.videoDidDropFrame(video); });
    // isViewLoaded is read here, on the calling thread, when the source is stored.
    VLExecuteOnMainQueue([weakSelf = std::weak_ptr(sharedVideo()), generation, loaded = isViewLoaded()] {
        if (std::shared_ptr<VLVideo> self = weakSelf.lock())
            self->_applySrc(generation, loaded);
    });
}

// Runs on the main queue and returns early for a stale generation. _playerGeneration records which
// source the player now shows, so _playerIsReady ignores readiness reported for an older source.
void VLVideo::_applySrc(uint64_t generation, bool wasViewLoaded) {
    std::optional<std::string> src;
    std::shared_ptr<VLPackageFile> packageFile;
    {
        std::lock_guard lock(*_lock);
        if (generation != _srcGeneration)
            return;
        src = _playerConfig.src;
        packageFile = _playerConfig.packageFile;
    }
    _playerGeneration = generation;
    if (!wasViewLoaded || !_videoPlayer) {
        // The player is made with the configuration's source.
        view();
        return;
    }
    // A new source starts as not ended, so play() won't seek it to 0.
    _playedToEnd = false;
    _videoPlayer->setPackageFile(std::move(packageFile));
    _videoPlayer->setURL(videoURLOfSource(src));
    _applyPlayback();
}

// Every setter goes through here. store runs under the lock on the caller's thread. apply runs on
// the main queue, and only when the view is loaded and the player still exists.
void VLVideo::updateConfiguration(const std::function<void(VLAVVideoPlayerConfiguration&)>& store,
                                  std::function<void(VLAVVideoPlayer&)> apply) {
    {
        std::lock_guard lock(*_lock);
        store(_playerConfig);
    }
    // Read after storing: a view that loads meanwhile takes the value from the configuration.
    if (!isViewLoaded())
        return;
    VLExecuteOnMainQueue([weakSelf = std::weak_ptr(sharedVideo()), apply = std::move(apply)] {
        if (std::shared_ptr<VLVideo> self = weakSelf.lock(); self && self->_videoPlayer)
            apply(*self->_videoPlayer);
    });
}

double VLVideo::initialTime() const {
    std::lock_guard lock(*_lock);
    return _playerConfig.initialTime;
}

void VLVideo::setInitialTime(double time) {
    updateConfiguration([time](VLAVVideoPlayerConfiguration& config) { config.initialTime = time; },
                        [time](VLAVVideoPlayer& player) { player.setInitialTime(time); });
}

double VLVideo::playbackRate() const {
    std::lock_guard lock(*_lock);
    return _playerConfig.playbackRate;
}

void VLVideo::setPlaybackRate(double rate) {
    updateConfiguration([rate](VLAVVideoPlayerConfiguration& config) { config.playbackRate = rate; },
                        [rate](VLAVVideoPlayer& player) { player.setPlaybackRate(rate); });
}

std::string VLVideo::videoGravity() const {
    std::lock_guard lock(*_lock);
    return _playerConfig.videoGravity;
}

void VLVideo::setVideoGravity(const std::string& gravity) {
    updateConfiguration([&gravity](VLAVVideoPlayerConfiguration& config) { config.videoGravity = gravity; },
                        [value = VLAVVideoGravityFromString(VLValue(gravity))](VLAVVideoPlayer& player) {
                            player.setVideoGravity(value);
                        });
}

bool VLVideo::autoplay() const {
    std::lock_guard lock(*_lock);
    return _playerConfig.autoplay;
}

void VLVideo::setAutoplay(bool autoplay) {
    updateConfiguration([autoplay](VLAVVideoPlayerConfiguration& config) { config.autoplay = autoplay; },
                        [autoplay](VLAVVideoPlayer& player) { player.setAutoplay(autoplay); });
}

bool VLVideo::loop() const {
    std::lock_guard lock(*_lock);
    return _playerConfig.loop;
}

void VLVideo::setLoop(bool loop) {
    updateConfiguration([loop](VLAVVideoPlayerConfiguration& config) { config.loop = loop; },
                        [loop](VLAVVideoPlayer& player) { player.setLoop(loop); });
}

bool VLVideo::muted() const {
    std::lock_guard lock(*_lock);
    return _playerConfig.muted;
}

void VLVideo::setMuted(bool muted) {
    updateConfiguration([muted](VLAVVideoPlayerConfiguration& config) { config.muted = muted; },
                        [muted](VLAVVideoPlayer& player) { player.setMuted(muted); });
}

float VLVideo::volume() const {
    std::lock_guard lock(*_lock);
    return _playerConfig.volume;
}

void VLVideo::setVolume(float volume) {
    // Clamped once, so the configuration and the player get the same value; 1.5 stores 1.
    const float clamped = VLAVVideoPlayerConfiguration::clampedVolume(volume);
    updateConfiguration([clamped](VLAVVideoPlayerConfiguration& config) { config.volume = clamped; },
                        [clamped](VLAVVideoPlayer& player) { player.setVolume(clamped); });
}

bool VLVideo::hasBeenReady() const {
    std::lock_guard lock(*_lock);
    // True once the player has reported ready for the current source; setSrc resets it.
    return _readySince > 0;
}

// Commands

void VLVideo::performWithPlayer(std::function<void(VLVideo& self, VLAVVideoPlayer& player)> block) {
    // Commands run on the main queue and load the view first, so a command on an unloaded
    // component makes the player and then acts on it. If there is still no player, the command is
    // dropped.
    VLExecuteOnMainQueue([weakSelf = std::weak_ptr(sharedVideo()), block = std::move(block)] {
        std::shared_ptr<VLVideo> self = weakSelf.lock();
        if (!self)
            return;
        self->view();
        if (self->_videoPlayer)
            block(*self, *self->_videoPlayer);
    });
}

void VLVideo::play() {
    performWithPlayer([](VLVideo& self, VLAVVideoPlayer& player) {
        // The player's last time report comes before its end, so it would not see that it is there.
        if (std::exchange(self._playedToEnd, false))
            player.seekTo(0);
        player.play();
    });
}

void VLVideo::pause() {
    performWithPlayer([](VLVideo&, VLAVVideoPlayer& player) { player.pause(); });
}

void VLVideo::stop() {
    performWithPlayer([](VLVideo& self, VLAVVideoPlayer& player) {
        self._playedToEnd = false;
        player.stop();
    });
}

void VLVideo::seekTo(double seconds, std::function<void(bool finished)> completion) {
    performWithPlayer(
        [seconds, completion = std::move(completion)](VLVideo& self, VLAVVideoPlayer& player) mutable {
            // A non-finite target leaves the end flag as it was.
            if (std::isfinite(seconds))
                self._playedToEnd = false;
            player.seekTo(seconds, std::move(completion));
        });
}

// View

std::shared_ptr<VLWSView> VLVideo::loadView() {
    // The configuration, the current need and the factory are read under their locks, and the
    // player is then made without any lock held. The player starts released when the rule says not
    // to hold an item. _playerGeneration is set here so readiness counts for the source in the
    // configuration.
    std::shared_ptr<VLWSView> view = VLComponent::loadView();
    VLAVVideoPlayerConfiguration config;
    VLVideoSourceNeeds needs;
    {
        std::lock_guard lock(*_lock);
        config = _playerConfig;
        needs = _currentNeeds();
        _playerGeneration = _srcGeneration;
    }
    EngineFactory factory;
    {
        std::lock_guard lock(gVideoEngineFactoryLock);
        factory = gVideoEngineFactory;
    }
    // With no factory set, a null engine is passed.
    _videoPlayer = VLAVVideoPlayer::create(&config, !needs.holdsItem, factory ? factory() : nullptr);
    _videoPlayer->setFramesEnabled(needs.framesEnabled);
    _videoPlayer->addDelegate(sharedVideo());
    const std::shared_ptr<VLAVVideoPlayerView>& playerView = _videoPlayer->videoView();
    playerView->setFrame({0, 0, frame().size.width, frame().size.height});
    view->addSubview(playerView);
    // _framePlayer is the copy that readers off the main queue use, under _lock.
    std::lock_guard lock(*_lock);
    _framePlayer = _videoPlayer;
    return view;
}

void VLVideo::frameDidChange(const VLRect& frame) {
    VLComponent::frameDidChange(frame);
    if (isViewLoaded() && _videoPlayer)
        _videoPlayer->videoView()->setFrame({0, 0, frame.size.width, frame.size.height});
}

void VLVideo::inWindowDidChange(bool inWindow) {
    VLComponent::inWindowDidChange(inWindow);
    {
        std::lock_guard lock(*_lock);
        _inWindow = inWindow;
        // _wasInWindow only ever turns true. Both values feed the need rule, which is applied on
        // the main queue.
        _wasInWindow = _wasInWindow || inWindow;
    }
    VLExecuteOnMainQueue([weakSelf = std::weak_ptr(sharedVideo())] {
        if (std::shared_ptr<VLVideo> self = weakSelf.lock())
            self->_applyPlayback();
    });
}

// The need rule

VLVideoSourceNeeds VLVideo::_currentNeeds() const {
    // Called with _lock held; the host time is taken at the call.
    return VLVideoSourceNeedsMake(_inWindow, _wasInWindow, _lastFrameRead, _readySince, videoHostSeconds());
}

// Returns whether a frame was dropped. The serial still moves on, so a reader holding the old
// serial sees a change even though no new frame came. Called with _lock held.
bool VLVideo::_dropFrame() {
    if (!_frame)
        return false;
    _frame.reset();
    ++_frameSerial;
    return true;
}

// Runs on the main queue. The held frame is dropped when the item is released or frames are off,
// and the delegate is told outside the lock. Then frames are switched, and the item is released or
// restored.
void VLVideo::_applyPlayback() {
    if (!_videoPlayer)
        return;
    VLVideoSourceNeeds needs;
    bool dropped = false;
    {
        std::lock_guard lock(*_lock);
        needs = _currentNeeds();
        if (!needs.holdsItem || !needs.framesEnabled)
            dropped = _dropFrame();
    }
    if (dropped)
        _tellDelegate([](VLVideo& video, VLVideoDelegate& delegate) { delegate.videoDidDropFrame(video); });
    _videoPlayer->setFramesEnabled(needs.framesEnabled);
    if (needs.holdsItem)
        _videoPlayer->restoreItem();
    else
        _videoPlayer->releaseItem();
}

void VLVideo::_playerIsReady() {
    {
        std::lock_guard lock(*_lock);
        // A report of the source before a newer one that is on its way counts for neither.
        if (_readySince > 0 || _playerGeneration != _srcGeneration)
            return;
        _readySince = videoHostSeconds();
    }
    // The rule is applied again once the fresh period is over.
    VLDelayScheduler::shared()->after(kVideoFreshCheckDelay, nullptr,
                                      [weakSelf = std::weak_ptr(sharedVideo())] {
                                          if (std::shared_ptr<VLVideo> self = weakSelf.lock())
                                              self->_applyPlayback();
                                      });
}

// Runs on the main queue, and _idleCheckQueued keeps a single check pending. The delay is what
// remains of the idle period since the last read, at least 0.05 s. With an idle time of 2 s, a
// read 1.5 s ago gives 0.5 s, and a read 3 s ago gives 0.05 s.
void VLVideo::_queueIdleCheck() {
    if (_idleCheckQueued)
        return;
    _idleCheckQueued = true;
    double lastRead;
    {
        std::lock_guard lock(*_lock);
        lastRead = _lastFrameRead;
    }
    const double delay =
        std::max(kVideoShortestIdleCheck, lastRead + VLVideoSourceIdleTime - videoHostSeconds());
    VLDelayScheduler::shared()->after(delay, nullptr, [weakSelf = std::weak_ptr(sharedVideo())] {
        std::shared_ptr<VLVideo> self = weakSelf.lock();
        if (!self)
            return;
        self->_idleCheckQueued = false;
        double lastRead;
        {
            std::lock_guard lock(*self->_lock);
            lastRead = self->_lastFrameRead;
        }
        // A read inside the idle period queues another check. Otherwise the rule is applied so it
        // sees that reads have stopped.
        if (videoHostSeconds() - lastRead < VLVideoSourceIdleTime)
            self->_queueIdleCheck();
        else
            self->_applyPlayback();
    });
}

// Frames

std::shared_ptr<VLSurface> VLVideo::copyCanvasFrameWithSerial(uint64_t* serial) {
    // Readers call this from any thread, and each call records its time as the last read. The
    // picture is taken from the player's outputs without the main queue. If none is there and the
    // source has been ready, the reader blocks for it. Returns the newest frame held, which stays
    // the same when nothing new came, along with its serial.
    const double now = videoHostSeconds();
    double previous;
    std::shared_ptr<VLAVVideoPlayer> player;
    bool waitsForPicture;
    {
        std::lock_guard lock(*_lock);
        previous = _lastFrameRead;
        _lastFrameRead = now;
        // _framePlayer is used rather than _videoPlayer, because this may run off the main queue.
        player = _framePlayer;
        // A source that has been ready has a picture to show: a reader that holds none waits for it.
        waitsForPicture = player && !_frame && _readySince > 0 && !_pictureWaitGaveUp;
    }
    // A previous value of 0 means never read. With an idle time of 2 s, reads at 10.0 and then
    // 12.5 switch frames on again, while 10.0 and then 11.0 do not.
    const bool switchesFramesOn = previous == 0 || now - previous >= VLVideoSourceIdleTime;
    const std::shared_ptr<VLVideoPictureWait> wait =
        waitsForPicture ? std::make_shared<VLVideoPictureWait>() : nullptr;
    if (switchesFramesOn || wait) {
        VLExecuteOnMainQueue([weakSelf = std::weak_ptr(sharedVideo()), switchesFramesOn, wait] {
            std::shared_ptr<VLVideo> self = weakSelf.lock();
            if (self && switchesFramesOn) {
                self->view();
                self->_applyPlayback();
                self->_queueIdleCheck();
            }
            // Frames are on now, and the output tells when it has the picture.
            if (wait && !(self && self->_videoPlayer &&
                          self->_videoPlayer->requestPixelBufferNotification([wait] { wait->tell(); })))
                wait->tell();
        });
    }
    std::shared_ptr<VLSurface> newFrame = player ? player->copyNewPixelBuffer() : nullptr;
    if (!newFrame && wait) {
        // The wait below can end only after the main-queue block above has run.
        VLMainQueueHolding::handOver();
        // A timeout sets _pictureWaitGaveUp, so later reads of this source don't wait again;
        // setSrc clears it.
        if (!wait->waitFor(kVideoPictureWait)) {
            std::lock_guard lock(*_lock);
            _pictureWaitGaveUp = true;
        }
        newFrame = player->copyNewPixelBuffer();
    }
    // A read that got nothing returns the previous frame and an unchanged serial, so the reader
    // can tell from the serial whether to redraw.
    std::lock_guard lock(*_lock);
    if (newFrame) {
        _frame = std::move(newFrame);
        ++_frameSerial;
    }
    if (serial)
        *serial = _frameSerial;
    return _frame;
}

// Reports

void VLVideo::_tellDelegate(std::function<void(VLVideo& video, VLVideoDelegate& delegate)> block,
                            std::function<void(VLVideo& video)> store) {
    // store runs before the delegate, so the delegate sees updated values such as _currentTime.
    // The call runs on the creating run loop thread while that thread lives, otherwise on the main
    // queue if there never was one. A creator thread that has ended gets no call.
    auto call = [weakSelf = std::weak_ptr(sharedVideo()), block = std::move(block),
                 store = std::move(store)] {
        std::shared_ptr<VLVideo> self = weakSelf.lock();
        if (!self)
            return;
        if (store)
            store(*self);
        if (std::shared_ptr<VLVideoDelegate> delegate = self->delegate())
            block(*self, *delegate);
    };
    if (std::shared_ptr<VLRunLoopThread> thread = _thread.lock())
        VLExecuteOnThread(thread, std::move(call));
    else if (!_madeOnRunLoopThread)
        VLExecuteOnMainQueue(std::move(call));
}

void VLVideo::videoPlayerStatusDidChange(VLAVVideoPlayer& player, VLAVVideoPlayerStatus status) {
    // Any status other than unknown or failed counts as ready while the item is held. A released
    // item reports paused, which must not mark the source as ready.
    if (status != VLAVVideoPlayerStatusUnknown && status != VLAVVideoPlayerStatusFailed &&
        !player.isItemReleased())
        _playerIsReady();
    _tellDelegate([status](VLVideo& video, VLVideoDelegate& delegate) {
        delegate.videoStatusDidChange(video, status);
    });
}

void VLVideo::videoPlayerDidUpdateDuration(VLAVVideoPlayer&, double seconds) {
    // _duration is kept so the end report can set _currentTime to it.
    _tellDelegate([seconds](VLVideo& video,
                            VLVideoDelegate& delegate) { delegate.videoDidUpdateDuration(video, seconds); },
                  [seconds](VLVideo& video) { video._duration = seconds; });
}

void VLVideo::videoPlayerDidStartBufferingUtilCanPlay(VLAVVideoPlayer&) {
    _tellDelegate(
        [](VLVideo& video, VLVideoDelegate& delegate) { delegate.videoDidStartBufferingUtilCanPlay(video); });
}

void VLVideo::videoPlayerDidBufferedToTime(VLAVVideoPlayer&, double seconds) {
    _tellDelegate([seconds](VLVideo& video,
                            VLVideoDelegate& delegate) { delegate.videoDidBufferedToTime(video, seconds); },
                  [seconds](VLVideo& video) { video._playableDuration = seconds; });
}

void VLVideo::videoPlayerDidPlayToTime(VLAVVideoPlayer&, double seconds) {
    _tellDelegate(
        [seconds](VLVideo& video, VLVideoDelegate& delegate) { delegate.videoDidPlayToTime(video, seconds); },
        [seconds](VLVideo& video) { video._currentTime = seconds; });
}

void VLVideo::videoPlayerDidPlayToEndTime(VLAVVideoPlayer&) {
    // Set at once rather than in the delegate block, because play() reads it on the main queue.
    _playedToEnd = true;
    // The time stands at the end, which no time report told.
    _tellDelegate([](VLVideo& video, VLVideoDelegate& delegate) { delegate.videoDidPlayToEndTime(video); },
                  [](VLVideo& video) { video._currentTime = video._duration; });
}

void VLVideo::videoPlayerDidFail(VLAVVideoPlayer&, const VLErrorRef& error) {
    _tellDelegate(
        [error](VLVideo& video, VLVideoDelegate& delegate) { delegate.videoDidFail(video, error); });
}

void VLVideo::videoPlayerDidChangePresentationSize(VLAVVideoPlayer&, VLSize size) {
    _tellDelegate(
        [size](VLVideo& video, VLVideoDelegate& delegate) { delegate.videoDidChangeVideoSize(video, size); });
}
