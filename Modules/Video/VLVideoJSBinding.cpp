/*
 * Connects a video component to script: it checks and stores each setting, turns a source string
 * into what the component plays, keeps the script-side state (paused, ready state, size, pending
 * seek) and starts or ends playback on script commands. A source over HTTP becomes a remote media
 * URL after the runtime's network check; any other source must name a file of the content, and a
 * package file is handed along with its path. Setup runs in two steps: initWithContext reads and
 * applies the options but only keeps the source, and didCreateJSObject applies the source, the
 * mute and the volume, then registers the runtime observers. The observers share only _flags
 * (atomics) and weak pointers with the binding, so they stop, pause, resume and re-scale the
 * volume on their own threads without reaching into the binding. While a source loads and while
 * the video plays, the binding holds work handles from the JavaScript engine.
 */
#include "Modules/Video/VLVideoJSBinding.h"

#include "Core/Engine/Binding/VLJSBindingContext.h"
#include "Core/Engine/JS/VLJSConsole.h"
#include "Core/Engine/JS/VLJSException.h"
#include "Core/Engine/JS/VLJSValueBridge.h"
#include "Core/Engine/Support/VLURLString.h"
#include "Core/Runtime/VLFileSystemManager.h"
#include "Core/Runtime/VLRemoteResource.h"
#include "Core/Runtime/VLRuntime.h"
#include "Core/Runtime/VLRuntimeJSBindingContext.h"
#include "Modules/Video/VLVideo.h"
#include "Modules/Window/Component/VLComponentOptions.h"
#include "Platform/Foundation/VLClock.h"
#include "Platform/Foundation/VLStringWithFormat.h"
#include "Platform/Foundation/VLURL.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Gives a value only for a JS number that is finite; NaN, Infinity, a numeric string or a missing
// value give nothing, so the setter that asked keeps the old setting.
std::optional<double> videoFiniteNumberOf(JSContextRef ctx, JSValueRef value) {
    if (!value || !JSValueIsNumber(ctx, value))
        return std::nullopt;
    const double number = JSValueToNumber(ctx, value, nullptr);
    return std::isfinite(number) ? std::optional(number) : std::nullopt;
}

// Only a real JS boolean counts, with no coercion: 0, 1 or "true" give nothing.
std::optional<bool> videoBooleanOf(JSContextRef ctx, JSValueRef value) {
    if (!value || !JSValueIsBoolean(ctx, value))
        return std::nullopt;
    return JSValueToBoolean(ctx, value);
}

// Takes only the four object-fit words, matched exactly: "Cover" or "scale-down" give nothing, so
// the gravity stays as it was.
std::optional<std::string> videoFitOf(JSContextRef ctx, JSValueRef value) {
    if (!value || !JSValueIsString(ctx, value))
        return std::nullopt;
    std::optional<std::string> fit = VLJSValueToNSString(ctx, value);
    if (fit && (*fit == "fill" || *fit == "contain" || *fit == "cover" || *fit == "none"))
        return fit;
    return std::nullopt;
}

} // namespace

