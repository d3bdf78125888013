// Vertex attributes of a WebGL context, and the checks that keep draws from reading client memory or
// past their buffers.

#include "Modules/WebGL/Context/VLCanvasWebGLRenderingContext.h"

#include "Modules/WebGL/Context/VLWebGLArrayArguments.h"
#include "Modules/WebGL/Context/VLWebGLJSValues.h"

#include <array>

// Sets constant vertex attribute values and attribute array pointers on the GL context, and reads
// them back for script. The four vector setters all go through vertexAttribVector, which converts
// the script value to a GLfloat array of the needed length and only then makes the context current
// and calls the given GL entry point. Calls that change array state (pointer, enable, disable,
// divisor) then notify vertexStateDidChange or _drawLimits, so later draw checks see the new
// layout. refusesClientPointer queries live GL state, so it runs only after makeCurrent.
void VLCanvasWebGLRenderingContext::vertexAttribVector(JSContextRef ctx, GLuint indx, JSValueRef valueRef,
                                                       size_t components,
                                                       void (*set)(GLuint, const GLfloat*)) {
    const VLGLArrayArgument<GLfloat> values = VLJSValueToGLfloatArray(ctx, valueRef, components);
    if (!values)
        return;
    makeCurrent();
    set(indx, values.values);
}

void VLCanvasWebGLRenderingContext::vertexAttrib1fv(JSContextRef ctx, GLuint indx, JSValueRef valueRef) {
    // The component count matches the GL entry point, so the converter yields exactly as many
    // floats as glVertexAttrib1fv reads: 1 here, and 2, 3 and 4 below.
    vertexAttribVector(ctx, indx, valueRef, 1, glVertexAttrib1fv);
}

void VLCanvasWebGLRenderingContext::vertexAttrib2fv(JSContextRef ctx, GLuint indx, JSValueRef valueRef) {
    vertexAttribVector(ctx, indx, valueRef, 2, glVertexAttrib2fv);
}

void VLCanvasWebGLRenderingContext::vertexAttrib3fv(JSContextRef ctx, GLuint indx, JSValueRef valueRef) {
    vertexAttribVector(ctx, indx, valueRef, 3, glVertexAttrib3fv);
}

void VLCanvasWebGLRenderingContext::vertexAttrib4fv(JSContextRef ctx, GLuint indx, JSValueRef valueRef) {
    vertexAttribVector(ctx, indx, valueRef, 4, glVertexAttrib4fv);
}

void VLCanvasWebGLRenderingContext::vertexAttribPointer(GLuint indx, GLint size, GLenum type,
                                                        GLboolean normalized, GLsizei stride,
                                                        GLintptr offset) {
    makeCurrent();
    // When the call is refused, GL is not called and vertex state is not reported as changed.
    if (refusesClientPointer(offset))
        return;
    // GL reads this pointer value as a byte offset into the bound array buffer, not as an address.
    glVertexAttribPointer(indx, size, type, normalized, stride, reinterpret_cast<const void*>(offset));
    vertexStateDidChange();
}

bool VLCanvasWebGLRenderingContext::refusesClientPointer(GLintptr offset) {
    // Without an array buffer GL would take the offset for an address in client memory.
    GLint arrayBuffer = 0;
    // The live GL binding is queried rather than any tracked copy, so it reflects the bound vertex
    // array.
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer);
    // Offset 0 passes even with no array buffer. For example, offset 16 with binding 0 records
    // GL_INVALID_OPERATION and returns true.
    if (arrayBuffer != 0 || offset == 0)
        return false;
    recordError(GL_INVALID_OPERATION);
    return true;
}

void VLCanvasWebGLRenderingContext::vertexAttribDivisorANGLE(GLuint index, GLuint divisor) {
    makeCurrent();
    glVertexAttribDivisor(index, divisor);
    // Only the draw limits are told here, since the divisor sets how far instanced draws read into
    // each attribute's buffer.
    _drawLimits.attributesDidChange();
}

void VLCanvasWebGLRenderingContext::enableVertexAttribArray(GLuint index) {
    makeCurrent();
    glEnableVertexAttribArray(index);
    vertexStateDidChange();
}

void VLCanvasWebGLRenderingContext::disableVertexAttribArray(GLuint index) {
    makeCurrent();
    glDisableVertexAttribArray(index);
    vertexStateDidChange();
}

JSValueRef VLCanvasWebGLRenderingContext::getVertexAttrib(JSContextRef ctx, GLuint index, GLenum pname) {
    makeCurrent();
    if (pname == GL_CURRENT_VERTEX_ATTRIB) {
        // Zero-initialised, so any slot GL leaves unwritten reads back as 0 in the Float32Array.
        std::array<GLfloat, 4> values{};
        glGetVertexAttribfv(index, pname, values.data());
        return VLWebGLMakeTypedArray(ctx, kJSTypedArrayTypeFloat32Array, values.data(), values.size());
    }
    // Every other pname is read as a single integer through the scratch helper.
    const GLint value = _scratch.integer([&](GLint* values) { glGetVertexAttribiv(index, pname, values); });
    // The binding query yields a buffer name, which is mapped back to the script wrapper
    // registered under it in _buffers.
    if (pname == GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING)
        return _buffers.jsObject(GLuint(value));
    return JSValueMakeNumber(ctx, value);
}

JSValueRef VLCanvasWebGLRenderingContext::getVertexAttribOffset(JSContextRef ctx, GLuint index,
                                                                GLenum pname) {
    makeCurrent();
    void* pointer = nullptr;
    glGetVertexAttribPointerv(index, pname, &pointer);
    // The stored pointer is the byte offset given to vertexAttribPointer. For example, offset 16
    // reads back as the number 16.
    return JSValueMakeNumber(ctx, double(reinterpret_cast<uintptr_t>(pointer)));
}

// Records the error and returns false, so a bool check can report a refusal in one statement.
bool VLCanvasWebGLRenderingContext::refuseDraw(GLenum error) {
    recordError(error);
    return false;
}
