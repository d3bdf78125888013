/*
 * Plays one sound through the engine's media player and reports media-style events to a weak
 * delegate. Setters store values under _lock, and actions go to the main queue through
 * performWeakly, which drops them once the player is gone or invalidated. Loading picks a
 * VLMediaItem from a test factory, a remote scheme, a package file or a file path. Engine
 * callbacks re-base the clock and send events in order: loadedmetadata, canplay, canplaythrough,
 * then playing, waiting, ended or looped. currentTime extrapolates from _baseTime, _baseStamp and
 * _baseRate under the lock, without asking the engine.
 */
#include "Modules/Audio/Player/VLAudioPlayer.h"

#include "Core/Engine/RunLoop/VLQueueSupport.h"
#include "Core/Runtime/VLPackageMediaByteSource.h"
#include "Core/Runtime/VLRemoteResource.h"
#include "Modules/Audio/Player/VLAudioPlayerDelegate.h"
#include "Platform/Foundation/VLClock.h"
#include "Platform/Foundation/VLMainQueue.h"
#include "Platform/Foundation/VLStringWithFormat.h"
#include "Platform/Foundation/VLUnicode.h"
#include "Platform/Media/VLMediaFailedByteSource.h"
#include "Platform/Media/VLMediaFileByteSource.h"
#include "Platform/Media/VLMediaPlayableTypes.h"
#include "Platform/Media/VLMediaPlayer.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>

namespace {

// How often the time base is taken again from the engine while it plays.
constexpr double kTimeBaseInterval = 0.1;

std::mutex& itemFactoryLock() {
    // Allocated and never deleted, so it stays usable while statics are destroyed at exit.
    static auto* lock = new std::mutex();
    return *lock;
}

// Under itemFactoryLock().
VLAudioPlayer::ItemFactory& itemFactory() {
    static auto* factory = new VLAudioPlayer::ItemFactory();
    return *factory;
}

double nowSeconds() {
    return VLClock::shared()->seconds();
}

// Raised in create and lowered in the destructor; liveCount reads it.
std::atomic<size_t> livePlayers{0}; // any thread

} // namespace

std::shared_ptr<VLAudioPlayer> VLAudioPlayer::create() {
    livePlayers.fetch_add(1);
    return std::shared_ptr<VLAudioPlayer>(new VLAudioPlayer());
}

size_t VLAudioPlayer::liveCount() {
    return livePlayers.load();
}

VLAudioPlayer::~VLAudioPlayer() {
    livePlayers.fetch_sub(1);
    // A player that never loaded has no engine objects to tear down.
    if (!_player && !_item)
        return;
    // The engine's objects belong to the main queue, and unloading ends the item's decode thread. Always
    // a later turn: the last reference may go inside one of the engine player's own callbacks.
    VLMainQueue::async([player = std::move(_player), item = std::move(_item), observer = _timeObserver] {
        if (player && observer)
            player->removeTimeObserver(*observer);
        if (player)
            player->replaceCurrentItem(nullptr);
        if (item)
            item->unload();
    });
}

void VLAudioPlayer::setItemFactoryForTesting(ItemFactory factory) {
    std::lock_guard guard(itemFactoryLock());
    // An empty factory lets makeItem use its own routes again.
    itemFactory() = std::move(factory);
}

void VLAudioPlayer::performWeakly(std::function<void(VLAudioPlayer&)> block) {
    VLExecuteOnMainQueue([weakSelf = weak_from_this(), block = std::move(block)] {
        // Holding the player only weakly means queued work never keeps it alive, and work for an
        // invalidated player is dropped.
        if (std::shared_ptr<VLAudioPlayer> self = weakSelf.lock(); self && !self->_invalidated)
            block(*self);
    });
}

// MARK: - Loading

void VLAudioPlayer::loadURL(const std::optional<VLURL>& url, std::shared_ptr<VLPackageFile> packageFile) {
    performWeakly([url, packageFile = std::move(packageFile)](VLAudioPlayer& self) {
        self.loadOnMainQueue(url, packageFile);
    });
}

