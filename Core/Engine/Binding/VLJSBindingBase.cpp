/*
 * Creates and retires the script object of a binding instance. createJSObjectWithContext makes
 * either a registered plain object or an object of the class's JavaScript class, then makes the
 * object hold the instance through _heldByJSObject. When the object is collected, the collection
 * entry points clear _jsObject, take that reference and pass it to the context's collector, or
 * retire the instance at once when there is none. retire() runs willCollectGarbage() through the
 * _retired flag, and skips it when a new object was made meanwhile.
 */
#include "Core/Engine/Binding/VLJSBindingBase.h"

#include "Core/Engine/Binding/VLJSBindingCollector.h"
#include "Core/Engine/Binding/VLJSBindingContext.h"
#include "Core/Engine/Binding/VLJSBindingObjectCache.h"
#include "Core/Engine/Binding/VLJSClassInfo.h"
#include "Core/Engine/Binding/VLJSFunctionInvoker.h"
#include "Core/Engine/Binding/VLJSPlainObjectRegistry.h"
#include "Core/Engine/Binding/VLJSPlainPrototypes.h"

#include <cstdio>
#include <cstdlib>
#include <typeinfo>

VLJSBindingBase::~VLJSBindingBase() = default;

void VLJSBindingBase::validateConstructionWithContext(JSContextRef,
                                                      const std::shared_ptr<VLJSBindingContext>&, size_t,
                                                      const JSValueRef[], JSValueRef*) {}

bool VLJSBindingBase::initWithContext(JSContextRef ctx,
                                      const std::shared_ptr<VLJSBindingContext>& bindingContext, size_t argc,
                                      const JSValueRef argv[], JSValueRef* exception) {
    _bindingContext = bindingContext;
    // The context is stored first so that an override of the three-argument form can already reach
    // bindingContext().
    return initWithContext(ctx, argc, argv, exception);
}

bool VLJSBindingBase::initWithContext(JSContextRef, size_t, const JSValueRef[], JSValueRef*) {
    return true;
}

void VLJSBindingBase::didCreateJSObject(JSObjectRef object,
                                        const std::shared_ptr<VLJSBindingContext>& bindingContext) {
    _jsObject.store(object, std::memory_order_relaxed);
    _bindingContext = bindingContext;
    // A null binding context leaves no collector, so the collection path retires the instance on
    // whatever thread it runs.
    _collector = bindingContext ? bindingContext->collector() : nullptr;
}

void VLJSBindingBase::willCollectGarbage() {
    // The values of a posted call may be protected only by what this object is about to drop.
    if (_funcInvoker)
        _funcInvoker->cancelPostedCalls();
}

JSObjectRef
VLJSBindingBase::createJSObjectWithContext(JSContextRef ctx,
                                           const std::shared_ptr<VLJSBindingContext>& bindingContext,
                                           const std::shared_ptr<VLJSBindingBase>& instance) {
    if (!ctx || !instance)
        return nullptr;
    const VLJSClassInfo& info = instance->classInfo();
    const VLJSBindingBase& dynamic = *instance;
    const std::type_info& type = typeid(dynamic);
    if (info.type() != type) {
        // A class that derives from a binding class without VLJSBinding<Self, Super> would silently
        // get its superclass's script face.
        std::fprintf(stderr, "Velto: binding class %s must derive through VLJSBinding<%s, ...>\n",
                     type.name(), type.name());
        std::abort();
    }
    // An instance has one script object: handing it out again gives that object, since a second one
    // would free the instance when either is collected.
    if (JSObjectRef existing = instance->_jsObject.load(std::memory_order_relaxed))
        return existing;
    // A plain object is tried first; nullptr falls back to the JavaScript class, whose object
    // carries the instance as private data for VLJSBindingBaseFinalizeCallback.
    JSObjectRef object = makePlainObject(ctx, bindingContext, info);
    if (object) {
        VLJSPlainObjectRegistry::add(ctx, object, instance.get());
    } else {
        object = JSObjectMake(ctx, info.jsClass(), instance.get());
        info.definePrototypeFunctions(ctx, object);
    }
    info.defineConstants(ctx, object);
    // This self-reference keeps the instance alive as long as its object, and only the collection
    // functions below take it.
    instance->_heldByJSObject = instance;
    // An instance whose earlier object waits to be retired lives on with this one.
    instance->_retired.store(false);
    // Kept across objects, so a copy that other threads hold stays the same when the instance gets
    // a new object.
    if (!instance->_funcInvoker)
        instance->_funcInvoker = std::make_shared<VLJSFunctionInvoker>(bindingContext);
    instance->didCreateJSObject(object, bindingContext);
    return object;
}

JSObjectRef VLJSBindingBase::makePlainObject(JSContextRef ctx,
                                             const std::shared_ptr<VLJSBindingContext>& bindingContext,
                                             const VLJSClassInfo& info) {
    // Gives nullptr, so the JavaScript class is used, unless the class asks for plain objects, the
    // registry is available and ctx belongs to the bound global context.
    if (!info.construction().plainObjects || !bindingContext || !VLJSPlainObjectRegistry::available() ||
        JSContextGetGlobalContext(ctx) != bindingContext->globalCtx())
        return nullptr;
    VLJSPlainPrototypes* prototypes = bindingContext->attachment<VLJSPlainPrototypes>();
    return prototypes ? prototypes->makeObject(ctx, info) : nullptr;
}

void VLJSBindingBase::retire() {
    if (jsObject())
        return; // handed out again since its object was collected
    // exchange lets only the first retire call since the last object was made run
    // willCollectGarbage().
    if (!_retired.exchange(true))
        willCollectGarbage();
}

void VLJSBindingBaseFinalizeCallback(JSObjectRef object) {
    VLJSBindingBaseObjectCollected(static_cast<VLJSBindingBase*>(JSObjectGetPrivate(object)));
}

void VLJSBindingBaseObjectCollected(VLJSBindingBase* instance) {
    if (!instance)
        return;
    VLJSBindingObjectCache::objectWillFinalize();
    instance->_jsObject.store(nullptr, std::memory_order_relaxed);
    // Moving the reference out leaves _heldByJSObject empty, so a second report for the same
    // instance returns at the check below.
    std::shared_ptr<VLJSBindingBase> held = std::move(instance->_heldByJSObject);
    if (!held)
        return;
    // With a collector the instance is queued, or retired at once if the collector is closed;
    // without one it retires on this thread.
    if (std::shared_ptr<VLJSBindingCollector> collector = held->_collector)
        collector->collect(std::move(held));
    else
        held->retire();
}

// Unlike the path above, this never retires: if the collector is missing or closed, it puts back
// the object and the reference and returns false.
bool VLJSBindingBaseObjectCollectedLater(VLJSBindingBase* instance) {
    std::shared_ptr<VLJSBindingCollector> collector = instance->_collector;
    std::shared_ptr<VLJSBindingBase> held = std::move(instance->_heldByJSObject);
    if (!held)
        return true;
    // Cleared before its thread can retire it, which it does only without an object.
    JSObjectRef object = instance->_jsObject.exchange(nullptr, std::memory_order_relaxed);
    VLJSBindingObjectCache::objectWillFinalize();
    // collectLater moves held only when it queues it, so on failure held is still whole for the
    // restore below.
    if (collector && collector->collectLater(held))
        return true;
    instance->_jsObject.store(object, std::memory_order_relaxed);
    instance->_heldByJSObject = std::move(held);
    return false;
}
