/*
 * Turns the player's reports into the script's events and the binding's state. A status report
 * sets the shared playing flag and the playing work, raises the ready state once the video has
 * been ready, and pauses the video instead when the runtime is suspended. Time reports end seeks
 * and carry positions, while the end and a failure release the work. The ready state climbs one
 * step at a time, each step with its event, and stops when a handler sets a new source.
 */
#include "Core/Engine/Binding/VLJSBindingContext.h"
#include "Core/Engine/JS/VLJSValueBridge.h"
#include "Core/Runtime/VLRuntime.h"
#include "Modules/Video/VLVideo.h"
#include "Modules/Video/VLVideoJSBinding.h"
#include "Platform/Foundation/VLClock.h"

#include <algorithm>
#include <cmath>

namespace {

// A seek ends at a time report this close to its target, or at the first one after the longest wait.
constexpr double kVideoSeekTolerance = 0.5;
constexpr double kVideoLongestSeek = 1.0;

} // namespace

void VLVideoJSBinding::videoStatusDidChange(VLVideo& video, VLAVVideoPlayerStatus status) {
    // Buffering counts as playing, so the flag and the lasting work stay while the player waits
    // for data.
    const bool isPlaying = status == VLAVVideoPlayerStatusBuffering || status == VLAVVideoPlayerStatusPlaying;
    _flags->isPlaying.store(isPlaying, std::memory_order_relaxed);
    // Playing that the script did not ask for (autoplay) counts too, unless the script paused since: a
    // report of playing may come after its pause.
    if (isPlaying && !_pausedByScript)
        _setPlayingWork(true);
    if (status != VLAVVideoPlayerStatusUnknown && status != VLAVVideoPlayerStatusFailed &&
        video.hasBeenReady()) {
        _playerReady = true;
        // Readiness ends the loading work that a new source began.
        _loading.reset();
        _updateReadyState(status == VLAVVideoPlayerStatusBuffering);
    }
    const std::shared_ptr<VLRuntime> runtime = _runtime();
    if (isPlaying && runtime && runtime->isSuspended()) {
        // The pause that follows tells the script.
        _flags->pausedBySuspension.store(true, std::memory_order_relaxed);
        video.pause();
        // Returning before the switch means a playing or buffering report under suspension fires
        // no play or waiting event.
        return;
    }
    switch (status) {
    case VLAVVideoPlayerStatusPaused:
        _paused = true;
        triggerEvent("pause");
        break;
    case VLAVVideoPlayerStatusPlaying:
        _paused = false;
        triggerEvent("play");
        break;
    case VLAVVideoPlayerStatusBuffering:
        triggerEvent("waiting");
        break;
    default:
        break;
    }
}

void VLVideoJSBinding::_updateReadyState(bool buffering) {
    // Ready and buffering gives 2, ready otherwise 4; before readiness a known width gives 1, else
    // 0. From 0 to 4 this fires loadedmetadata, loadeddata, then canplay.
    const int32_t target = _playerReady ? (buffering ? 2 : 4) : (_videoSize.width > 0 ? 1 : 0);
    const int32_t before = _readyState;
    if (target == before)
        return;
    // Each step is stored before its event, so a handler that sets a new source leaves the state
    // at that step.
    if (target > 0 && _readyState < 1) {
        _readyState = 1;
        if (!_fireKeepingSource("loadedmetadata"))
            return;
    }
    if (target >= 2 && _readyState < 2) {
        _readyState = 2;
        if (!_fireKeepingSource("loadeddata"))
            return;
    }
    _readyState = target;
    // Fires on each rise from below 3, so a drop from 4 to 2 while buffering and a rise back fire
    // canplay again.
    if (target >= 3 && before < 3)
        triggerEvent("canplay");
}

bool VLVideoJSBinding::_fireKeepingSource(std::string_view type) {
    // Every new source bumps the generation, so a change during triggerEvent means a handler
    // replaced the source.
    const uint64_t generation = _srcGeneration;
    triggerEvent(type);
    return generation == _srcGeneration;
}

void VLVideoJSBinding::_fireWithDetails(std::string_view type, const VLDictionary& details) {
    const std::shared_ptr<VLJSBindingContext> bindingContext = this->bindingContext();
    JSGlobalContextRef ctx = bindingContext ? bindingContext->globalCtx() : nullptr;
    // Without a global context there is nowhere to build the argument, so the event is dropped.
    if (!ctx)
        return;
    JSValueRef argument = VLJSValueFromNSObject(ctx, details);
    triggerEvent(type, 1, &argument);
}

void VLVideoJSBinding::videoDidBufferedToTime(VLVideo& video, double seconds) {
    const double duration = video.duration();
    // An unknown duration skips the event. The percentage is capped at 100, so 30 buffered seconds
    // of 60 give 50.
    if (duration > 0)
        _fireWithDetails("progress",
                         {{"buffered", std::min(seconds / duration * 100, 100.0)}, {"duration", duration}});
}

void VLVideoJSBinding::videoDidPlayToTime(VLVideo& video, double seconds) {
    // With a target of 10, a report at 10.4 ends the seek; any report more than a second after it
    // started ends it too.
    if (_seeking && (std::fabs(seconds - _seekTime) <= kVideoSeekTolerance ||
                     VLClock::shared()->seconds() - _seekStart > kVideoLongestSeek))
        _seeking = false;
    const double duration = video.duration();
    if (duration > 0)
        _fireWithDetails("timeupdate", {{"position", seconds}, {"duration", duration}});
}

void VLVideoJSBinding::videoDidPlayToEndTime(VLVideo&) {
    _setPlayingWork(false);
    triggerEvent("ended");
}

void VLVideoJSBinding::videoDidChangeVideoSize(VLVideo&, VLSize size) {
    _videoSize = size;
    // A player at 2 stays at 2. Before readiness, a nonzero width lifts the state to 1.
    _updateReadyState(_readyState == 2);
}

void VLVideoJSBinding::videoDidFail(VLVideo&, const VLErrorRef& error) {
    // A failure ends both kinds of work; with no error object the message is empty.
    _loading.reset();
    _setPlayingWork(false);
    _fireWithDetails("error", {{"errMsg", error ? error->localizedDescription() : std::string()}});
}
