/*
 * Builds plain objects that behave like objects of a binding class: per class, one shared ordinary
 * prototype carrying the class's functions and name tag, plus one accessor descriptor per
 * property. The constructor captures Object.defineProperty and Symbol.toStringTag; if either is
 * missing, _defineProperty stays null and makeObject returns nullptr for every class. objectsOf
 * fills the per-class cache on first use, and makeObject sets that prototype on a fresh object and
 * defines each property through the captured defineProperty. Every value made here goes through
 * protect(), and contextWillUnbind unprotects them all and empties the cache, after which
 * makeObject returns nullptr.
 */
#include "Core/Engine/Binding/VLJSPlainPrototypes.h"

#include "Core/Engine/Binding/VLJSClassInfo.h"
#include "Core/Engine/JS/VLJSString.h"

#include <array>

namespace {

JSObjectRef plainObjectProperty(JSContextRef ctx, JSObjectRef object, const char* name) {
    JSValueRef value = JSObjectGetProperty(ctx, object, VLJSString(name).get(), nullptr);
    // An object only when the property holds one; nullptr when it is missing, is a primitive, or
    // its getter threw, since the exception is not kept.
    return value && JSValueIsObject(ctx, value) ? JSValueToObject(ctx, value, nullptr) : nullptr;
}

// The class's properties in the order the engine lists them on an object of the class.
std::vector<VLJSClassInfo::AccessorDefinition> plainAccessorOrder(JSContextRef ctx,
                                                                  const VLJSClassInfo& info) {
    std::vector<VLJSClassInfo::AccessorDefinition> ordered;
    // A throwaway object of the class's own JavaScript class is listed, so the order matches what
    // a script sees on a class object; an accessor whose name the engine does not list is left
    // out.
    JSPropertyNameArrayRef names = JSObjectCopyPropertyNames(ctx, JSObjectMake(ctx, info.jsClass(), nullptr));
    for (size_t index = 0; index < JSPropertyNameArrayGetCount(names); ++index) {
        JSStringRef name = JSPropertyNameArrayGetNameAtIndex(names, index);
        for (const VLJSClassInfo::AccessorDefinition& accessor : info.accessorDefinitions()) {
            if (JSStringIsEqual(name, accessor.name))
                ordered.push_back(accessor);
        }
    }
    JSPropertyNameArrayRelease(names);
    return ordered;
}

} // namespace

VLJSPlainPrototypes::VLJSPlainPrototypes(JSGlobalContextRef ctx) {
    JSObjectRef global = JSContextGetGlobalObject(ctx);
    JSObjectRef object = plainObjectProperty(ctx, global, "Object");
    JSObjectRef symbol = plainObjectProperty(ctx, global, "Symbol");
    // Without either global, _defineProperty stays null and makeObject returns nullptr.
    if (!object || !symbol)
        return;
    _defineProperty = plainObjectProperty(ctx, object, "defineProperty");
    _toStringTag = JSObjectGetProperty(ctx, symbol, VLJSString("toStringTag").get(), nullptr);
    // Clearing _defineProperty alone is enough to disable the whole object, since makeObject
    // checks only it.
    if (!_defineProperty || !_toStringTag || !JSValueIsSymbol(ctx, _toStringTag)) {
        _defineProperty = nullptr;
        return;
    }
    // Protected because only this object refers to them; contextWillUnbind releases them.
    protect(ctx, _defineProperty);
    protect(ctx, _toStringTag);
}

VLJSPlainPrototypes::~VLJSPlainPrototypes() = default;

void VLJSPlainPrototypes::contextWillUnbind(JSGlobalContextRef ctx) {
    // Unprotected while the context still exists; the cached prototypes, names and descriptors
    // were all protected, so all are released here.
    for (JSValueRef value : _protected)
        JSValueUnprotect(ctx, value);
    _protected.clear();
    _classes.clear();
    _defineProperty = nullptr;
}

