/*
 * Keeps a process-wide cache of class information and exposes binding classes to scripts through a
 * scope object on each global. Reading a name on the scope asks the binding context for a class
 * and returns a fresh constructor object. Its private data holds the context weakly and points to
 * the class info. Constructing through it validates, allocates, initializes and wraps an instance,
 * and instanceof compares class ancestry. Scope and constructor objects both hold their context
 * weakly, so once it is gone they yield undefined or empty objects.
 */
#include "Core/Engine/Binding/VLJSClassLoader.h"

#include "Core/Engine/Binding/VLJSBindingContext.h"
#include "Core/Engine/Binding/VLJSBindingFunctions.h"
#include "Core/Engine/JS/VLJSConsole.h"
#include "Core/Engine/JS/VLJSException.h"
#include "Core/Engine/JS/VLJSString.h"
#include "Core/Engine/JS/VLJSValueBridge.h"
#include "Core/Engine/Parts/VLTypeInfo.h"
#include "Platform/Foundation/VLStringWithFormat.h"

#include <mutex>
#include <unordered_map>

namespace {

std::mutex cacheLock; // guards classCache
std::unordered_map<std::type_index, std::unique_ptr<VLJSClassInfo>>& classCache() {
    // Allocated once and never destroyed, so references returned by loadNativeClass stay valid
    // until the process ends; 21 is the initial bucket count.
    static auto* cache = new std::unordered_map<std::type_index, std::unique_ptr<VLJSClassInfo>>(21);
    return *cache;
}

// Private data of a constructor object.
struct VLJSConstructorContext {
    std::weak_ptr<VLJSBindingContext> bindingContext;
    // Points into the class cache, whose entries this code never removes.
    const VLJSClassInfo* bindingClass;
};

// Private data of a scope object: its binding context, weakly, so that a scope that outlives its
// context reads as empty instead of reaching a freed one.
using VLJSScopeContext = std::weak_ptr<VLJSBindingContext>;

// A classless object, returned whenever construction stops early.
JSObjectRef emptyObject(JSContextRef ctx) {
    return JSObjectMake(ctx, nullptr, nullptr);
}

JSObjectRef constructorCallAsConstructor(JSContextRef ctx, JSObjectRef constructor, size_t argc,
                                         const JSValueRef argv[], JSValueRef* exception) {
    auto* context = static_cast<VLJSConstructorContext*>(JSObjectGetPrivate(constructor));
    // A constructor whose binding context is gone returns an empty object without throwing.
    std::shared_ptr<VLJSBindingContext> bindingContext = context ? context->bindingContext.lock() : nullptr;
    if (!bindingContext)
        return emptyObject(ctx);
    const VLJSClassInfo& bindingClass = *context->bindingClass;
    const VLJSClassInfo::Construction& construction = bindingClass.construction();
    // A singleton class refuses a second construction once the context holds its mark.
    if (!construction.allocate ||
        (construction.singleton && bindingContext->hasSingletonMark(bindingClass))) {
        VLJSThrowException(ctx, exception, "TypeError: Illegal constructor");
        return emptyObject(ctx);
    }
    if (bindingContext->isTerminated()) {
        VLJSThrowException(ctx, exception, "The widget was stopped");
        return emptyObject(ctx);
    }
    // validate reports into a local value, so only a refusal that validate itself sets stops
    // construction; the refusal is then copied to the caller's exception.
    JSValueRef refusal = nullptr;
    construction.validate(ctx, bindingContext, argc, argv, &refusal);
    if (refusal) {
        *exception = refusal;
        return emptyObject(ctx);
    }
    std::shared_ptr<VLJSBindingBase> instance = construction.allocate();
    // Reporting a failed initWithContext is left to that call. The singleton mark is set only
    // after success, so a failed attempt can be made again.
    if (!instance->initWithContext(ctx, bindingContext, argc, argv, exception))
        return emptyObject(ctx);
    if (construction.singleton)
        bindingContext->setSingletonMark(bindingClass);
    return VLJSBindingBase::createJSObjectWithContext(ctx, bindingContext, instance);
}

// The prototype that objects of the class get in ctx's global context, with its functions, made without
// an instance: the object made here has no private data, so its finalizer has nothing to release.
JSValueRef classPrototype(JSContextRef ctx, const std::shared_ptr<VLJSBindingContext>& bindingContext,
                          const VLJSClassInfo& info) {
    // makePlainObject yields null for a class without plain objects. An object without private
    // data is then made only to reach the class's prototype and give it its functions.
    JSObjectRef object = VLJSBindingBase::makePlainObject(ctx, bindingContext, info);
    if (!object) {
        object = JSObjectMake(ctx, info.jsClass(), nullptr);
        info.definePrototypeFunctions(ctx, object);
    }
    return JSObjectGetPrototype(ctx, object);
}

// `prototype` reads the prototype of the class's objects, which a prelude can then take without making
// an object; every other name is the constructor's own.
JSValueRef constructorGetProperty(JSContextRef ctx, JSObjectRef constructor, JSStringRef propertyName,
                                  JSValueRef*) {
    if (!JSStringIsEqualToUTF8CString(propertyName, "prototype"))
        return nullptr;
    auto* context = static_cast<VLJSConstructorContext*>(JSObjectGetPrivate(constructor));
    std::shared_ptr<VLJSBindingContext> bindingContext = context ? context->bindingContext.lock() : nullptr;
    // Outside the binding context's own global context, or after termination, returning nullptr
    // leaves "prototype" to the engine's ordinary lookup.
    if (!bindingContext || bindingContext->isTerminated() ||
        JSContextGetGlobalContext(ctx) != bindingContext->globalCtx())
        return nullptr;
    return classPrototype(ctx, bindingContext, *context->bindingClass);
}

bool constructorHasInstance(JSContextRef ctx, JSObjectRef constructor, JSValueRef value, JSValueRef*) {
    auto* context = static_cast<VLJSConstructorContext*>(JSObjectGetPrivate(constructor));
    VLJSBindingBase* instance = VLJSBindingGetObject(ctx, value);
    // A value that is not a binding object, or a constructor without private data, answers false.
    // Otherwise an instance of a derived class matches its ancestors' constructors.
    return context && instance && instance->classInfo().isKindOf(*context->bindingClass);
}

void constructorFinalize(JSObjectRef constructor) {
    delete static_cast<VLJSConstructorContext*>(JSObjectGetPrivate(constructor));
}

JSClassRef constructorClass() {
    // Created once per process on first use and never released.
    static const JSClassRef jsClass = [] {
        JSClassDefinition definition = kJSClassDefinitionEmpty;
        definition.className = "BindingConstructor";
        definition.attributes = kJSClassAttributeNoAutomaticPrototype;
        definition.callAsConstructor = constructorCallAsConstructor;
        definition.getProperty = constructorGetProperty;
        definition.hasInstance = constructorHasInstance;
        definition.finalize = constructorFinalize;
        return JSClassCreate(&definition);
    }();
    return jsClass;
}

// Every name read on a scope object ends here: a binding class gives a new constructor object, any
// other name undefined, so the scope exposes nothing inherited.
JSValueRef scopeGetProperty(JSContextRef ctx, JSObjectRef scope, JSStringRef propertyName, JSValueRef*) {
    auto* weakContext = static_cast<VLJSScopeContext*>(JSObjectGetPrivate(scope));
    std::shared_ptr<VLJSBindingContext> bindingContext = weakContext ? weakContext->lock() : nullptr;
    if (!bindingContext)
        return JSValueMakeUndefined(ctx);
    // Each read builds a new constructor object, so two reads of one name give distinct objects
    // that share the same class info.
    const VLJSClassInfo* bindingClass = bindingContext->bindingClassForName(VLJSString::toUTF8(propertyName));
    if (!bindingClass)
        return JSValueMakeUndefined(ctx);
    return JSObjectMake(ctx, constructorClass(), new VLJSConstructorContext{bindingContext, bindingClass});
}

void scopeFinalize(JSObjectRef scope) {
    delete static_cast<VLJSScopeContext*>(JSObjectGetPrivate(scope));
}

JSClassRef scopeClass() {
    static const JSClassRef jsClass = [] {
        JSClassDefinition definition = kJSClassDefinitionEmpty;
        definition.className = "BindingScope";
        definition.attributes = kJSClassAttributeNoAutomaticPrototype;
        definition.getProperty = scopeGetProperty;
        definition.finalize = scopeFinalize;
        return JSClassCreate(&definition);
    }();
    return jsClass;
}

} // namespace

