/*
 * Implements what every canvas rendering context shares. A thread-local weak record holds the
 * context made current last. makeContextCurrent switches it, flushing the outgoing EGL context and
 * having the replaced rendering context restore its state in its own EGL context first. GPU resets
 * are asked of the EGL context, then logged and posted as a notification on the main queue. An
 * observer installed once clears the thread's record and current EGL context when a runtime
 * terminates. Memory reports add the share group's bytes only when it is not the runtime's own.
 */
#include "Modules/Canvas/VLCanvasRenderingContext.h"

#include "Core/Engine/Binding/VLJSBindingBase.h"
#include "Core/Engine/Binding/VLJSBindingContext.h"
#include "Core/Engine/Binding/VLJSBindingFunctions.h"
#include "Core/Engine/Log/VLLog.h"
#include "Core/Runtime/VLRuntime.h"
#include "Modules/Canvas/GL/VLEGLContext.h"
#include "Modules/Canvas/GL/VLEGLSharegroup.h"
#include "Modules/Canvas/GL/VLGLMemoryTracker.h"
#include "Modules/Canvas/VLCanvasDrawable.h"
#include "Modules/Canvas/VLCanvasServices.h"
#include "Platform/Foundation/VLMainQueue.h"
#include "Platform/Foundation/VLNotificationCenter.h"

#include <mutex>

namespace {

// The rendering context last made current on this thread; each thread owns its own.
thread_local std::weak_ptr<VLCanvasRenderingContext> tCanvasCurrentRenderingContext;

// A runtime's JavaScript thread keeps neither the record nor a current EGL context past its runtime's
// end, so that the thread's last context goes with the runtime.
void installCanvasTerminationObserverOnce() {
    // call_once installs the observer once for all threads and runtimes; the observer handle sits
    // in a function-local static, so it is never released.
    static std::once_flag installed;
    std::call_once(installed, [] {
        static std::shared_ptr<VLNotificationCenter::Observer> observer =
            VLNotificationCenter::defaultCenter().addObserver(
                VLRuntimeWillTerminateNotification, nullptr, [](const VLNotification&) {
                    tCanvasCurrentRenderingContext.reset();
                    // Pending GL commands are flushed before the EGL context is released, so they
                    // are submitted rather than left behind.
                    if (VLEGLContext::currentContext()) {
                        glFlush();
                        VLEGLContext::setCurrentContext(nullptr);
                    }
                });
    });
}

// Flushes the work of the thread's current context before another one takes its place.
void makeCanvasGLContextCurrent(const std::shared_ptr<VLEGLContext>& context) {
    // Flushes only when some EGL context is current; with none there is no pending work to submit.
    if (VLEGLContext::currentContext())
        glFlush();
    VLEGLContext::setCurrentContext(context);
}

} // namespace

VLCanvasRenderingContext::VLCanvasRenderingContext(const std::shared_ptr<VLJSBindingContext>& bindingContext,
                                                   int16_t width, int16_t height)
    : _bindingContext(bindingContext), _width(width), _height(height) {
    installCanvasTerminationObserverOnce();
}

VLCanvasRenderingContext::~VLCanvasRenderingContext() = default;

void VLCanvasRenderingContext::makeContextCurrent() {
    // When the record has expired, no previous context is prepared and this one is simply made
    // current.
    if (std::shared_ptr<VLCanvasRenderingContext> previous = tCanvasCurrentRenderingContext.lock()) {
        // Another binding may have made its own EGL context current meanwhile: the previous one
        // restores its state in its own.
        if (previous->_glContext != VLEGLContext::currentContext())
            makeCanvasGLContextCurrent(previous->_glContext);
        // Already current: its EGL context was restored above if needed, so only the deferred
        // calls are made and prepare is skipped.
        if (previous.get() == this) {
            makeDeferredCalls();
            return;
        }
        // The previous EGL context is still current here, so the replaced context's prepare runs
        // against its own GL state before the switch.
        previous->prepare();
    }
    makeCanvasGLContextCurrent(_glContext);
    // weak_from_this needs the object to be owned by a shared_ptr, as std::make_shared
    // construction gives; otherwise the record stays empty.
    tCanvasCurrentRenderingContext = weak_from_this();
    prepare();
}

