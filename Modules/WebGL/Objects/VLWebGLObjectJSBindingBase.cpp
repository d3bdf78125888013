/*
 * Keeps a GL object wrapper's name and a weak link to the context that made it, and turns script
 * values into wrappers and names for the context's methods. Collection runs willCollectGarbage:
 * the context first drops the wrapper's table entry and then takes whatever the kind hands over.
 * Kinds extend invalidate and handOverToRenderingContext.
 */
#include "Modules/WebGL/Objects/VLWebGLObjectJSBindingBase.h"

#include "Core/Engine/Binding/VLJSBindingFunctions.h"
#include "Modules/WebGL/Context/VLCanvasWebGLRenderingContext.h"

void VLWebGLObjectJSBindingBase::initWithRenderingContext(
    const std::shared_ptr<VLCanvasWebGLRenderingContext>& renderingContext, GLuint index) {
    _renderingContext = renderingContext;
    // The serial is recorded now so that belongsTo can still answer after the context is gone.
    // With no context it is 0.
    _renderingContextSerial = renderingContext ? renderingContext->serial() : 0;
    _index = index;
}

bool VLWebGLObjectJSBindingBase::belongsTo(const VLCanvasWebGLRenderingContext& renderingContext) const {
    return _renderingContextSerial == renderingContext.serial();
}

void VLWebGLObjectJSBindingBase::invalidate() {
    _index = 0;
}

void VLWebGLObjectJSBindingBase::willCollectGarbage() {
    Super::willCollectGarbage();
    // If the context is already gone, there is nothing to tell it or hand over.
    if (std::shared_ptr<VLCanvasWebGLRenderingContext> renderingContext = this->renderingContext()) {
        renderingContext->forgetJSObject(this, _index);
        handOverToRenderingContext(*renderingContext);
    }
}

void VLWebGLObjectJSBindingBase::handOverToRenderingContext(VLCanvasWebGLRenderingContext&) {}

bool VLWebGLIsObjectArgument(JSContextRef ctx, JSValueRef value) {
    return value && !JSValueIsNull(ctx, value) && !JSValueIsUndefined(ctx, value);
}

VLWebGLObjectJSBindingBase* VLGetWebGLObjectFromJSValue(JSContextRef ctx, JSValueRef value) {
    return VLJSBindingGetObjectOfClass<VLWebGLObjectJSBindingBase>(ctx, value);
}

GLuint VLGetWebGLObjectIndexFromJSValue(JSContextRef ctx, JSValueRef value) {
    // No value at all reads as 0, which keeps it apart from a value that is not a wrapper.
    if (!value)
        return 0;
    VLWebGLObjectJSBindingBase* object = VLGetWebGLObjectFromJSValue(ctx, value);
    return object ? object->index() : kVLWebGLInvalidObjectName;
}

GLuint VLWebGLObjectName(JSContextRef ctx, JSValueRef value) {
    if (!value || !JSValueIsObject(ctx, value))
        return 0;
    const GLuint name = VLGetWebGLObjectIndexFromJSValue(ctx, value);
    // Example: kVLWebGLInvalidObjectName (0xFFFFFFFF) reads as -1 as an int32_t, so an object that
    // is not a wrapper passes 0.
    return int32_t(name) < 0 ? 0 : name;
}
