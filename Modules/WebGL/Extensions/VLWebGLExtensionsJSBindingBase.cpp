/*
 * Ties an extension binding to its rendering context, held weakly so the binding never keeps the
 * context alive.
 */
#include "Modules/WebGL/Extensions/VLWebGLExtensionsJSBindingBase.h"

void VLWebGLExtensionsJSBindingBase::initWithContext(
    JSContextRef, const std::shared_ptr<VLCanvasWebGLRenderingContext>& renderingContext) {
    _renderingContext = renderingContext;
}