// Each script name maps to a binding method; objectFit, for example, reads and writes the
// component's videoGravity, while muted and volume read the binding's own copies.
void VLVideoJSBinding::describe(VLJSClassBuilder<VLVideoJSBinding>& b) {
    b.property<"src", &VLVideoJSBinding::src, &VLVideoJSBinding::setSrc>();
    b.property<"objectFit", &VLVideoJSBinding::objectFit, &VLVideoJSBinding::setObjectFit>();
    b.property<"initialTime", &VLVideoJSBinding::initialTime, &VLVideoJSBinding::setInitialTime>();
    b.property<"playbackRate", &VLVideoJSBinding::playbackRate, &VLVideoJSBinding::setPlaybackRate>();
    b.property<"autoplay", &VLVideoJSBinding::autoplay, &VLVideoJSBinding::setAutoplay>();
    b.property<"loop", &VLVideoJSBinding::loop, &VLVideoJSBinding::setLoop>();
    b.property<"muted", &VLVideoJSBinding::muted, &VLVideoJSBinding::setMuted>();
    b.property<"volume", &VLVideoJSBinding::volume, &VLVideoJSBinding::setVolume>();
    b.getter<"paused", &VLVideoJSBinding::paused>();
    b.getter<"currentTime", &VLVideoJSBinding::currentTime>();
    b.getter<"duration", &VLVideoJSBinding::duration>();
    b.getter<"readyState", &VLVideoJSBinding::readyState>();
    b.getter<"videoWidth", &VLVideoJSBinding::videoWidth>();
    b.getter<"videoHeight", &VLVideoJSBinding::videoHeight>();
    // The numbers that readyState reports, from 0 for no data up to 4.
    b.constants({{"HAVE_NOTHING", 0},
                 {"HAVE_METADATA", 1},
                 {"HAVE_CURRENT_DATA", 2},
                 {"HAVE_FUTURE_DATA", 3},
                 {"HAVE_ENOUGH_DATA", 4}});
    b.function<"play", &VLVideoJSBinding::play>();
    b.function<"pause", &VLVideoJSBinding::pause>();
    b.function<"seek", &VLVideoJSBinding::seek>();
    b.eventHandlerWithOff<"waiting">();
    b.eventHandlerWithOff<"progress">();
    b.eventHandlerWithOff<"play">();
    b.eventHandlerWithOff<"pause">();
    b.eventHandlerWithOff<"ended">();
    b.eventHandlerWithOff<"timeupdate">();
    b.eventHandlerWithOff<"error">();
    b.eventHandlerWithOff<"loadedmetadata">();
    b.eventHandlerWithOff<"loadeddata">();
    b.eventHandlerWithOff<"canplay">();
}

// Construction and lifetime

bool VLVideoJSBinding::initWithContext(JSContextRef ctx, size_t argc, const JSValueRef argv[],
                                       JSValueRef* exception) {
    if (!Super::initWithContext(ctx, argc, argv, exception))
        return false;
    // The binding becomes the component's delegate, so the player's reports reach it on the thread
    // that made the component.
    video()->setDelegate(sharedFromThis());
    using Setter = void (VLVideoJSBinding::*)(JSContextRef, JSValueRef);
    // Options are applied in this fixed order; each entry pairs an option name with the setter
    // that checks and applies it.
    static const struct {
        const char* name;
        Setter setter;
    } options[] = {
        {"objectFit", &VLVideoJSBinding::setObjectFit},
        {"initialTime", &VLVideoJSBinding::setInitialTime},
        {"playbackRate", &VLVideoJSBinding::setPlaybackRate},
        {"autoplay", &VLVideoJSBinding::setAutoplay},
        {"loop", &VLVideoJSBinding::setLoop},
        {"muted", &VLVideoJSBinding::setMuted},
        {"volume", &VLVideoJSBinding::setVolume},
    };
    // Every getter runs before any value is applied.
    JSValueRef thrown = nullptr;
    JSValueRef values[std::size(options)] = {};
    // The loop stops at the first getter that throws, leaving later entries null.
    for (size_t index = 0; index < std::size(options) && !thrown; ++index)
        values[index] = VLComponentGetOption(ctx, argc, argv, options[index].name, &thrown);
    // The source is read last, and only if no other option threw.
    JSValueRef srcValue = thrown ? nullptr : VLComponentGetOption(ctx, argc, argv, "src", &thrown);
    if (thrown) {
        if (exception)
            *exception = thrown;
        return false;
    }
    // Entries left null are skipped, so those settings keep the component's values.
    for (size_t index = 0; index < std::size(options); ++index)
        if (values[index])
            (this->*options[index].setter)(ctx, values[index]);
    // Resolved once the object exists.
    _src = VLComponentSrcFromValue(ctx, srcValue);
    return true;
}