bool VLCanvasRenderingContext::isValid() const {
    return _glContext && _glContext->isValid();
}

bool VLCanvasRenderingContext::isContextLost() const {
    // Any recorded reset state other than ResetNone counts as lost; a null EGL context is never
    // lost.
    return _glContext && _glContext->reset() != VLEGLContext::ResetNone;
}

// Order matters: invalid contexts never report loss, a loss already recorded returns true without
// being reported again, and only a newly found reset reaches didLoseContext.
bool VLCanvasRenderingContext::checkContextLost() {
    if (!isValid())
        return false;
    if (isContextLost())
        return true;
    const VLEGLContext::Reset reset = _glContext->checkReset();
    if (reset == VLEGLContext::ResetNone)
        return false;
    didLoseContext(reset);
    return true;
}

void VLCanvasRenderingContext::didLoseContext(int reset) {
    // Every reset kind other than ResetGuilty is logged as blamed on the app's work.
    const bool guilty = reset == VLEGLContext::ResetGuilty;
    VLLogError("VLCanvasRenderingContext", "Velto: a canvas was lost, the GPU stopped %s work",
               guilty ? "its" : "the app's");
    std::shared_ptr<VLRuntime> runtime = VLCanvasServices::runtime(bindingContext());
    if (!runtime)
        return;
    // The runtime is captured weakly, so no notification is posted for a runtime that ended before
    // the main queue ran the block.
    VLMainQueue::async([weakRuntime = std::weak_ptr(runtime), guilty] {
        if (std::shared_ptr<VLRuntime> runtime = weakRuntime.lock())
            VLNotificationCenter::defaultCenter().post(VLRuntimeGraphicsResetNotification, runtime.get(),
                                                       {{VLRuntimeGraphicsResetGuiltyKey, guilty}});
    });
}

uint64_t VLCanvasRenderingContext::renderingMemorySize() {
    if (!_glContext)
        return 0;
    uint64_t bytes = _glContext->drawableMemorySize();
    std::shared_ptr<VLEGLSharegroup> sharegroup = _glContext->sharegroup();
    // The runtime's share group is only looked up here; it reports its own bytes to the rendering
    // loop, so adding them again would count them twice.
    if (sharegroup && sharegroup != VLCanvasServices::madeGLSharegroup(bindingContext()))
        bytes += sharegroup->memoryTracker()->renderingMemorySize();
    return bytes;
}

std::shared_ptr<VLCanvasDrawable> VLCanvasRenderingContext::fetchDrawable(JSValueRef value) const {
    std::shared_ptr<VLJSBindingContext> bindingContext = this->bindingContext();
    // Any missing link (binding context, global context, value, private object, or an object that
    // is no drawable) yields nullptr.
    JSGlobalContextRef ctx = bindingContext ? bindingContext->globalCtx() : nullptr;
    VLJSBindingBase* object = ctx && value ? VLJSValueGetPrivate(ctx, value) : nullptr;
    return object ? std::dynamic_pointer_cast<VLCanvasDrawable>(object->shared_from_this()) : nullptr;
}

std::shared_ptr<VLCanvasRenderingContext> VLCanvasRenderingContextGetCurrent() {
    // nullptr when the record expired or when another EGL context became current after it, so
    // callers never draw into a context that is not current.
    std::shared_ptr<VLCanvasRenderingContext> context = tCanvasCurrentRenderingContext.lock();
    if (!context || !context->glContext() || context->glContext() != VLEGLContext::currentContext())
        return nullptr;
    return context;
}
