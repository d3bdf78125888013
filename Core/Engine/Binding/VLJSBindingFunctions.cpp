/*
 * Finds the binding instance behind a script value and reaches, through it, its binding context,
 * JavaScript object, function invoker and thread. A lookup first asks the thread's object cache;
 * on a miss, objects of the BindingObject class give their instance as private data, and other
 * objects go to the plain-object registry. Each helper returns null or does nothing when its
 * argument is null.
 */
#include "Core/Engine/Binding/VLJSBindingFunctions.h"

#include "Core/Engine/Binding/VLJSBindingBase.h"
#include "Core/Engine/Binding/VLJSBindingContext.h"
#include "Core/Engine/Binding/VLJSBindingObjectCache.h"
#include "Core/Engine/Binding/VLJSPlainObjectRegistry.h"
#include "Core/Engine/JS/VLJSException.h"
#include "Core/Engine/JS/VLJSValueBridge.h"
#include "Core/Engine/RunLoop/VLRunLoop.h"

JSClassRef VLJSBindingObjectClass() {
    // A function-local static is built once, even with several threads, and is never released, so
    // every caller shares one class for the life of the process.
    static const JSClassRef bindingObjectClass = [] {
        JSClassDefinition definition = kJSClassDefinitionEmpty;
        definition.className = "BindingObject";
        // JavaScriptCore makes no prototype object for this class on its own.
        definition.attributes = kJSClassAttributeNoAutomaticPrototype;
        return JSClassCreate(&definition);
    }();
    return bindingObjectClass;
}

VLJSBindingBase* VLJSBindingGetObject(JSContextRef ctx, JSValueRef value) {
    if (!ctx || !value)
        return nullptr;
    if (VLJSBindingBase* known = VLJSBindingObjectCache::find(value))
        return known;
    // The stamp is read before the slow lookup, so a finalization during that lookup leaves the
    // new entry with a stale count, and find will not return it.
    const uint64_t stamp = VLJSBindingObjectCache::stamp();
    VLJSBindingBase* instance = nullptr;
    // The class check proves the value is an object, which makes the cast from JSValueRef to
    // JSObjectRef below valid.
    if (JSValueIsObjectOfClass(ctx, value, VLJSBindingObjectClass()))
        instance = static_cast<VLJSBindingBase*>(JSObjectGetPrivate(const_cast<JSObjectRef>(value)));
    else
        instance = VLJSPlainObjectRegistry::find(value);
    // Only an instance's own object, which its finalizer reports, may be found again.
    if (instance && instance->jsObject() == value)
        VLJSBindingObjectCache::remember(value, instance, stamp);
    return instance;
}

VLJSBindingBase* VLJSValueGetPrivate(JSContextRef ctx, JSValueRef value) {
    return VLJSBindingGetObject(ctx, value);
}

std::shared_ptr<VLJSBindingContext> VLJSBindingGetContext(const VLJSBindingBase* instance) {
    return instance ? instance->bindingContext() : nullptr;
}

JSObjectRef VLJSBindingGetJSObject(const VLJSBindingBase* instance) {
    return instance ? instance->jsObject() : nullptr;
}

void VLJSBindingProtectJSObject(const VLJSBindingBase* instance, bool protect) {
    std::shared_ptr<VLJSBindingContext> bindingContext = VLJSBindingGetContext(instance);
    JSObjectRef object = VLJSBindingGetJSObject(instance);
    // Protection needs both the global context and the object, so it is skipped until both exist.
    if (!bindingContext || !object)
        return;
    if (protect)
        VLJSValueProtect(bindingContext->globalCtx(), object);
    else
        VLJSValueUnprotect(bindingContext->globalCtx(), object);
}

std::shared_ptr<VLJSFunctionInvoker> VLJSBindingGetFunctionInvoker(VLJSBindingBase* instance) {
    return instance ? instance->functionInvoker() : nullptr;
}

void VLJSBindingHandleJSException(const VLJSBindingBase* instance, JSValueRef exception) {
    if (auto bindingContext = VLJSBindingGetContext(instance))
        bindingContext->notifyException(exception);
}

void VLJSBindingThrowIllegalInvocation(JSContextRef ctx, JSValueRef* exception) {
    VLJSThrowException(ctx, exception, "TypeError: Illegal invocation");
}

std::shared_ptr<VLRunLoopThread>
VLJSBindingGetThread(const std::shared_ptr<VLJSBindingContext>& bindingContext) {
    return bindingContext ? bindingContext->thread() : nullptr;
}

void VLJSBindingPerformBlockOnThread(const std::shared_ptr<VLJSBindingContext>& bindingContext,
                                     std::function<void()> block) {
    // The thread is null when the binding context is.
    VLExecuteOnThread(VLJSBindingGetThread(bindingContext), std::move(block));
}