void VLVideoJSBinding::didCreateJSObject(JSObjectRef object,
                                         const std::shared_ptr<VLJSBindingContext>& bindingContext) {
    // Applying the source, the mute and the volume waits until here because all three look up the
    // runtime through the binding context.
    Super::didCreateJSObject(object, bindingContext);
    if (_src)
        _applySrc(*_src);
    // Applied even when the script set neither, so the runtime's audio rule and output volume take
    // effect from the start: volume 1 with an output volume of 0.5 reaches the component as 0.5.
    _applyMuted();
    _applyVolume();
    // The observers capture _flags and weak pointers rather than this, so they neither keep the
    // video alive nor touch a binding that is gone.
    _observeRuntime();
}

std::shared_ptr<VLComponent> VLVideoJSBinding::makeComponent(const VLDictionary& style,
                                                             const VLDictionary& attributes,
                                                             const VLArray& events) const {
    return VLVideo::create(style, attributes, events);
}

// The cast relies on the component being the one makeComponent returned.
std::shared_ptr<VLVideo> VLVideoJSBinding::video() const {
    return std::static_pointer_cast<VLVideo>(component());
}

std::shared_ptr<VLRuntime> VLVideoJSBinding::_runtime() const {
    // Nullptr when the binding context is not a runtime's; callers then fall back: no source, no
    // audio rule, an unscaled volume.
    auto bindingContext = std::dynamic_pointer_cast<VLRuntimeJSBindingContext>(this->bindingContext());
    return bindingContext ? bindingContext->runtime() : nullptr;
}

void VLVideoJSBinding::_observeRuntime() {
    VLNotificationCenter& center = VLNotificationCenter::defaultCenter();
    const std::shared_ptr<VLJSBindingContext> bindingContext = this->bindingContext();
    const JSGlobalContextRef globalContext = bindingContext ? bindingContext->globalCtx() : nullptr;
    // Posted on the JavaScript thread of the runtime that ends.
    _terminationObserver =
        center.addObserver(VLRuntimeWillTerminateNotification, nullptr,
                           [flags = _flags, weakVideo = std::weak_ptr(video()),
                            globalContext](const VLNotification& notification) {
                               const auto* context =
                                   notification.userInfoValue<JSGlobalContextRef>(VLRuntimeGlobalContextKey);
                               // The notification is observed for every runtime, so only the one
                               // whose global context matches this binding's ends this video.
                               if (!context || *context != globalContext)
                                   return;
                               // Clearing the flag before stopping keeps a later resume from
                               // starting the video again.
                               flags->pausedBySuspension.store(false, std::memory_order_relaxed);
                               if (std::shared_ptr<VLVideo> video = weakVideo.lock())
                                   video->stop();
                           });
    const std::shared_ptr<VLRuntime> runtime = _runtime();
    if (!runtime)
        return;
    // These two are posted on the main thread, where they act.
    _suspensionObserver = center.addObserver(
        VLRuntimeSuspendedDidChangeNotification, runtime.get(),
        [flags = _flags, weakVideo = std::weak_ptr(video()),
         weakRuntime = std::weak_ptr(runtime)](const VLNotification&) {
            const std::shared_ptr<VLRuntime> runtime = weakRuntime.lock();
            const std::shared_ptr<VLVideo> video = weakVideo.lock();
            if (!runtime || !video)
                return;
            if (runtime->isSuspended()) {
                // Only a video that was playing is marked, so a resume restarts just the videos
                // the suspension paused, not those the script paused.
                if (flags->isPlaying.load(std::memory_order_relaxed)) {
                    flags->pausedBySuspension.store(true, std::memory_order_relaxed);
                    video->pause();
                }
            } else if (flags->pausedBySuspension.exchange(false, std::memory_order_relaxed)) {
                video->play();
            }
        });
    _volumeObserver =
        center.addObserver(VLRuntimeVolumeDidChangeNotification, runtime.get(),
                           [flags = _flags, weakVideo = std::weak_ptr(video()),
                            weakRuntime = std::weak_ptr(runtime)](const VLNotification&) {
                               const std::shared_ptr<VLRuntime> runtime = weakRuntime.lock();
                               if (const std::shared_ptr<VLVideo> video = weakVideo.lock(); video && runtime)
                                   video->setVolume(float(flags->volume.load(std::memory_order_relaxed) *
                                                          runtime->outputVolume()));
                           });
}

