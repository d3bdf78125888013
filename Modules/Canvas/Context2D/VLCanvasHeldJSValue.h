#pragma once

#include <JavaScriptCore/JavaScript.h>

#include <memory>

class VLJSBindingContext;

// The script object last assigned as a fill or stroke style, kept from the collector so that reading the
// style gives that very object back. The state levels that refer to it share it; the last one to let
// go unprotects it, in its binding context's global context while that is still bound.
//
// Made and freed on the runtime's JavaScript thread, where the drawing state that holds it lives.
class VLCanvasHeldJSValue {
public:
    // Nothing when the binding context is gone or unbound.
    static std::shared_ptr<VLCanvasHeldJSValue>
    create(const std::shared_ptr<VLJSBindingContext>& bindingContext, JSValueRef value);
    ~VLCanvasHeldJSValue();
    VLCanvasHeldJSValue(const VLCanvasHeldJSValue&) = delete;
    VLCanvasHeldJSValue& operator=(const VLCanvasHeldJSValue&) = delete;

    JSValueRef value() const { return _value; }

private:
    VLCanvasHeldJSValue(const std::shared_ptr<VLJSBindingContext>& bindingContext, JSValueRef value);

    std::weak_ptr<VLJSBindingContext> _bindingContext;
    JSValueRef _value;
};
