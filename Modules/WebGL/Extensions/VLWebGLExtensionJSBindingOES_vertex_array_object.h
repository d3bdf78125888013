/*
 * Declares the script object of OES_vertex_array_object. describe registers one constant and four
 * methods, and each method takes the script's vertex array value and forwards it to the context.
 */
#pragma once

#include "Modules/WebGL/Extensions/VLWebGLExtensionsJSBindingBase.h"

#include <string>

// "OES_vertex_array_object": vertex array objects in WebGL 1, on the context's own.
class VLWebGLExtensionJSBindingOES_vertex_array_object final
    : public VLJSBinding<VLWebGLExtensionJSBindingOES_vertex_array_object, VLWebGLExtensionsJSBindingBase> {
public:
    static std::string bindingClassName() { return "OES_vertex_array_object"; }
    static void describe(VLJSClassBuilder<VLWebGLExtensionJSBindingOES_vertex_array_object>& b);

    // Returns the context's new object, or nullptr once the context is gone.
    JSValueRef createVertexArrayOES(JSContextRef ctx);
    JSValueRef deleteVertexArrayOES(JSContextRef ctx, JSValueRef arrayObject);
    JSValueRef isVertexArrayOES(JSContextRef ctx, JSValueRef arrayObject);
    JSValueRef bindVertexArrayOES(JSContextRef ctx, JSValueRef arrayObject);
};