// Sources

JSValueRef VLVideoJSBinding::src(JSContextRef ctx) {
    // Null until a source has been accepted.
    return _src ? VLJSValueFromNSString(ctx, *_src) : JSValueMakeNull(ctx);
}

void VLVideoJSBinding::setSrc(JSContextRef ctx, JSValueRef value) {
    std::optional<std::string> src = VLComponentSrcFromValue(ctx, value);
    // A value that is no source is ignored, and the old source and its state stay.
    if (!src)
        return;
    _src = std::move(src);
    // The seek, ready state, size and canvas textures belonged to the old source, so they are
    // reset before the new one is applied.
    ++_srcGeneration;
    _seeking = false;
    _readyState = 0;
    _videoSize = VLSize();
    _playerReady = false;
    _canvasTextures.clear();
    _applySrc(*_src);
}

void VLVideoJSBinding::_applySrc(const std::string& src) {
    const std::shared_ptr<VLRuntime> runtime = _runtime();
    // With no runtime there is nothing to resolve against, so the component gets no source.
    if (!runtime) {
        _setComponentSrc(std::nullopt);
        return;
    }
    if (VLURLStringIsHTTP(src)) {
        const VLURL url(src);
        // A refused source leaves the video as it was.
        if (std::optional<std::string> denial = runtime->networkDenialForURL(url)) {
            _warnCantLoad(src, *denial);
            return;
        }
        _packageFile.reset();
        _setComponentSrc(VLRemoteResource::mediaURLForURL(url, VLRemoteResource::checkForRuntime(runtime))
                             .absoluteString());
        return;
    }
    const std::shared_ptr<VLFileSystemManager>& manager = runtime->fileSystemManager();
    VLErrorRef error;
    // With no manager the file is empty, so the path check below warns with the fixed reason.
    const VLFile file = manager ? manager->fileAtURL(VLURL(src), &error) : VLFile();
    _packageFile.reset();
    if (!file.path) {
        _warnCantLoad(src, error ? error->localizedDescription() : "not a file of the content");
        _setComponentSrc(std::nullopt);
        return;
    }
    // Cleared so an error left by fileAtURL is not taken for one from packageFileAtPath.
    error = nullptr;
    // Package files are read through their digests, not by their paths.
    _packageFile = manager->packageFileAtPath(*file.path, &error);
    // A null package file with no error means an ordinary file: its path goes to the component
    // with no package file.
    if (!_packageFile && error) {
        _warnCantLoad(src, error->localizedDescription());
        _setComponentSrc(std::nullopt);
        return;
    }
    _setComponentSrc(*file.path);
}

void VLVideoJSBinding::_setComponentSrc(const std::optional<std::string>& src) {
    // A new source ends the playing work; the loading work is held only while there is a source.
    video()->setSrc(src, _packageFile);
    _setPlayingWork(false);
    _setLoading(src.has_value());
}

void VLVideoJSBinding::_warnCantLoad(const std::string& src, const std::string& reason) const {
    const std::shared_ptr<VLJSBindingContext> bindingContext = this->bindingContext();
    if (JSGlobalContextRef ctx = bindingContext ? bindingContext->globalCtx() : nullptr)
        VLJSConsoleWarn(ctx)(VLStringWithFormat("Can't load %@: %@", src, reason));
}

void VLVideoJSBinding::_setLoading(bool loading) {
    // Assigning replaces the previous handle, so at most one loading handle is held, and false
    // releases it.
    _loading = loading ? _beginWork(false) : nullptr;
}

// Starting is skipped when a handle is already held, so repeated plays keep a single one.
void VLVideoJSBinding::_setPlayingWork(bool playing) {
    if (!playing)
        _playing.reset();
    else if (!_playing)
        _playing = _beginWork(true);
}

