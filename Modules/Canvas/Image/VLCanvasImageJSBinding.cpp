/*
 * Backs the script's Image object. Assigning src starts a load whose number comes from
 * _loadingSeq, and each later step applies its result only while isCurrentLoad(load) holds. A
 * remote load first passes a URL policy check, then a graphics support check and, when the runtime
 * checks network addresses, an asynchronous address check before the texture loader fetches it.
 * The outcome sets _texture and fires load or error. Each asynchronous step holds the binding
 * weakly, protects its JS object and keeps a pending-work token until the callback runs, while
 * loadFromLocal loads synchronously.
 */
#include "Modules/Canvas/Image/VLCanvasImageJSBinding.h"

#include "Core/Engine/Binding/VLJSBindingContext.h"
#include "Core/Engine/Binding/VLJSBindingFunctions.h"
#include "Core/Engine/JS/VLJSConsole.h"
#include "Core/Engine/JS/VLJSValueBridge.h"
#include "Core/Engine/RunLoop/VLRunLoopThread.h"
#include "Core/Engine/Support/VLURLString.h"
#include "Core/Runtime/VLRuntime.h"
#include "Modules/Canvas/GL/VLEGLDisplay.h"
#include "Modules/Canvas/GL/VLGLTexture.h"
#include "Modules/Canvas/GL/VLGLTextureLoader.h"
#include "Modules/Canvas/VLCanvasServices.h"
#include "Platform/Foundation/VLStringWithFormat.h"
#include "Platform/Foundation/VLURL.h"

#include <optional>
#include <utility>

namespace {

// Each format takes the path first, then the reason where there is one.
constexpr const char* kCantLoad = "Can't load %@: %@";
constexpr const char* kCanvasUnavailable =
    "Can't load %@: canvas is unavailable, this Mac's graphics don't support Metal";
constexpr const char* kInvalidLocalPath = "`Image.loadFromLocal` must have a valid `path` argument";

bool isPresent(const std::shared_ptr<VLGLTexture>& texture) {
    // A lazy texture is asked first: its GL name would read its file.
    return texture && (texture->lazyLoaded() || texture->textureId() != 0);
}

} // namespace

// Registers the script face. nodeName and tagName read as IMG, as an HTML image element's do.
void VLCanvasImageJSBinding::describe(VLJSClassBuilder<VLCanvasImageJSBinding>& b) {
    b.property<"src", &VLCanvasImageJSBinding::src, &VLCanvasImageJSBinding::setSrc>();
    b.getter<"width", &VLCanvasImageJSBinding::width>();
    b.getter<"height", &VLCanvasImageJSBinding::height>();
    b.getter<"complete", &VLCanvasImageJSBinding::complete>();
    b.function<"loadFromLocal", &VLCanvasImageJSBinding::loadFromLocal>();
    b.eventHandlerWithOff<"load">();
    b.eventHandlerWithOff<"error">();
    b.constant("nodeName", VLValue("IMG"));
    b.constant("tagName", VLValue("IMG"));
}

VLCanvasImageJSBinding::VLCanvasImageJSBinding() {
    // Each binding counts itself here, and willCollectGarbage takes the count back.
    sLiveCount.fetch_add(1);
}

void VLCanvasImageJSBinding::willCollectGarbage() {
    Super::willCollectGarbage();
    // The texture is released before the count drops, so the last image's texture goes before the
    // loader is reset.
    _texture = nullptr;
    // The last image lets the runtime's loader go, with its cache and its context.
    if (sLiveCount.fetch_sub(1) == 1)
        VLCanvasServices::resetTextureLoader(bindingContext());
}

bool VLCanvasImageJSBinding::isComplete() const {
    return isPresent(_texture);
}

// Script face

JSValueRef VLCanvasImageJSBinding::src(JSContextRef ctx) {
    return VLJSValueFromNSString(ctx, _path);
}

