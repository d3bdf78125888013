/*
 * Stores script listeners and handler functions by event type and calls them when native code
 * triggers an event. Script calls arrive through addEventListener, removeEventListener, destroy
 * and the handler property getter and setter. Each type first goes through eventFromType, which by
 * default drops a leading "on", so "onclick" and "click" share one entry. A stored function is
 * protected when it is added, and unprotected when it is removed, or when the tables are cleared
 * while a binding context is bound. Dispatch runs the listeners from a copy and then the handler,
 * keeping the binding alive throughout.
 */
#include "Core/Engine/Binding/VLEventedJSBindingBase.h"

#include "Core/Engine/Binding/VLJSBindingContext.h"
#include "Core/Engine/Binding/VLJSBindingEvent.h"
#include "Core/Engine/Binding/VLJSFunctionInvoker.h"
#include "Core/Engine/JS/VLJSString.h"
#include "Core/Engine/JS/VLJSValueBridge.h"

#include <algorithm>

namespace {

// The type and the object of addEventListener(type, listener) and removeEventListener; nothing
// unless both are given and of those kinds.
bool readListenerArguments(JSContextRef ctx, size_t argc, const JSValueRef argv[], std::string& type,
                           JSObjectRef& listener) {
    // Checked before the type is converted; with fewer than two arguments or a non-object second
    // one, type and listener are left untouched.
    if (argc < 2 || !JSValueIsObject(ctx, argv[1]))
        return false;
    std::optional<std::string> text = VLJSValueToNSString(ctx, argv[0]);
    // A type that does not convert to a string makes the whole call do nothing.
    if (!text)
        return false;
    type = std::move(*text);
    // A failed conversion yields nullptr here, and so a false result, rather than an exception.
    listener = JSValueToObject(ctx, argv[1], nullptr);
    return listener != nullptr;
}

// The binding behind the object when its class has the handler property.
VLEventedJSBindingBase* eventedInstance(JSContextRef ctx, JSObjectRef object,
                                        const std::string& propertyName) {
    // Objects that are not bindings, or whose class lacks this handler property, give nullptr, so
    // the static_cast only runs for classes that declared the property.
    VLJSBindingBase* instance = VLJSBindingGetObject(ctx, object);
    if (!instance || !instance->classInfo().hasEventProperty(propertyName))
        return nullptr;
    return static_cast<VLEventedJSBindingBase*>(instance);
}

} // namespace

JSValueRef VLEventedJSBindingBase::addEventListener(JSContextRef ctx, size_t argc, const JSValueRef argv[],
                                                    JSValueRef* exception) {
    std::string type;
    JSObjectRef listener = nullptr;
    // Unreadable arguments are ignored silently, and the script call gets nullptr back in every
    // case.
    if (readListenerArguments(ctx, argc, argv, type, listener))
        addListenerForType(type, ctx, listener, exception);
    return nullptr;
}

JSValueRef VLEventedJSBindingBase::removeEventListener(JSContextRef ctx, size_t argc, const JSValueRef argv[],
                                                       JSValueRef*) {
    std::string type;
    JSObjectRef listener = nullptr;
    if (readListenerArguments(ctx, argc, argv, type, listener))
        removeListenerForType(type, ctx, listener);
    return nullptr;
}

JSValueRef VLEventedJSBindingBase::destroy(JSContextRef, size_t, const JSValueRef[], JSValueRef*) {
    // Listeners go first, then handlers; both are unprotected only while a binding context is
    // bound.
    removeAllListeners();
    removeAllCallbacks();
    return nullptr;
}

void VLEventedJSBindingBase::describe(VLJSClassBuilder<VLEventedJSBindingBase>& b) {
    b.function<"addEventListener", &VLEventedJSBindingBase::addEventListener>();
    b.function<"removeEventListener", &VLEventedJSBindingBase::removeEventListener>();
    b.function<"destroy", &VLEventedJSBindingBase::destroy>();
}

std::string VLEventedJSBindingBase::eventFromType(std::string_view type) const {
    // "onclick" gives "click" and "click" stays "click"; "on" alone gives the empty type, which
    // adding and triggering refuse.
    return std::string(type.starts_with("on") ? type.substr(2) : type);
}

VLEventedJSBindingBase::Handlers& VLEventedJSBindingBase::handlers() {
    // Allocated lazily, so objects without handlers hold only a null pointer; read-only paths test
    // _handlers instead of calling this.
    if (!_handlers)
        _handlers = std::make_unique<Handlers>();
    return *_handlers;
}

JSGlobalContextRef VLEventedJSBindingBase::protectionContext() const {
    auto bindingContext = this->bindingContext();
    // Null once the binding context is gone, and callers then skip protecting or unprotecting.
    return bindingContext ? bindingContext->globalCtx() : nullptr;
}