void VLAudioPlayer::loadOnMainQueue(const std::optional<VLURL>& url,
                                    const std::shared_ptr<VLPackageFile>& packageFile) {
    // Unloading first resets the event flags and duration, so a new URL reports from scratch; a
    // null URL leaves the player empty.
    _unloadItem();
    _setBaseTime(0, 0);
    if (!url)
        return;
    if (!_player)
        makeMediaPlayer();
    // Volume and mute are reapplied on every load, since the engine player may have just been
    // made.
    _applyVolume();
    _player->setMuted(muted());
    std::shared_ptr<VLMediaItem> item = makeItem(*url, packageFile);
    if (!item)
        return;
    _item = std::move(item);
    _player->replaceCurrentItem(_item);
}

void VLAudioPlayer::makeMediaPlayer() {
    _player = VLMediaPlayer::create();
    const auto weakSelf = weak_from_this();
    // The engine calls these for its current item only, which is always _item.
    _player->setHandlers({
        [weakSelf] {
            if (auto self = weakSelf.lock())
                self->_timeControlStatusDidChange();
        },
        [weakSelf](VLMediaItem::Change change) {
            if (auto self = weakSelf.lock())
                self->_itemDidChange(change);
        },
        [weakSelf] {
            if (auto self = weakSelf.lock())
                self->_itemDidPlayToEnd();
        },
        [weakSelf](const VLErrorRef& error) {
            if (auto self = weakSelf.lock())
                self->_itemDidFail(error);
        },
    });
    // Every 0.1 s while playing, the clock is re-based on the engine's time so the extrapolation
    // doesn't drift.
    _timeObserver = _player->addPeriodicTimeObserver(kTimeBaseInterval, [weakSelf](double) {
        if (auto self = weakSelf.lock())
            self->_updateBaseTime();
    });
}

std::shared_ptr<VLMediaItem> VLAudioPlayer::makeItem(const VLURL& url,
                                                     const std::shared_ptr<VLPackageFile>& packageFile) {
    // Copied under the lock and called after it is released, so the factory runs without the lock
    // held.
    ItemFactory factory;
    {
        std::lock_guard guard(itemFactoryLock());
        factory = itemFactory();
    }
    // A factory that returns null falls through to the usual routes.
    if (factory)
        if (std::shared_ptr<VLMediaItem> item = factory(url))
            return item;
    const std::string scheme = url.lowercaseScheme();
    if (scheme == VLRemoteMediaScheme)
        return VLRemoteResource::playerItemWithMediaURL(url);
    // A package file is used whatever the URL says; after it, only "file" or a missing scheme
    // reach the file path, and any other scheme gives no item.
    if (packageFile)
        return VLMediaItem::create(std::make_shared<VLPackageMediaByteSource>(packageFile));
    if (scheme != "file" && !scheme.empty())
        return nullptr;
    VLErrorRef error;
    std::shared_ptr<VLMediaByteSource> source = VLMediaFileByteSource::create(url.path(), &error);
    // A file that can't be opened makes an item that fails, as a broken file does.
    if (!source)
        source = std::make_shared<VLMediaFailedByteSource>(error);
    return VLMediaItem::create(std::move(source));
}

void VLAudioPlayer::_unloadItem() {
    if (!_item)
        return;
    // Paused and detached before unloading, so the engine no longer plays the item being unloaded.
    _player->pause();
    _player->replaceCurrentItem(nullptr);
    std::exchange(_item, nullptr)->unload();
    // Cleared so the next item sends loadedmetadata, canplay and canplaythrough again.
    _wantsToPlay = false;
    _sentMetadata = false;
    _sentCanPlayThrough = false;
    std::lock_guard guard(*_lock);
    // NaN compares unequal to everything, so the next _sendDuration always reports.
    _duration = NAN;
}

// MARK: - Playback

void VLAudioPlayer::play() {
    performWeakly([](VLAudioPlayer& self) { self.playOnMainQueue(); });
}

