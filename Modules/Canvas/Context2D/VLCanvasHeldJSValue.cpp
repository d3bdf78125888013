/*
 * Keeps a script value from the collector while native owners share it. The value is protected
 * when made and unprotected when the last owner lets go, in a binding context held weakly so the
 * holder does not keep that context alive.
 */
#include "Modules/Canvas/Context2D/VLCanvasHeldJSValue.h"

#include "Core/Engine/Binding/VLJSBindingContext.h"
#include "Core/Engine/JS/VLJSValueBridge.h"

std::shared_ptr<VLCanvasHeldJSValue>
VLCanvasHeldJSValue::create(const std::shared_ptr<VLJSBindingContext>& bindingContext, JSValueRef value) {
    // So no value is protected without a context to unprotect it in.
    if (!bindingContext || !bindingContext->globalCtx() || !value)
        return nullptr;
    return std::shared_ptr<VLCanvasHeldJSValue>(new VLCanvasHeldJSValue(bindingContext, value));
}

VLCanvasHeldJSValue::VLCanvasHeldJSValue(const std::shared_ptr<VLJSBindingContext>& bindingContext,
                                         JSValueRef value)
    : _bindingContext(bindingContext), _value(value) {
    VLJSValueProtect(bindingContext->globalCtx(), value);
}

VLCanvasHeldJSValue::~VLCanvasHeldJSValue() {
    // Once the context is unbound, the value went with it.
    if (std::shared_ptr<VLJSBindingContext> bindingContext = _bindingContext.lock())
        VLJSValueUnprotect(bindingContext->globalCtx(), _value);
}
