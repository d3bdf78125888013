#pragma once

#include "Core/Engine/Binding/VLJSBindingContextAttachment.h"

#include <JavaScriptCore/JavaScript.h>

#include <unordered_map>
#include <vector>

class VLJSClassInfo;

// What a binding context needs to make plain objects of binding classes (VLJSPlainObjectRegistry): per
// class, an ordinary prototype object holding the class's functions and its name as the
// Symbol.toStringTag, inheriting from Object.prototype as the class's own prototype does, and the descriptors
// of its properties, accessors whose functions find the instance from `this`. Taken from the global object
// when the context is bound, before any script could replace them: Object.defineProperty and
// Symbol.toStringTag. JavaScript thread.
class VLJSPlainPrototypes final : public VLJSBindingContextAttachment {
public:
    explicit VLJSPlainPrototypes(JSGlobalContextRef ctx);
    ~VLJSPlainPrototypes() override;
    VLJSPlainPrototypes(const VLJSPlainPrototypes&) = delete;
    VLJSPlainPrototypes& operator=(const VLJSPlainPrototypes&) = delete;

    void contextWillUnbind(JSGlobalContextRef ctx) override;

    // A new plain object of the class: its prototype, then its properties; nullptr when the global
    // object lacked what it takes.
    JSObjectRef makeObject(JSContextRef ctx, const VLJSClassInfo& info);

private:
    struct ClassObjects {
        JSObjectRef prototype = nullptr;
        // One per property, in the class's order.
        std::vector<JSObjectRef> descriptors;
        std::vector<JSValueRef> names;
    };

    const ClassObjects& objectsOf(JSContextRef ctx, const VLJSClassInfo& info);
    JSObjectRef makeDescriptor(JSContextRef ctx, JSObjectCallAsFunctionCallback get,
                               JSObjectCallAsFunctionCallback set, JSStringRef name);
    void protect(JSContextRef ctx, JSValueRef value);

    JSObjectRef _defineProperty = nullptr;
    JSValueRef _toStringTag = nullptr;
    std::unordered_map<const VLJSClassInfo*, ClassObjects> _classes;
    // Everything protected here, unprotected when the context is unbound.
    std::vector<JSValueRef> _protected;
};