// Double-checked lookup: a hit returns under the lock. A miss builds without the lock, since build
// may load other classes, then keeps whichever result reached the map first and discards the
// other.
const VLJSClassInfo&
VLJSClassLoader::loadNativeClass(std::type_index type,
                                 const std::function<std::unique_ptr<VLJSClassInfo>()>& build) {
    {
        std::lock_guard lock(cacheLock);
        auto found = classCache().find(type);
        if (found != classCache().end())
            return *found->second;
    }
    std::unique_ptr<VLJSClassInfo> built = build();
    std::lock_guard lock(cacheLock);
    std::unique_ptr<VLJSClassInfo>& info = classCache()[type];
    if (!info)
        info = std::move(built);
    return *info;
}

void VLJSClassLoader::finishClass(VLJSClassInfo& info) {
    info.finish(VLJSBindingObjectClass(), VLJSBindingBaseFinalizeCallback);
}

std::string VLJSClassLoader::defaultBindingClassName(std::string_view className) {
    constexpr std::string_view prefix = "VL", suffix = "JSBinding";
    // The name must be longer than prefix and suffix together. "VLXJSBinding" gives "X", while
    // "VLJSBinding" (11 characters, exactly 2 plus 9) stays whole.
    if (className.size() > prefix.size() + suffix.size() && className.starts_with(prefix) &&
        className.ends_with(suffix))
        return std::string(className.substr(prefix.size(), className.size() - prefix.size() - suffix.size()));
    return std::string(className);
}

