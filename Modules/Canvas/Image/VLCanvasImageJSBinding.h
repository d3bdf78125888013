#pragma once

#include "Core/Engine/Binding/VLEventedJSBindingBase.h"
#include "Core/Engine/Binding/VLJSClassBuilder.h"
#include "Core/Engine/JS/VLJSEngine.h"
#include "Modules/Canvas/VLCanvasDrawable.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

class VLGLTexture;
class VLRuntime;

// "CanvasImage": a picture that canvases draw. Setting `src` to a package, sandbox or blob location or
// an http(s) address loads it into a texture through the runtime's texture loader, then "load" or
// "error" follows; setting it again makes every earlier load stale, and "" cancels without an event.
// While a load runs the script object is kept alive and the engine counts the load as pending work.
//
// JavaScript thread only, except the load sequence and the loading flag, which are atomics because the
// network-address check may answer from elsewhere, and the process-wide count of live images.
class VLCanvasImageJSBinding final : public VLJSBinding<VLCanvasImageJSBinding, VLEventedJSBindingBase>,
                                     public VLCanvasDrawable {
public:
    static std::string bindingClassName() { return "CanvasImage"; }

    VLCanvasImageJSBinding();
    void willCollectGarbage() override;

    // The loaded picture, nullptr before one loaded. Other natives (patterns, bitmaps, WebGL uploads)
    // take the image's pixels through it: a lazily loaded texture reads its file at first use.
    std::shared_ptr<VLGLTexture> texture() override { return _texture; }
    // Whether the picture is there: a lazily loaded texture, or one with a GL name.
    bool isComplete() const;

    // Script face.
    JSValueRef src(JSContextRef ctx);
    void setSrc(JSContextRef ctx, JSValueRef value);
    JSValueRef width(JSContextRef ctx);
    JSValueRef height(JSContextRef ctx);
    JSValueRef complete(JSContextRef ctx);
    JSValueRef loadFromLocal(JSContextRef ctx, size_t argc, const JSValueRef argv[], JSValueRef* exception);
    static void describe(VLJSClassBuilder<VLCanvasImageJSBinding>& b);

    // Images alive in the process.
    static uint32_t liveCount() { return sLiveCount.load(); }

private:
    // A load whose number is n is current while the sequence stands at n + 1.
    bool isCurrentLoad(uint32_t load) const { return _loadingSeq.load() == load + 1; }
    // Asks the runtime's policy first for http(s) addresses, then the loader.
    void startLoad(uint32_t load, const std::string& path);
    void loadTexture(uint32_t load, const std::string& path);
    // "error" for the load at the thread's next run-loop turn, while it is still current.
    void failLoad(uint32_t load);
    // "load" when the picture is there, else "error".
    void fireLoadingFinished();
    void warnCantLoad(const std::string& path, const std::string& reason) const;
    // Counted: each load keeps the object alive until it has finished.
    void protectJSObject(bool protect) const;
    // Held by each load until it finishes: a tool running the script waits for the outcome.
    VLJSEngine::PendingWork beginPendingWork() const;

    static inline std::atomic<uint32_t> sLiveCount{0};

    std::string _path;
    std::atomic<uint32_t> _loadingSeq{1};
    std::atomic<bool> _loading{false};
    std::shared_ptr<VLGLTexture> _texture;
};