void VLEventedJSBindingBase::addListenerForType(std::string_view type, JSContextRef ctx, JSValueRef listener,
                                                JSValueRef*) {
    std::string event = eventFromType(type);
    // An empty type, or a null or non-object listener, is dropped without raising an exception.
    if (event.empty() || !listener || !JSValueIsObject(ctx, listener))
        return;
    JSValueRef conversionException = nullptr;
    JSObjectRef function = JSValueToObject(ctx, listener, &conversionException);
    // The conversion failure is only reported through the binding; unlike setCallbackForType, it
    // does not fill the caller's exception slot.
    if (conversionException) {
        VLJSBindingHandleJSException(this, conversionException);
        return;
    }
    if (!JSObjectIsFunction(ctx, function))
        return;
    // Protected once per append, so the same function added twice is listed twice and takes two
    // removals.
    VLJSValueProtect(ctx, function);
    handlers().listeners[event].push_back(function);
}

void VLEventedJSBindingBase::removeListenerForType(std::string_view type, JSContextRef ctx,
                                                   JSObjectRef listener) {
    if (!_handlers)
        return;
    auto listed = _handlers->listeners.find(eventFromType(type));
    if (listed == _handlers->listeners.end())
        return;
    std::vector<JSObjectRef>& listeners = listed->second;
    // A function removes only its first strictly equal entry; for example, [f, g, f] becomes [g,
    // f].
    if (listener && JSObjectIsFunction(ctx, listener)) {
        auto found = std::find_if(listeners.begin(), listeners.end(), [&](JSObjectRef candidate) {
            return JSValueIsStrictEqual(ctx, candidate, listener);
        });
        if (found != listeners.end()) {
            VLJSValueUnprotect(ctx, *found);
            listeners.erase(found);
        }
        return;
    }
    // Any other value unprotects and clears every listener of the type, but the empty vector stays
    // in the map.
    for (JSObjectRef function : listeners)
        VLJSValueUnprotect(ctx, function);
    listeners.clear();
}

JSValueRef VLEventedJSBindingBase::callbackForType(std::string_view type, JSContextRef ctx) {
    if (!_handlers)
        return JSValueMakeUndefined(ctx);
    auto stored = _handlers->callbacks.find(eventFromType(type));
    // The stored function object itself is returned, or undefined when the type has no handler.
    return stored == _handlers->callbacks.end() ? JSValueMakeUndefined(ctx) : stored->second;
}

void VLEventedJSBindingBase::setCallbackForType(std::string_view type, JSContextRef ctx, JSValueRef callback,
                                                JSValueRef* exception) {
    std::string event = eventFromType(type);
    if (event.empty())
        return;
    // The old handler is removed first, so assigning a non-function such as null just clears it.
    removeCallbackForType(event, ctx);
    if (!callback || !JSValueIsObject(ctx, callback))
        return;
    JSValueRef conversionException = nullptr;
    JSObjectRef function = JSValueToObject(ctx, callback, &conversionException);
    if (conversionException) {
        VLJSBindingHandleJSException(this, conversionException);
        // Here the conversion exception is also handed back to the property setter's caller.
        if (exception)
            *exception = conversionException;
        return;
    }
    if (!JSObjectIsFunction(ctx, function))
        return;
    VLJSValueProtect(ctx, function);
    // The old entry was erased above, so this assignment never overwrites a protected function.
    handlers().callbacks[event] = function;
}

void VLEventedJSBindingBase::removeCallbackForType(std::string_view type, JSContextRef ctx) {
    if (!_handlers)
        return;
    auto stored = _handlers->callbacks.find(eventFromType(type));
    if (stored == _handlers->callbacks.end())
        return;
    VLJSValueUnprotect(ctx, stored->second);
    _handlers->callbacks.erase(stored);
}

bool VLEventedJSBindingBase::hasHandlersForType(std::string_view type) const {
    if (!_handlers)
        return false;
    std::string event = eventFromType(type);
    auto listed = _handlers->listeners.find(event);
    // An emptied listener vector left behind by removeListenerForType does not count.
    return (listed != _handlers->listeners.end() && !listed->second.empty()) ||
           _handlers->callbacks.contains(event);
}

void VLEventedJSBindingBase::triggerEvent(std::string_view type) {
    triggerEvent(type, 0, nullptr);
}

bool VLEventedJSBindingBase::isListed(const std::string& type, JSObjectRef listener) const {
    if (!_handlers)
        return false;
    auto listed = _handlers->listeners.find(type);
    // Compares pointer identity, not the strict equality used for removal; dispatch uses this to
    // skip listeners removed mid-event.
    return listed != _handlers->listeners.end() &&
           std::find(listed->second.begin(), listed->second.end(), listener) != listed->second.end();
}

void VLEventedJSBindingBase::call(JSObjectRef function, size_t argc, const JSValueRef argv[]) {
    JSValueRef exception = nullptr;
    // The binding's own script object is `this`; each exception is reported per call, so one
    // failing listener does not stop the rest.
    functionInvoker()->invokeFunction(function, jsObject(), argc, argv, &exception);
    if (exception)
        VLJSBindingHandleJSException(this, exception);
}