std::string VLJSClassLoader::defaultBindingClassName(const std::type_info& type) {
    return defaultBindingClassName(VLTypeName(type));
}

void VLJSClassLoader::loadBindingContext(const std::shared_ptr<VLJSBindingContext>& bindingContext) {
    JSGlobalContextRef ctx = bindingContext->globalCtx();
    JSObjectRef global = JSContextGetGlobalObject(ctx);
    VLJSString name(bindingContext->scopeName());
    JSValueRef existing = JSObjectGetProperty(ctx, global, name.get(), nullptr);
    // Only an existing object of the scope class is reused; otherwise a new scope object is made
    // and set under the name.
    if (existing && JSValueIsObjectOfClass(ctx, existing, scopeClass())) {
        // The global is read-only: a scope bound again keeps its object, which now reaches the new context.
        *static_cast<VLJSScopeContext*>(JSObjectGetPrivate(const_cast<JSObjectRef>(existing))) =
            bindingContext;
        return;
    }
    // scopeFinalize frees this weak pointer when the engine finalizes the scope.
    JSObjectRef scope = JSObjectMake(ctx, scopeClass(), new VLJSScopeContext(bindingContext));
    JSObjectSetProperty(ctx, global, name.get(), scope,
                        kJSPropertyAttributeReadOnly | kJSPropertyAttributeDontDelete, nullptr);
}

JSValueRef VLJSNotImplementedFunctionCallback(JSContextRef ctx, JSObjectRef function, JSObjectRef thisObject,
                                              size_t, const JSValueRef[], JSValueRef*) {
    // A call whose this is not a binding object returns undefined without warning.
    if (!VLJSBindingGetObject(ctx, thisObject))
        return JSValueMakeUndefined(ctx);
    // The warning uses the function object's own name property; when no name can be read, the call
    // returns undefined without warning.
    std::optional<std::string> name = VLJSValueToNSString(ctx, VLGetJSObjectProperty(ctx, function, "name"));
    if (name)
        VLJSConsoleWarn(ctx)(VLStringWithFormat("function `%@` is not implemented !", *name));
    return JSValueMakeUndefined(ctx);
}