void VLAudioPlayer::playOnMainQueue() {
    if (!_item)
        return;
    _wantsToPlay = true;
    // Playing a finished sound starts it over.
    const double duration = _item->duration();
    // Seeks back only when the duration is known and the position is at or past it.
    if (std::isfinite(duration) && _player->currentTime() >= duration)
        _player->seek(0, nullptr);
    applyRate();
}

void VLAudioPlayer::pause() {
    performWeakly([](VLAudioPlayer& self) { self.pauseOnMainQueue(); });
}

void VLAudioPlayer::pauseOnMainQueue() {
    // Cleared even with no engine player, so a later rate change stays held.
    _wantsToPlay = false;
    if (!_player)
        return;
    _player->pause();
    // The engine now reports a status other than playing, so the clock is re-based at rate 0 and
    // holds still.
    _updateBaseTime();
}

void VLAudioPlayer::applyRate() {
    // The engine clamps the rate to what it plays; a rate that is not a number holds playback.
    _player->setRate(playbackRate());
    // Re-based at once, so currentTime follows the new rate before the next periodic update.
    _updateBaseTime();
}

void VLAudioPlayer::seekToTime(double seconds) {
    // A time that is not a number is the start, for the report as for the engine.
    const double time = std::isnan(seconds) ? 0 : seconds;
    {
        std::lock_guard guard(*_lock);
        _baseTime = time;
        _baseStamp = nowSeconds();
    }
    performWeakly([time](VLAudioPlayer& self) { self.seekOnMainQueue(time); });
}

void VLAudioPlayer::seekOnMainQueue(double seconds) {
    if (!_item)
        return;
    _player->seek(std::max(seconds, 0.0), [weakSelf = weak_from_this()](bool finished) {
        std::shared_ptr<VLAudioPlayer> self = weakSelf.lock();
        // Interrupted seeks and seeks finishing after invalidation send no "seeked".
        if (!finished || !self || self->_invalidated)
            return;
        self->_updateBaseTime();
        self->_send("seeked");
    });
}

void VLAudioPlayer::invalidate() {
    performWeakly([](VLAudioPlayer& self) { self.invalidateOnMainQueue(); });
}

void VLAudioPlayer::invalidateOnMainQueue() {
    // Set first, so engine callbacks arriving during the unload are dropped.
    _invalidated = true;
    _unloadItem();
    if (!_player)
        return;
    if (_timeObserver)
        _player->removeTimeObserver(*std::exchange(_timeObserver, std::nullopt));
    // Its handlers hold this player weakly and check _invalidated. It goes at a later turn, since a
    // delegate may invalidate from inside one of its callbacks.
    VLMainQueue::async([player = std::move(_player)] {});
}

// MARK: - Properties

template <class Value>
Value VLAudioPlayer::locked(const Value& field) const {
    std::lock_guard guard(*_lock);
    // Returns a copy, taken while the lock is held.
    return field;
}

template <class Value>
void VLAudioPlayer::storeLocked(Value& field, Value value) {
    std::lock_guard guard(*_lock);
    field = std::move(value);
}

double VLAudioPlayer::volume() const {
    return locked(_volume);
}

void VLAudioPlayer::setVolume(double volume) {
    storeLocked(_volume, volume);
    // Captured strongly rather than through performWeakly, so the volume is applied even after
    // invalidation; _applyVolume checks for a player.
    VLExecuteOnMainQueue([self = shared_from_this()] { self->_applyVolume(); });
}

double VLAudioPlayer::masterVolume() const {
    return locked(_masterVolume);
}

void VLAudioPlayer::setMasterVolume(double volume) {
    storeLocked(_masterVolume, volume);
    VLExecuteOnMainQueue([self = shared_from_this()] { self->_applyVolume(); });
}

double VLAudioPlayer::_effectiveVolume() const {
    std::lock_guard guard(*_lock);
    // For example, 0.5 × 0.8 plays at 0.4.
    return _volume * _masterVolume;
}

void VLAudioPlayer::_applyVolume() {
    // The engine clamps the gain to 0…1 and takes NaN as silence.
    if (_player)
        _player->setVolume(float(_effectiveVolume()));
}