void VLEventedJSBindingBase::triggerEvent(std::string_view type, size_t argc, const JSValueRef argv[]) {
    if (!_handlers)
        return;
    // Nothing fires once the binding context is unbound, even if handlers are stored.
    JSGlobalContextRef ctx = protectionContext();
    std::string event = eventFromType(type);
    if (!ctx || event.empty())
        return;
    auto listed = _handlers->listeners.find(event);
    // A copy, so listeners added during dispatch are not called and removals cannot invalidate
    // this iteration.
    std::vector<JSObjectRef> snapshot =
        listed == _handlers->listeners.end() ? std::vector<JSObjectRef>() : listed->second;
    if (snapshot.empty() && !_handlers->callbacks.contains(event))
        return;
    // A listener may drop the last script reference to this binding, or remove later listeners.
    std::shared_ptr<VLJSBindingBase> keepAlive = shared_from_this();
    // Protected for the whole dispatch, because a removal unprotects a listener that may still be
    // in the snapshot.
    for (JSObjectRef listener : snapshot)
        VLJSValueProtect(ctx, listener);
    for (JSObjectRef listener : snapshot) {
        // Rechecked before each call: if the first of [a, b] removes b, then b is skipped.
        if (isListed(event, listener))
            call(listener, argc, argv);
    }
    for (JSObjectRef listener : snapshot)
        VLJSValueUnprotect(ctx, listener);
    // Looked up after the listeners ran, so a handler a listener replaced is the one called; it
    // stays protected in case it replaces itself while running.
    auto handler = _handlers->callbacks.find(event);
    if (handler != _handlers->callbacks.end()) {
        JSObjectRef function = handler->second;
        VLJSValueProtect(ctx, function);
        call(function, argc, argv);
        VLJSValueUnprotect(ctx, function);
    }
}

void VLEventedJSBindingBase::triggerEvent(
    std::string_view type, std::initializer_list<std::pair<const char*, JSValueRef>> properties) {
    std::string event = eventFromType(type);
    auto bindingContext = this->bindingContext();
    JSGlobalContextRef ctx = protectionContext();
    // Checked before the event object is built, so an event nobody listens to creates no object.
    if (!ctx || event.empty() || !hasHandlersForType(event))
        return;
    JSObjectRef object =
        VLJSBindingEvent::createJSObjectWithBindingContext(bindingContext, event, jsObject());
    for (const auto& [name, value] : properties)
        JSObjectSetProperty(ctx, object, VLJSString(name).get(), value, kJSPropertyAttributeReadOnly,
                            nullptr);
    JSValueRef argument = object;
    triggerEvent(event, 1, &argument);
}

void VLEventedJSBindingBase::removeAllListeners() {
    if (!_handlers)
        return;
    // Without a bound context, the functions are dropped from the table without being unprotected.
    if (JSGlobalContextRef ctx = protectionContext()) {
        for (const auto& [type, listeners] : _handlers->listeners) {
            for (JSObjectRef listener : listeners)
                VLJSValueUnprotect(ctx, listener);
        }
    }
    _handlers->listeners.clear();
}

void VLEventedJSBindingBase::removeAllCallbacks() {
    if (!_handlers)
        return;
    if (JSGlobalContextRef ctx = protectionContext()) {
        for (const auto& [type, callback] : _handlers->callbacks)
            VLJSValueUnprotect(ctx, callback);
    }
    _handlers->callbacks.clear();
}

void VLEventedJSBindingBase::willCollectGarbage() {
    // The superclass runs first, then both tables are emptied as destroy() does.
    Super::willCollectGarbage();
    removeAllListeners();
    removeAllCallbacks();
}

JSValueRef VLEventedJSBindingBase::handlerPropertyGetter(JSContextRef ctx, JSObjectRef object,
                                                         JSStringRef propertyName, JSValueRef*) {
    std::string name = VLJSString::toUTF8(propertyName);
    VLEventedJSBindingBase* instance = eventedInstance(ctx, object, name);
    // Objects without this handler property read as undefined rather than null.
    if (!instance)
        return JSValueMakeUndefined(ctx);
    JSValueRef handler = instance->callbackForType(name, ctx);
    return handler ? handler : JSValueMakeNull(ctx);
}

bool VLEventedJSBindingBase::handlerPropertySetter(JSContextRef ctx, JSObjectRef object,
                                                   JSStringRef propertyName, JSValueRef value,
                                                   JSValueRef* exception) {
    std::string name = VLJSString::toUTF8(propertyName);
    VLEventedJSBindingBase* instance = eventedInstance(ctx, object, name);
    // Returns false, storing nothing, when the object lacks the property or its binding context;
    // true even when the value only cleared the handler.
    if (!instance || !instance->hasBindingContext())
        return false;
    instance->setCallbackForType(name, ctx, value, exception);
    return true;
}
