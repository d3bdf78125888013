/*
 * Gives scripts requestAnimationFrame, cancelAnimationFrame and a preferred frame rate. Frame
 * calls go to a manager made on first use. That manager is only made when the binding context has
 * an AnimationFrameUnbinding attachment. It is added as a port to the runtime's rendering loop and
 * handed weakly to that attachment, so unbinding the context makes it drop its script values. The
 * frame rate is read from and written to the rendering loop directly, rounded and capped on the
 * way in. When the binding object is about to be collected, the manager leaves the loop and drops
 * its callbacks.
 */
#include "Core/Runtime/VLAnimationFrameManagerJSBinding.h"

#include "Core/Engine/Binding/VLJSBindingContext.h"
#include "Core/Engine/Binding/VLJSBindingContextAttachment.h"
#include "Core/Engine/Binding/VLJSBindingFunctions.h"
#include "Core/Engine/JS/VLJSValueBridge.h"
#include "Core/Runtime/Rendering/VLRenderingLoop.h"
#include "Core/Runtime/VLAnimationFrameManager.h"
#include "Core/Runtime/VLRuntime.h"
#include "Core/Runtime/VLRuntimeJSBindingContext.h"

#include <cmath>

namespace {

// The cap of contentPreferredFPS: a request of 2000 is stored as 1000.
constexpr double kHighestPreferredFPS = 1000;

// Tells the context's manager that its global context goes. The manager's script values keep that
// context, and so the binding that holds the manager: without this, neither would ever be collected,
// nor what the widget's objects hold (its layers' surfaces, its thread's descriptors). JavaScript thread.
class AnimationFrameUnbinding final : public VLJSBindingContextAttachment {
public:
    // The context is not kept; the manager arrives later through setManager.
    explicit AnimationFrameUnbinding(JSGlobalContextRef) {}

    void contextWillUnbind(JSGlobalContextRef) override {
        // Held weakly, so the attachment does not keep the manager alive; a manager already gone
        // needs nothing.
        if (std::shared_ptr<VLAnimationFrameManager> manager = _manager.lock())
            manager->contextWillUnbind();
    }

    void setManager(const std::shared_ptr<VLAnimationFrameManager>& manager) { _manager = manager; }

private:
    std::weak_ptr<VLAnimationFrameManager> _manager;
};

} // namespace

void VLAnimationFrameManagerJSBinding::willCollectGarbage() {
    Super::willCollectGarbage();
    // Moving out leaves _manager empty, so the removal below runs once.
    if (std::shared_ptr<VLAnimationFrameManager> manager = std::move(_manager)) {
        // Taken off the loop before its callbacks are dropped, so it is not ticked again.
        if (std::shared_ptr<VLRenderingLoop> loop = renderingLoop())
            loop->removePort(manager);
        manager->removeAllAnimationFrames();
    }
}

JSValueRef VLAnimationFrameManagerJSBinding::requestAnimationFrame(JSContextRef ctx, size_t argc,
                                                                   const JSValueRef argv[], JSValueRef*) {
    std::shared_ptr<VLAnimationFrameManager> frames = manager();
    // Without a manager (no binding context or no attachment) the call yields undefined.
    return frames ? frames->appendAnimationFrame(ctx, argc, argv) : nullptr;
}

JSValueRef VLAnimationFrameManagerJSBinding::cancelAnimationFrame(JSContextRef ctx, size_t argc,
                                                                  const JSValueRef argv[], JSValueRef*) {
    std::shared_ptr<VLAnimationFrameManager> frames = manager();
    return frames ? frames->removeAnimationFrame(ctx, argc, argv) : nullptr;
}

JSValueRef VLAnimationFrameManagerJSBinding::preferredFramesPerSecond(JSContextRef ctx) {
    std::shared_ptr<VLRenderingLoop> loop = renderingLoop();
    // 0 when there is no rendering loop.
    return JSValueMakeNumber(ctx, loop ? loop->contentPreferredFPS() : 0);
}

void VLAnimationFrameManagerJSBinding::setPreferredFramesPerSecond(JSContextRef ctx, JSValueRef value) {
    if (std::shared_ptr<VLRenderingLoop> loop = renderingLoop())
        loop->setContentPreferredFPS(contentPreferredFPS(VLJSValueToNumberFast(ctx, value)));
}

// Rounds half up and caps: 59.5 gives 60, 59.4 gives 59, 0.3 gives floor(0.8) = 0, 5000 gives
// 1000; NaN, infinities, 0 and negatives give 0.
uint32_t VLAnimationFrameManagerJSBinding::contentPreferredFPS(double value) {
    if (!std::isfinite(value) || value <= 0)
        return 0;
    return static_cast<uint32_t>(std::min(std::floor(value + 0.5), kHighestPreferredFPS));
}

std::shared_ptr<VLAnimationFrameManager> VLAnimationFrameManagerJSBinding::manager() {
    // Made once per binding object and reused afterwards.
    if (_manager)
        return _manager;
    std::shared_ptr<VLJSBindingContext> bindingContext = VLJSBindingGetContext(this);
    if (!bindingContext)
        return nullptr;
    AnimationFrameUnbinding* unbinding = bindingContext->attachment<AnimationFrameUnbinding>();
    // Without the attachment no manager is made and the script calls return undefined.
    if (!unbinding)
        return nullptr;
    _manager = std::make_shared<VLAnimationFrameManager>(bindingContext);
    // Given to the attachment before joining the loop, so context unbinding reaches it from the
    // start.
    unbinding->setManager(_manager);
    // Without a loop the manager still queues callbacks, but nothing ticks it.
    if (std::shared_ptr<VLRenderingLoop> loop = renderingLoop())
        loop->addPort(_manager);
    return _manager;
}

std::shared_ptr<VLRenderingLoop> VLAnimationFrameManagerJSBinding::renderingLoop() const {
    // Only a runtime binding context leads to a runtime and its rendering loop; any other context
    // yields nullptr.
    auto bindingContext = std::dynamic_pointer_cast<VLRuntimeJSBindingContext>(VLJSBindingGetContext(this));
    std::shared_ptr<VLRuntime> runtime = bindingContext ? bindingContext->runtime() : nullptr;
    return runtime ? runtime->renderingLoop() : nullptr;
}