VLJSEngine::PendingWork VLVideoJSBinding::_beginWork(bool lasting) const {
    const std::shared_ptr<VLJSBindingContext> bindingContext = this->bindingContext();
    const std::shared_ptr<VLJSEngine> engine = bindingContext ? bindingContext->engine() : nullptr;
    if (!engine)
        return nullptr;
    // Playing takes a lasting work and loading a pending one.
    return lasting ? engine->beginLastingWork() : engine->beginPendingWork();
}

// Settings

JSValueRef VLVideoJSBinding::objectFit(JSContextRef ctx) {
    return VLJSValueFromNSString(ctx, video()->videoGravity());
}

void VLVideoJSBinding::setObjectFit(JSContextRef ctx, JSValueRef value) {
    if (const std::optional<std::string> fit = videoFitOf(ctx, value))
        video()->setVideoGravity(*fit);
}

JSValueRef VLVideoJSBinding::initialTime(JSContextRef ctx) {
    return JSValueMakeNumber(ctx, video()->initialTime());
}

void VLVideoJSBinding::setInitialTime(JSContextRef ctx, JSValueRef value) {
    if (const std::optional<double> time = videoFiniteNumberOf(ctx, value))
        video()->setInitialTime(*time);
}

JSValueRef VLVideoJSBinding::playbackRate(JSContextRef ctx) {
    return JSValueMakeNumber(ctx, video()->playbackRate());
}

void VLVideoJSBinding::setPlaybackRate(JSContextRef ctx, JSValueRef value) {
    // Rates of zero or below are rejected, like non-numbers.
    if (const std::optional<double> rate = videoFiniteNumberOf(ctx, value); rate && *rate > 0)
        video()->setPlaybackRate(*rate);
}

JSValueRef VLVideoJSBinding::autoplay(JSContextRef ctx) {
    return JSValueMakeBoolean(ctx, video()->autoplay());
}

void VLVideoJSBinding::setAutoplay(JSContextRef ctx, JSValueRef value) {
    if (const std::optional<bool> autoplay = videoBooleanOf(ctx, value))
        video()->setAutoplay(*autoplay);
}

JSValueRef VLVideoJSBinding::loop(JSContextRef ctx) {
    return JSValueMakeBoolean(ctx, video()->loop());
}

void VLVideoJSBinding::setLoop(JSContextRef ctx, JSValueRef value) {
    if (const std::optional<bool> loop = videoBooleanOf(ctx, value))
        video()->setLoop(*loop);
}

JSValueRef VLVideoJSBinding::muted(JSContextRef ctx) {
    // Returns what the script set, not the component's mute, which the runtime's audio rule may
    // force on.
    return JSValueMakeBoolean(ctx, _muted);
}

void VLVideoJSBinding::setMuted(JSContextRef ctx, JSValueRef value) {
    if (const std::optional<bool> muted = videoBooleanOf(ctx, value)) {
        _muted = *muted;
        _applyMuted();
    }
}

JSValueRef VLVideoJSBinding::volume(JSContextRef ctx) {
    return JSValueMakeNumber(ctx, _flags->volume.load(std::memory_order_relaxed));
}

void VLVideoJSBinding::setVolume(JSContextRef ctx, JSValueRef value) {
    if (const std::optional<double> volume = videoFiniteNumberOf(ctx, value)) {
        // Stored clamped, so 1.5 becomes 1 and -0.2 becomes 0; it lives in _flags so the volume
        // observer can read it.
        _flags->volume.store(std::clamp(*volume, 0.0, 1.0), std::memory_order_relaxed);
        _applyVolume();
    }
}

void VLVideoJSBinding::_applyMuted() {
    const std::shared_ptr<VLRuntime> runtime = _runtime();
    // The component is muted when the script asks for it or the runtime does not allow audio.
    video()->setMuted(_muted || (runtime && !runtime->allowsAudio()));
}

