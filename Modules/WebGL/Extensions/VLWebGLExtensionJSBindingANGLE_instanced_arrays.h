/*
 * Declares the script object of ANGLE_instanced_arrays. describe registers on the class builder
 * the divisor constant and the three methods below. Each of those methods forwards to the
 * rendering context and answers the script's return value.
 */
#pragma once

#include "Modules/WebGL/Extensions/VLWebGLExtensionsJSBindingBase.h"
#include "Platform/Graphics/VLGLFunctions.h"

#include <string>

// "ANGLE_instanced_arrays": instanced draws and attribute divisors in WebGL 1, on OpenGL ES 3's own calls.
class VLWebGLExtensionJSBindingANGLE_instanced_arrays final
    : public VLJSBinding<VLWebGLExtensionJSBindingANGLE_instanced_arrays, VLWebGLExtensionsJSBindingBase> {
public:
    // The script class name of the objects, the same as the WebGL extension name.
    static std::string bindingClassName() { return "ANGLE_instanced_arrays"; }
    static void describe(VLJSClassBuilder<VLWebGLExtensionJSBindingANGLE_instanced_arrays>& b);

    JSValueRef drawArraysInstancedANGLE(JSContextRef ctx, GLenum mode, GLint first, GLsizei count,
                                        GLsizei primcount);
    // offset is a byte offset into the bound element array buffer, and type is the index type.
    JSValueRef drawElementsInstancedANGLE(JSContextRef ctx, GLenum mode, GLsizei count, GLenum type,
                                          GLintptr offset, GLsizei primcount);
    JSValueRef vertexAttribDivisorANGLE(JSContextRef ctx, GLuint index, GLuint divisor);
};