void VLJSPlainPrototypes::protect(JSContextRef ctx, JSValueRef value) {
    JSValueProtect(ctx, value);
    _protected.push_back(value);
}

JSObjectRef VLJSPlainPrototypes::makeObject(JSContextRef ctx, const VLJSClassInfo& info) {
    if (!_defineProperty)
        return nullptr;
    const ClassObjects& objects = objectsOf(ctx, info);
    JSObjectRef object = JSObjectMake(ctx, nullptr, nullptr);
    // Every object of the class shares this one prototype, so its functions are found through the
    // prototype chain.
    JSObjectSetPrototype(ctx, object, objects.prototype);
    // Before the constants, so that listing the object's names gives them first, as for a class.
    for (size_t index = 0; index < objects.descriptors.size(); ++index) {
        // The call Object.defineProperty(object, name, descriptor); its result and any exception
        // are ignored.
        const std::array<JSValueRef, 3> arguments{object, objects.names[index], objects.descriptors[index]};
        JSObjectCallAsFunction(ctx, _defineProperty, nullptr, arguments.size(), arguments.data(), nullptr);
    }
    return object;
}

const VLJSPlainPrototypes::ClassObjects& VLJSPlainPrototypes::objectsOf(JSContextRef ctx,
                                                                        const VLJSClassInfo& info) {
    auto found = _classes.find(&info);
    if (found != _classes.end())
        return found->second;
    ClassObjects objects;
    // Made with no class, so it inherits from Object.prototype.
    objects.prototype = JSObjectMake(ctx, nullptr, nullptr);
    protect(ctx, objects.prototype);
    info.defineFunctions(ctx, objects.prototype);
    // Read-only and not enumerable, so the tag does not appear when the object's names are listed.
    JSObjectSetPropertyForKey(ctx, objects.prototype, _toStringTag,
                              JSValueMakeString(ctx, VLJSString(info.name()).get()),
                              kJSPropertyAttributeReadOnly | kJSPropertyAttributeDontEnum, nullptr);
    for (const VLJSClassInfo::AccessorDefinition& accessor : plainAccessorOrder(ctx, info)) {
        JSValueRef name = JSValueMakeString(ctx, accessor.name);
        // Names are protected here; descriptors are protected in makeDescriptor.
        protect(ctx, name);
        objects.names.push_back(name);
        objects.descriptors.push_back(makeDescriptor(ctx, accessor.get, accessor.set, accessor.name));
    }
    // References into an unordered_map survive later insertions and rehashing, so the returned
    // reference stays valid until contextWillUnbind clears the map.
    return _classes.emplace(&info, std::move(objects)).first->second;
}

JSObjectRef VLJSPlainPrototypes::makeDescriptor(JSContextRef ctx, JSObjectCallAsFunctionCallback get,
                                                JSObjectCallAsFunctionCallback set, JSStringRef name) {
    // Without a prototype, so that nothing a script put on Object.prototype joins the descriptor.
    JSObjectRef descriptor = JSObjectMake(ctx, nullptr, nullptr);
    protect(ctx, descriptor);
    // JSObjectMake with no class gives Object.prototype, so the prototype is set to null
    // explicitly.
    JSObjectSetPrototype(ctx, descriptor, JSValueMakeNull(ctx));
    JSObjectSetProperty(ctx, descriptor, VLJSString("get").get(),
                        JSObjectMakeFunctionWithCallback(ctx, name, get), kJSPropertyAttributeNone, nullptr);
    JSObjectSetProperty(ctx, descriptor, VLJSString("set").get(),
                        JSObjectMakeFunctionWithCallback(ctx, name, set), kJSPropertyAttributeNone, nullptr);
    // Absent configurable defaults to false in defineProperty, so scripts cannot redefine or
    // delete these properties on an object.
    JSObjectSetProperty(ctx, descriptor, VLJSString("enumerable").get(), JSValueMakeBoolean(ctx, true),
                        kJSPropertyAttributeNone, nullptr);
    return descriptor;
}