bool VLAudioPlayer::muted() const {
    return locked(_muted);
}

void VLAudioPlayer::setMuted(bool muted) {
    storeLocked(_muted, muted);
    VLExecuteOnMainQueue([self = shared_from_this()] {
        if (self->_player)
            self->_player->setMuted(self->muted());
    });
}

double VLAudioPlayer::playbackRate() const {
    return locked(_playbackRate);
}

void VLAudioPlayer::setPlaybackRate(double rate) {
    storeLocked(_playbackRate, rate);
    // A rate set while paused waits for the next play.
    performWeakly([](VLAudioPlayer& self) {
        // The stored rate is picked up by applyRate on the next play.
        if (self._wantsToPlay)
            self.applyRate();
    });
}

std::shared_ptr<VLAudioPlayerDelegate> VLAudioPlayer::delegate() const {
    // Null once the delegate is gone.
    return locked(_delegate).lock();
}

void VLAudioPlayer::setDelegate(const std::shared_ptr<VLAudioPlayerDelegate>& delegate) {
    storeLocked(_delegate, std::weak_ptr(delegate));
}

// MARK: - Time

double VLAudioPlayer::currentTime() const {
    const double now = nowSeconds();
    std::lock_guard guard(*_lock);
    // With a base of 10 s stamped 2 s ago at rate 1.5, the result is 13 s, then limited to a
    // finite duration and to no less than 0.
    double time = _baseTime + (now - _baseStamp) * _baseRate;
    if (std::isfinite(_duration))
        time = std::min(time, _duration);
    return std::max(time, 0.0);
}

void VLAudioPlayer::_setBaseTime(double time, double rate) {
    const double now = nowSeconds();
    std::lock_guard guard(*_lock);
    _baseTime = time;
    _baseRate = rate;
    _baseStamp = now;
}

void VLAudioPlayer::_updateBaseTime() {
    if (!_player)
        return;
    const double time = _player->currentTime();
    const bool playing = _player->timeControlStatus() == VLMediaPlayer::TimeControlStatus::Playing;
    // The rate the engine really plays at, so that a rate out of its bounds doesn't run the clock away.
    _setBaseTime(std::isfinite(time) ? time : 0, playing ? _player->effectiveRate() : 0);
}

// MARK: - Engine callbacks

void VLAudioPlayer::_itemDidChange(VLMediaItem::Change change) {
    if (_invalidated || !_item)
        return;
    switch (change) {
    case VLMediaItem::Change::Status:
        // A failure is reported whether or not metadata was sent.
        if (_item->status() == VLMediaItem::Status::Failed) {
            _sendError(_item->error());
            return;
        }
        // Metadata and canplay are sent once per item.
        if (_item->status() != VLMediaItem::Status::ReadyToPlay || _sentMetadata)
            return;
        _sentMetadata = true;
        _sendDuration();
        _send("loadedmetadata");
        _send("canplay");
        // Falls through, so an item already likely to keep up sends canplaythrough in the same
        // call.
        [[fallthrough]];
    case VLMediaItem::Change::PlaybackLikelyToKeepUp:
        if (_item && _sentMetadata && !_sentCanPlayThrough && _item->isPlaybackLikelyToKeepUp()) {
            _sentCanPlayThrough = true;
            _send("canplaythrough");
        }
        return;
    case VLMediaItem::Change::Duration:
        // Earlier duration changes wait; sending the metadata reports the duration then.
        if (_sentMetadata)
            _sendDuration();
        return;
    default:
        return;
    }
}

void VLAudioPlayer::_timeControlStatusDidChange() {
    if (_invalidated)
        return;
    // The clock is re-based even with no item.
    _updateBaseTime();
    if (!_item)
        return;
    switch (_player->timeControlStatus()) {
    case VLMediaPlayer::TimeControlStatus::WaitingToPlayAtSpecifiedRate:
        // Waiting for other reasons sends nothing.
        if (_player->reasonForWaitingToPlay() == VLMediaPlayer::WaitingReason::ToMinimizeStalls)
            _send("waiting");
        return;
    case VLMediaPlayer::TimeControlStatus::Playing:
        _send("playing");
        return;
    case VLMediaPlayer::TimeControlStatus::Paused:
        return;
    }
}