void VLCanvasImageJSBinding::setSrc(JSContextRef ctx, JSValueRef value) {
    // Anything but a string counts as no path, and never as the current one.
    const std::optional<std::string> text = VLJSValueToNSString(ctx, value);
    // A value that isn't a string gives an empty path, which clears the image.
    const std::string path = text.value_or(std::string());
    const bool samePath = text && *text == _path;
    // Reassigning the path while it is still loading starts nothing and fires nothing; the pending
    // load gives the answer.
    if (samePath && _loading.load())
        return;
    // Reassigning a path that has already loaded fires load again at once, inside the setter.
    if (samePath && isComplete()) {
        triggerEvent("load");
        return;
    }
    // fetch_add returns the number from before the increment, and this load keeps it for later
    // isCurrentLoad checks.
    const uint32_t load = _loadingSeq.fetch_add(1);
    _loading.store(true);
    _path = path;
    // An empty path still advances the sequence and drops the texture, but fires no event.
    if (path.empty()) {
        _loading.store(false);
        _texture = nullptr;
        return;
    }
    startLoad(load, path);
}

JSValueRef VLCanvasImageJSBinding::width(JSContextRef ctx) {
    return JSValueMakeNumber(ctx, _texture ? int16_t(_texture->width()) : 0);
}

JSValueRef VLCanvasImageJSBinding::height(JSContextRef ctx) {
    return JSValueMakeNumber(ctx, _texture ? int16_t(_texture->height()) : 0);
}

JSValueRef VLCanvasImageJSBinding::complete(JSContextRef ctx) {
    return JSValueMakeBoolean(ctx, isComplete());
}

JSValueRef VLCanvasImageJSBinding::loadFromLocal(JSContextRef ctx, size_t argc, const JSValueRef argv[],
                                                 JSValueRef*) {
    // Only a string first argument counts.
    const std::optional<std::string> path = argc > 0 ? VLJSValueToNSString(ctx, argv[0]) : std::nullopt;
    if (!path || path->empty()) {
        VLJSConsoleWarn(ctx)(VLStringWithFormat(kInvalidLocalPath));
        return nullptr;
    }
    if (!VLEGLIsSupported()) {
        VLJSConsoleWarn(ctx)(VLStringWithFormat(kCanvasUnavailable, *path));
        // Unlike a failed src load, this error fires synchronously inside the call.
        _texture = nullptr;
        triggerEvent("error");
        return nullptr;
    }
    std::shared_ptr<VLGLTextureLoader> loader = VLCanvasServices::textureLoader(bindingContext());
    // Loads synchronously and leaves _path, _loading and the load sequence alone. A missing
    // loader, or no texture, ends in error.
    _texture = loader ? loader->loadTextureFromLocalPath(*path) : nullptr;
    fireLoadingFinished();
    return nullptr;
}

// Loading

void VLCanvasImageJSBinding::startLoad(uint32_t load, const std::string& path) {
    std::shared_ptr<VLRuntime> runtime = VLCanvasServices::runtime(bindingContext());
    // The URL policy is asked before graphics support, so a denied remote URL warns with the
    // denial reason.
    const bool remote = VLURLStringIsHTTP(path);
    if (remote && runtime) {
        if (std::optional<std::string> denial = runtime->networkDenialForURL(VLURL(path))) {
            warnCantLoad(path, *denial);
            failLoad(load);
            return;
        }
    }
    if (!VLEGLIsSupported()) {
        if (std::shared_ptr<VLJSBindingContext> bindingContext = this->bindingContext())
            VLJSConsoleWarn(bindingContext->globalCtx())(VLStringWithFormat(kCanvasUnavailable, path));
        failLoad(load);
        return;
    }
    // Local paths load at once. So do remote paths when there is no runtime or the runtime doesn't
    // check addresses.
    if (!remote || !runtime || !runtime->checksNetworkAddresses()) {
        loadTexture(load, path);
        return;
    }
    // The object stays protected until the address check answers. The pending-work token is
    // carried in the callback.
    protectJSObject(true);
    runtime->checkNetworkAddressOfURL(VLURL(path),
                                      [weakSelf = std::weak_ptr(sharedFromThis()), load, path,
                                       work = beginPendingWork()](const std::optional<std::string>& denial) {
                                          // If the binding is already freed, the answer is
                                          // dropped.
                                          std::shared_ptr<VLCanvasImageJSBinding> self = weakSelf.lock();
                                          if (!self)
                                              return;
                                          if (denial) {
                                              self->warnCantLoad(path, *denial);
                                              self->failLoad(load);
                                          } else {
                                              self->loadTexture(load, path);
                                          }
                                          self->protectJSObject(false);
                                      });
}

