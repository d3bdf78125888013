/*
 * Keeps the requestAnimationFrame callbacks of one binding context and calls them when the
 * rendering loop ticks it. A request is queued in _animationFrames under a new identifier. A tick
 * moves the whole queue into _runningFrames and calls each callback in order with one shared time,
 * so callbacks requested during a tick wait for the next one. Every change to the two lists ends
 * in updatePendingWork, which holds the engine's pending work while either list has callbacks.
 * After contextWillUnbind, ticks return at once.
 */
#include "Core/Runtime/VLAnimationFrameManager.h"

#include "Core/Engine/Binding/VLJSBindingContext.h"
#include "Core/Engine/Binding/VLJSFunctionInvoker.h"
#include "Core/Engine/JS/VLJSValueBridge.h"

#include <algorithm>

VLAnimationFrameManager::VLAnimationFrameManager(const std::shared_ptr<VLJSBindingContext>& bindingContext)
    : _bindingContext(bindingContext), _funcInvoker(std::make_shared<VLJSFunctionInvoker>(bindingContext)) {
    // The call function is captured only when a global context exists at construction; without it,
    // every tick returns early and nothing is called.
    if (JSGlobalContextRef ctx = bindingContext ? bindingContext->globalCtx() : nullptr)
        _callFunction = VLJSProtectedValue(ctx, VLJSFunctionFromScript(ctx, "Function.prototype.call"));
}

JSValueRef VLAnimationFrameManager::appendAnimationFrame(JSContextRef ctx, size_t argc,
                                                         const JSValueRef argv[]) {
    if (argc != 1 || !JSValueIsObject(ctx, argv[0]))
        return nullptr;
    // Identifiers count up from 1 and are not reused within this manager, so cancelling an
    // identifier that was already called cannot remove a newer callback.
    const int64_t identifier = _nextFrameId++;
    // Protected so that the callback stays alive while it waits in either list.
    _animationFrames.push_back({identifier, VLJSProtectedValue(ctx, argv[0])});
    updatePendingWork();
    return JSValueMakeNumber(ctx, static_cast<double>(identifier));
}

JSValueRef VLAnimationFrameManager::removeAnimationFrame(JSContextRef ctx, size_t argc,
                                                         const JSValueRef argv[]) {
    if (argc != 1 || !JSValueIsNumber(ctx, argv[0]))
        return nullptr;
    // Compared as a double against each identifier: 3.0 cancels identifier 3, 3.5 matches nothing,
    // and an unknown identifier is ignored.
    const double identifier = JSValueToNumber(ctx, argv[0], nullptr);
    // Both lists are searched, so a callback can cancel one still waiting later in the same tick
    // (in _runningFrames) or one requested for the next tick; identifiers are unique, so the first
    // match ends the search.
    for (std::list<AnimationFrame>* frames : {&_animationFrames, &_runningFrames}) {
        auto found = std::find_if(frames->begin(), frames->end(), [&](const AnimationFrame& frame) {
            return static_cast<double>(frame.identifier) == identifier;
        });
        if (found != frames->end()) {
            frames->erase(found);
            break;
        }
    }
    // Releases the pending work when the cancelled callback was the last one.
    updatePendingWork();
    return nullptr;
}

void VLAnimationFrameManager::removeAllAnimationFrames() {
    _animationFrames.clear();
    _runningFrames.clear();
    updatePendingWork();
}

void VLAnimationFrameManager::contextWillUnbind() {
    removeAllAnimationFrames();
    _callFunction = VLJSProtectedValue();
}

void VLAnimationFrameManager::handleRenderingTick() {
    std::shared_ptr<VLJSBindingContext> bindingContext = _bindingContext.lock();
    JSGlobalContextRef ctx = bindingContext ? bindingContext->globalCtx() : nullptr;
    if (!ctx || bindingContext->isTerminated() || !_callFunction.object())
        return;
    // The time is read once before any callback runs, so every callback of this tick gets the same
    // value; undefined becomes their `this` through call.
    JSValueRef arguments[] = {JSValueMakeUndefined(ctx), JSValueMakeNumber(ctx, bindingContext->now())};
    // Appends all waiting callbacks; requests made from inside a callback go into the now empty
    // _animationFrames and wait for the next tick.
    _runningFrames.splice(_runningFrames.end(), _animationFrames);
    while (!_runningFrames.empty()) {
        // Off the list first: the callback may cancel what is still waiting in it.
        const AnimationFrame frame = std::move(_runningFrames.front());
        _runningFrames.pop_front();
        JSValueRef exception = nullptr;
        // Calling Function.prototype.call on the callback with (undefined, time) runs
        // callback(time) with `this` undefined.
        _funcInvoker->invokeFunction(_callFunction.object(), frame.callback.object(), std::size(arguments),
                                     arguments, &exception);
        // The exception is reported and the loop goes on, so one failing callback does not stop
        // the others.
        if (exception)
            bindingContext->notifyException(exception);
    }
    updatePendingWork();
}

void VLAnimationFrameManager::updatePendingWork() {
    // Nothing left in either list: the pending work is dropped and a tool waiting for the widget
    // may finish.
    if (_animationFrames.empty() && _runningFrames.empty()) {
        _pendingWork.reset();
        return;
    }
    // Already held: pending work is begun once, not per callback.
    if (_pendingWork)
        return;
    std::shared_ptr<VLJSBindingContext> bindingContext = _bindingContext.lock();
    // Without a binding context or engine nothing is held; the next change to the lists tries
    // again.
    if (std::shared_ptr<VLJSEngine> engine = bindingContext ? bindingContext->engine() : nullptr)
        _pendingWork = engine->beginPendingWork();
}
