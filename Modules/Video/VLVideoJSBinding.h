#pragma once

#include "Core/Engine/JS/VLJSEngine.h"
#include "Modules/Canvas/VLCanvasVideoSource.h"
#include "Modules/Video/VLVideoCanvasTexture.h"
#include "Modules/Video/VLVideoDelegate.h"
#include "Modules/Video/VLVideoFrameBinding.h"
#include "Modules/Window/Component/VLComponentJSBindingBase.h"
#include "Platform/Foundation/VLNotificationCenter.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class VLEGLContext;
class VLPackageFile;
class VLSurface;
class VLRuntime;
class VLVideo;

// "Video": a component that plays a video from the widget's package, its sandbox or the network, with
// a media-like face (play, pause, seek, paused, currentTime, duration, readyState, the video's size and
// ten events). It is its component's delegate: the player's state reports become events and a ready
// state. It applies the runtime's audio permission, volume, suspension and termination to the video and
// resolves sources under the runtime's network and file rules. While a source loads the engine counts
// pending work, and while the video plays lasting work, so a tool waits for a video a script waits for.
// As a canvas video source it hands its frames to 2D drawing and WebGL: each frame bound as a texture of
// the current GL context, and copied once per serial into an RGBA texture of the share group.
//
// JavaScript thread only, but the suspension and volume observers, which run on the main queue and
// touch only the shared flags, the runtime and the component's commands (any thread).
class VLVideoJSBinding final : public VLJSBinding<VLVideoJSBinding, VLComponentJSBindingBase>,
                               public VLVideoDelegate,
                               public VLCanvasVideoSource {
public:
    static std::string bindingClassName() { return "Video"; }

    using Super::initWithContext;
    // The component's options, then "objectFit", "initialTime", "playbackRate", "autoplay", "loop",
    // "muted", "volume" and "src", in that order; what a getter throws refuses the construction.
    bool initWithContext(JSContextRef ctx, size_t argc, const JSValueRef argv[],
                         JSValueRef* exception) override;
    // Resolves the source given at construction and starts following the runtime.
    void didCreateJSObject(JSObjectRef object,
                           const std::shared_ptr<VLJSBindingContext>& bindingContext) override;

    std::shared_ptr<VLVideo> video() const;

    // Script face. Setters ignore values of the wrong kind.
    JSValueRef src(JSContextRef ctx);
    void setSrc(JSContextRef ctx, JSValueRef value);
    JSValueRef objectFit(JSContextRef ctx);
    void setObjectFit(JSContextRef ctx, JSValueRef value);
    JSValueRef initialTime(JSContextRef ctx);
    void setInitialTime(JSContextRef ctx, JSValueRef value);
    JSValueRef playbackRate(JSContextRef ctx);
    void setPlaybackRate(JSContextRef ctx, JSValueRef value);
    JSValueRef autoplay(JSContextRef ctx);
    void setAutoplay(JSContextRef ctx, JSValueRef value);
    JSValueRef loop(JSContextRef ctx);
    void setLoop(JSContextRef ctx, JSValueRef value);
    JSValueRef muted(JSContextRef ctx);
    void setMuted(JSContextRef ctx, JSValueRef value);
    JSValueRef volume(JSContextRef ctx);
    void setVolume(JSContextRef ctx, JSValueRef value);
    JSValueRef paused(JSContextRef ctx);
    JSValueRef currentTime(JSContextRef ctx);
    JSValueRef duration(JSContextRef ctx);
    JSValueRef readyState(JSContextRef ctx);
    JSValueRef videoWidth(JSContextRef ctx);
    JSValueRef videoHeight(JSContextRef ctx);
    JSValueRef play(JSContextRef ctx, size_t argc, const JSValueRef argv[], JSValueRef* exception);
    JSValueRef pause(JSContextRef ctx, size_t argc, const JSValueRef argv[], JSValueRef* exception);
    JSValueRef seek(JSContextRef ctx, size_t argc, const JSValueRef argv[], JSValueRef* exception);
    static void describe(VLJSClassBuilder<VLVideoJSBinding>& b);

    // The component's reports, on the JavaScript thread.
    void videoStatusDidChange(VLVideo& video, VLAVVideoPlayerStatus status) override;
    void videoDidBufferedToTime(VLVideo& video, double seconds) override;
    void videoDidPlayToTime(VLVideo& video, double seconds) override;
    void videoDidPlayToEndTime(VLVideo& video) override;
    void videoDidChangeVideoSize(VLVideo& video, VLSize size) override;
    void videoDidFail(VLVideo& video, const VLErrorRef& error) override;
    void videoDidDropFrame(VLVideo& video) override;

    // Frames for canvases and WebGL, with the caller's GL context current; nullptr when there is none
    // yet. The newest frame copied into the share group's texture (owned by the cache), nullptr below
    // ready state 2.
    std::shared_ptr<VLGLTexture> texture() override;
    bool hasVideoSize() override;
    std::shared_ptr<VLGLSurfaceTexture> frameSurfaceTexture() override;
    // A copy of texture() of the caller's own.
    std::shared_ptr<VLGLTexture> newFrameTexture() override;

protected:
    std::shared_ptr<VLComponent> makeComponent(const VLDictionary& style, const VLDictionary& attributes,
                                               const VLArray& events) const override;

private:
    // What the main queue's observers share with the JavaScript thread: relaxed atomics, as the
    // observers act on each alone.
    struct PlaybackFlags {
        std::atomic<bool> isPlaying{false};
        std::atomic<bool> pausedBySuspension{false};
        std::atomic<double> volume{1.0};
    };

    std::shared_ptr<VLRuntime> _runtime() const;
    // Hands the source to the component: refused, remote, or a file (a package file kept open).
    void _applySrc(const std::string& src);
    void _setComponentSrc(const std::optional<std::string>& src);
    void _warnCantLoad(const std::string& src, const std::string& reason) const;
    void _applyMuted();
    void _applyVolume();
    void _observeRuntime();
    // The ready state for the player's readiness and buffering, with its events.
    void _updateReadyState(bool buffering);
    // Fires the event; false when one of its handlers set a new source.
    bool _fireKeepingSource(std::string_view type);
    // Fires with one object argument, while the binding has a global context.
    void _fireWithDetails(std::string_view type, const VLDictionary& details);
    void _setLoading(bool loading);
    // The frame as a texture of the context, from the cache when it holds this very frame.
    std::shared_ptr<VLGLSurfaceTexture> _surfaceTextureForFrame(const std::shared_ptr<VLSurface>& frame,
                                                                const std::shared_ptr<VLEGLContext>& context);
    void _setPlayingWork(bool playing);
    VLJSEngine::PendingWork _beginWork(bool lasting) const;

    std::optional<std::string> _src;
    std::shared_ptr<VLPackageFile> _packageFile;
    const std::shared_ptr<PlaybackFlags> _flags = std::make_shared<PlaybackFlags>();
    bool _muted = false;
    bool _paused = true;
    bool _seeking = false;
    double _seekTime = 0;
    double _seekStart = 0;
    std::shared_ptr<VLNotificationCenter::Observer> _suspensionObserver;
    std::shared_ptr<VLNotificationCenter::Observer> _volumeObserver;
    std::shared_ptr<VLNotificationCenter::Observer> _terminationObserver;
    int32_t _readyState = 0;
    VLSize _videoSize;
    bool _playerReady = false;
    // Bumped by every new source, so that a handler's new source ends the old one's events.
    uint64_t _srcGeneration = 0;
    // Held from a source's start until it is ready or failed.
    VLJSEngine::PendingWork _loading;
    // Lasting work from a play (the script's, or a report of playing) until the script pauses, the video
    // ends or fails or a new source comes: the player's own pause at the end comes before its end report.
    VLJSEngine::PendingWork _playing;
    bool _pausedByScript = false;
    // Most recently used first, at most two of each; emptied by a new source and a dropped frame.
    std::vector<std::shared_ptr<VLVideoCanvasTexture>> _canvasTextures;
    std::vector<std::shared_ptr<VLVideoFrameBinding>> _frameBindings;
};
