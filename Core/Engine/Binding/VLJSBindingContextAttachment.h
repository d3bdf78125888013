#pragma once

#include <JavaScriptCore/JavaScript.h>

// What native code keeps for one binding context, made on first use (VLJSBindingContext::attachment),
// such as script objects that it makes once and reuses. Told once, before the context lets its global
// context go, so that it unprotects what it holds; it is destroyed right after. JavaScript thread only.
class VLJSBindingContextAttachment {
public:
    virtual ~VLJSBindingContextAttachment() = default;

    virtual void contextWillUnbind(JSGlobalContextRef ctx) = 0;
};
