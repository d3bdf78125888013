/*
 * Ties a GL fence handle to a script object. The base keeps the context with index 0, invalidate
 * asks a living context to delete the fence and clears the handle, and lookups by script value
 * answer that handle.
 */
#include "Modules/WebGL/Objects/VLWebGLSyncJSBinding.h"

#include "Core/Engine/Binding/VLJSBindingFunctions.h"
#include "Modules/WebGL/Context/VLCanvasWebGLRenderingContext.h"

void VLWebGLSyncJSBinding::initWithRenderingContext(
    const std::shared_ptr<VLCanvasWebGLRenderingContext>& renderingContext, GLsync sync) {
    VLWebGLObjectJSBindingBase::initWithRenderingContext(renderingContext, 0);
    _sync = sync;
}

void VLWebGLSyncJSBinding::invalidate() {
    if (_sync) {
        if (std::shared_ptr<VLCanvasWebGLRenderingContext> renderingContext = this->renderingContext())
            renderingContext->deleteSync(_sync);
        // The handle is cleared even when the context is gone, so a second invalidate deletes
        // nothing.
        _sync = nullptr;
    }
    VLWebGLObjectJSBindingBase::invalidate();
}

GLsync VLGetWebGLSyncFromJSValue(JSContextRef ctx, JSValueRef value) {
    VLWebGLSyncJSBinding* binding = VLJSBindingGetObjectOfClass<VLWebGLSyncJSBinding>(ctx, value);
    return binding ? binding->sync() : nullptr;
}
