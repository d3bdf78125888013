/*
 * Carries the script methods of OES_vertex_array_object, each forwarded to the rendering context
 * it holds weakly. create and is answer whatever the context gives. delete and bind answer
 * nothing. When the context is gone, every method returns nullptr without touching GL.
 */
#include "Modules/WebGL/Extensions/VLWebGLExtensionJSBindingOES_vertex_array_object.h"

#include "Modules/WebGL/Context/VLCanvasWebGLRenderingContext.h"

void VLWebGLExtensionJSBindingOES_vertex_array_object::describe(
    VLJSClassBuilder<VLWebGLExtensionJSBindingOES_vertex_array_object>& b) {
    using T = VLWebGLExtensionJSBindingOES_vertex_array_object;
    // Set on the class, so every object carries it, whether or not a context remains.
    b.constant("VERTEX_ARRAY_BINDING_OES", 0x85B5);
    b.method<"createVertexArrayOES", &T::createVertexArrayOES>();
    b.method<"deleteVertexArrayOES", &T::deleteVertexArrayOES>();
    b.method<"isVertexArrayOES", &T::isVertexArrayOES>();
    b.method<"bindVertexArrayOES", &T::bindVertexArrayOES>();
}

JSValueRef VLWebGLExtensionJSBindingOES_vertex_array_object::createVertexArrayOES(JSContextRef ctx) {
    std::shared_ptr<VLCanvasWebGLRenderingContext> context = renderingContext();
    // The vertex array object comes from the context, or nullptr when the context is gone.
    return context ? context->createVertexArrayOES(ctx) : nullptr;
}

JSValueRef VLWebGLExtensionJSBindingOES_vertex_array_object::deleteVertexArrayOES(JSContextRef ctx,
                                                                                  JSValueRef arrayObject) {
    // The script value goes to the context as it is, and the context works out which object it
    // names.
    if (std::shared_ptr<VLCanvasWebGLRenderingContext> context = renderingContext())
        context->deleteVertexArrayOES(ctx, arrayObject);
    return nullptr;
}

JSValueRef VLWebGLExtensionJSBindingOES_vertex_array_object::isVertexArrayOES(JSContextRef ctx,
                                                                              JSValueRef arrayObject) {
    std::shared_ptr<VLCanvasWebGLRenderingContext> context = renderingContext();
    // The context's answer is passed straight back, or nullptr when there is no context.
    return context ? context->isVertexArrayOES(ctx, arrayObject) : nullptr;
}

JSValueRef VLWebGLExtensionJSBindingOES_vertex_array_object::bindVertexArrayOES(JSContextRef ctx,
                                                                                JSValueRef arrayObject) {
    // Binding is dropped without a context, and the script gets no result either way.
    if (std::shared_ptr<VLCanvasWebGLRenderingContext> context = renderingContext())
        context->bindVertexArrayOES(ctx, arrayObject);
    return nullptr;
}
