/*
 * Carries the script methods of ANGLE_instanced_arrays. Each method locks the weakly held
 * rendering context and forwards its arguments to the context's method of the same name. Once the
 * context is gone, each method does nothing.
 */
#include "Modules/WebGL/Extensions/VLWebGLExtensionJSBindingANGLE_instanced_arrays.h"

#include "Core/Engine/JS/VLJSImmediateValues.h"
#include "Modules/WebGL/Context/VLCanvasWebGLRenderingContext.h"

void VLWebGLExtensionJSBindingANGLE_instanced_arrays::describe(
    VLJSClassBuilder<VLWebGLExtensionJSBindingANGLE_instanced_arrays>& b) {
    using T = VLWebGLExtensionJSBindingANGLE_instanced_arrays;
    // Set on the class, so every object of the extension carries it.
    b.constant("VERTEX_ATTRIB_ARRAY_DIVISOR_ANGLE", 0x88FE);
    // The string template argument is the script name, and the member pointer is the method the
    // builder calls for it.
    b.method<"drawArraysInstancedANGLE", &T::drawArraysInstancedANGLE>();
    b.method<"drawElementsInstancedANGLE", &T::drawElementsInstancedANGLE>();
    b.method<"vertexAttribDivisorANGLE", &T::vertexAttribDivisorANGLE>();
}

JSValueRef VLWebGLExtensionJSBindingANGLE_instanced_arrays::drawArraysInstancedANGLE(JSContextRef ctx,
                                                                                     GLenum mode, GLint first,
                                                                                     GLsizei count,
                                                                                     GLsizei primcount) {
    // renderingContext() is null once the context has been destroyed. The draw is then skipped,
    // but undefined is still returned.
    if (std::shared_ptr<VLCanvasWebGLRenderingContext> context = renderingContext())
        context->drawArraysInstancedANGLE(mode, first, count, primcount);
    // Undefined made here: the binding's own making of it takes the engine's lock again.
    return VLJSImmediateValues::undefined(ctx);
}

// The script context goes unused, because nothing is made for the result.
JSValueRef VLWebGLExtensionJSBindingANGLE_instanced_arrays::drawElementsInstancedANGLE(
    JSContextRef, GLenum mode, GLsizei count, GLenum type, GLintptr offset, GLsizei primcount) {
    if (std::shared_ptr<VLCanvasWebGLRenderingContext> context = renderingContext())
        context->drawElementsInstancedANGLE(mode, count, type, offset, primcount);
    // Returns nullptr and leaves it to the binding to make the script's result.
    return nullptr;
}

JSValueRef VLWebGLExtensionJSBindingANGLE_instanced_arrays::vertexAttribDivisorANGLE(JSContextRef,
                                                                                     GLuint index,
                                                                                     GLuint divisor) {
    // Without a context, setting the divisor is silently dropped.
    if (std::shared_ptr<VLCanvasWebGLRenderingContext> context = renderingContext())
        context->vertexAttribDivisorANGLE(index, divisor);
    return nullptr;
}