void VLCanvasImageJSBinding::loadTexture(uint32_t load, const std::string& path) {
    std::shared_ptr<VLGLTextureLoader> loader = VLCanvasServices::textureLoader(bindingContext());
    // Without a loader, the load fails the usual way, with a posted error.
    if (!loader) {
        failLoad(load);
        return;
    }
    protectJSObject(true);
    loader->loadTextureFromPath(path, [weakSelf = std::weak_ptr(sharedFromThis()), load,
                                       work = beginPendingWork()](std::shared_ptr<VLGLTexture> texture) {
        std::shared_ptr<VLCanvasImageJSBinding> self = weakSelf.lock();
        if (!self)
            return;
        // Only the current load applies its texture and fires load or error. An older load only
        // drops its protection.
        if (self->isCurrentLoad(load)) {
            self->_texture = std::move(texture);
            self->_loading.store(false);
            self->fireLoadingFinished();
        }
        self->protectJSObject(false);
    });
}

void VLCanvasImageJSBinding::failLoad(uint32_t load) {
    // State is cleared only for the current load. An older failing load still posts, and rechecks
    // isCurrentLoad when the post runs.
    if (isCurrentLoad(load)) {
        _loading.store(false);
        _texture = nullptr;
    }
    // Without a run loop thread nothing is posted, so no error event fires.
    std::shared_ptr<VLRunLoopThread> thread = VLJSBindingGetThread(bindingContext());
    if (!thread)
        return;
    protectJSObject(true);
    // Never inside the setter: the script sees its assignment finish first.
    thread->post([weakSelf = std::weak_ptr(sharedFromThis()), load, work = beginPendingWork()] {
        std::shared_ptr<VLCanvasImageJSBinding> self = weakSelf.lock();
        if (!self)
            return;
        if (self->isCurrentLoad(load))
            self->triggerEvent("error");
        self->protectJSObject(false);
    });
}

void VLCanvasImageJSBinding::fireLoadingFinished() {
    // Judged by the texture actually present, so a loader that returned no texture fires error.
    triggerEvent(isComplete() ? "load" : "error");
}

void VLCanvasImageJSBinding::warnCantLoad(const std::string& path, const std::string& reason) const {
    std::shared_ptr<VLJSBindingContext> bindingContext = this->bindingContext();
    // Nothing is warned without a global context.
    if (JSGlobalContextRef ctx = bindingContext ? bindingContext->globalCtx() : nullptr)
        VLJSConsoleWarn(ctx)(VLStringWithFormat(kCantLoad, path, reason));
}

void VLCanvasImageJSBinding::protectJSObject(bool protect) const {
    VLJSBindingProtectJSObject(this, protect);
}

VLJSEngine::PendingWork VLCanvasImageJSBinding::beginPendingWork() const {
    std::shared_ptr<VLJSBindingContext> bindingContext = this->bindingContext();
    std::shared_ptr<VLJSEngine> engine = bindingContext ? bindingContext->engine() : nullptr;
    // Returns null when there is no binding context or no engine.
    return engine ? engine->beginPendingWork() : nullptr;
}