void VLAudioPlayer::_sendDuration() {
    double duration = _item ? _item->duration() : NAN;
    // The engine tells an indefinite duration as +∞ already; not knowing one counts the same.
    if (std::isnan(duration))
        duration = INFINITY;
    {
        std::lock_guard guard(*_lock);
        // An unchanged duration sends no event; infinity equals infinity, so an unknown length is
        // reported once.
        if (duration == _duration)
            return;
        _duration = duration;
    }
    _send("durationchange", duration);
}

void VLAudioPlayer::_itemDidPlayToEnd() {
    if (_invalidated || !_item)
        return;
    // Without looping, the clock is re-based from the engine; with looping, it restarts at 0 at
    // the engine's effective rate, and _wantsToPlay stays set.
    if (!loop()) {
        _wantsToPlay = false;
        _updateBaseTime();
        _send("ended");
        return;
    }
    _player->seek(0, nullptr);
    _player->setRate(playbackRate());
    _setBaseTime(0, _player->effectiveRate());
    _send("looped");
}

void VLAudioPlayer::_itemDidFail(const VLErrorRef& error) {
    if (_invalidated || !_item)
        return;
    _sendError(error);
}

void VLAudioPlayer::_sendError(const VLErrorRef& error) {
    // 2 for URL-domain errors, 3 once metadata was sent, otherwise 4, matching the HTML MediaError
    // codes for network, decode and unsupported source.
    int64_t code = 4;
    if (error && error->domain() == VLURLErrorDomain)
        code = 2;
    else if (_sentMetadata)
        code = 3;
    const VLValue& description = error ? error->userInfo().get(VLLocalizedDescriptionKey) : VLValue();
    // Falls back to a fixed message when the error has no non-empty string description.
    const std::string message = description.isString() && !description.stringValue().empty()
                                    ? description.stringValue()
                                    : VLStringWithFormat("The audio can't be played");
    VLDictionary details;
    details.set("code", code);
    details.set("message", message);
    _send("error", std::move(details));
}

void VLAudioPlayer::_send(const std::string& name, const VLValue& value) {
    // delegate() takes the lock only to read the weak reference, so the delegate is called without
    // the lock held.
    if (std::shared_ptr<VLAudioPlayerDelegate> receiver = delegate())
        receiver->audioPlayerDidSendEvent(shared_from_this(), name, value);
}

// MARK: - Types

std::string VLAudioPlayer::canPlayType(std::string_view type) {
    // For example, "Audio/MP3; codecs=mp3" becomes "audio/mp3; codecs=mp3", and a blank type
    // answers "".
    const std::string lowered = VLASCIILowercaseString(VLStringByTrimmingWhitespaceAndNewlines(type));
    if (lowered.empty())
        return {};
    // With no semicolon this is the string's length, so the parameters below are empty.
    const size_t semicolon = std::min(lowered.find(';'), lowered.size());
    std::string base(VLStringByTrimmingWhitespaceAndNewlines(std::string_view(lowered).substr(0, semicolon)));
    if (base == "audio/mp3" || base == "audio/x-mp3" || base == "audio/x-mpeg")
        base = "audio/mpeg";
    else if (base == "audio/m4a")
        base = "audio/x-m4a";
    else if (base == "audio/wave" || base == "audio/x-wav")
        base = "audio/wav";
    // Any mention of codecs asks about the normalized base plus the original parameters and
    // answers "probably" or ""; a bare type answers at most "maybe".
    if (lowered.find("codecs") != std::string::npos)
        return VLMediaPlayableTypes::isPlayableExtendedMIMEType(base + lowered.substr(semicolon)) ? "probably"
                                                                                                  : "";
    return VLMediaPlayableTypes::isPlayableExtendedMIMEType(base) ? "maybe" : "";
}