void VLVideoJSBinding::_applyVolume() {
    const std::shared_ptr<VLRuntime> runtime = _runtime();
    const double volume = _flags->volume.load(std::memory_order_relaxed);
    // Without a runtime the script's volume goes through unscaled.
    video()->setVolume(float(runtime ? volume * runtime->outputVolume() : volume));
}

// Read-only values

JSValueRef VLVideoJSBinding::paused(JSContextRef ctx) {
    return JSValueMakeBoolean(ctx, _paused);
}

JSValueRef VLVideoJSBinding::currentTime(JSContextRef ctx) {
    // While a seek is pending the time reads its target, since the relayed time lags until the
    // player has moved.
    return JSValueMakeNumber(ctx, _seeking ? _seekTime : video()->currentTime());
}

JSValueRef VLVideoJSBinding::duration(JSContextRef ctx) {
    const double duration = video()->duration();
    // NaN until a positive duration is known, as for HTML media.
    return JSValueMakeNumber(ctx, duration > 0 ? duration : std::numeric_limits<double>::quiet_NaN());
}

JSValueRef VLVideoJSBinding::readyState(JSContextRef ctx) {
    return JSValueMakeNumber(ctx, _readyState);
}

JSValueRef VLVideoJSBinding::videoWidth(JSContextRef ctx) {
    return JSValueMakeNumber(ctx, _videoSize.width);
}

JSValueRef VLVideoJSBinding::videoHeight(JSContextRef ctx) {
    return JSValueMakeNumber(ctx, _videoSize.height);
}

// Commands

JSValueRef VLVideoJSBinding::play(JSContextRef, size_t, const JSValueRef[], JSValueRef*) {
    _paused = false;
    _pausedByScript = false;
    _setPlayingWork(true);
    const std::shared_ptr<VLVideo> video = this->video();
    // At the end the player starts again from 0: the time reads so at once.
    if (!_seeking && video->duration() > 0 && video->currentTime() >= video->duration()) {
        _seeking = true;
        _seekTime = 0;
        _seekStart = VLClock::shared()->seconds();
    }
    const std::shared_ptr<VLRuntime> runtime = _runtime();
    // While the runtime is suspended, play only marks the video; the suspension observer plays it
    // on resume.
    if (runtime && runtime->isSuspended())
        _flags->pausedBySuspension.store(true, std::memory_order_relaxed);
    else
        video->play();
    return nullptr;
}

JSValueRef VLVideoJSBinding::pause(JSContextRef, size_t, const JSValueRef[], JSValueRef*) {
    _paused = true;
    // A script pause also cancels any resume the suspension had queued.
    _flags->pausedBySuspension.store(false, std::memory_order_relaxed);
    _pausedByScript = true;
    _setPlayingWork(false);
    video()->pause();
    return nullptr;
}

JSValueRef VLVideoJSBinding::seek(JSContextRef ctx, size_t argc, const JSValueRef argv[],
                                  JSValueRef* exception) {
    // No argument, undefined or null makes seek do nothing.
    if (argc == 0 || JSValueIsUndefined(ctx, argv[0]) || JSValueIsNull(ctx, argv[0]))
        return nullptr;
    const double time = VLJSValueToNumberFast(ctx, argv[0]);
    // A time that converts to NaN or Infinity throws a TypeError and seeks nowhere.
    if (!std::isfinite(time)) {
        VLJSThrowException(
            ctx, exception,
            VLStringWithFormat("TypeError: Video.seek time must be a finite number, not %@", time));
        return nullptr;
    }
    const std::shared_ptr<VLVideo> video = this->video();
    // The player gets the time as given; the clamp below shapes only the reported time: with a
    // duration of 10, seek(12) reads 10, and with no duration known seek(-3) reads 0.
    video->seekTo(time);
    const double duration = video->duration();
    _seeking = true;
    _seekTime = duration > 0 ? std::clamp(time, 0.0, duration) : std::max(time, 0.0);
    _seekStart = VLClock::shared()->seconds();
    return nullptr;
}
