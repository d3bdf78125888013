// Drawing and the fixed-function state of a WebGL context: one GL call each.

#include "Modules/WebGL/Context/VLCanvasWebGLRenderingContext.h"

// Issues draws and single-call state changes for a WebGL context. Each draw first checks its range
// with _drawLimits against the current program and hands the result to acceptsDraw. Only if
// accepted does it mark the canvas for presenting and queue the call in _deferredCalls instead of
// calling GL at once. Non-instanced draws are checked with an instance count of 1 and queue
// std::nullopt. clear and isEnabled call GL directly, and the macro defines each method listed in
// VL_WEBGL_PASS_THROUGH_CALLS as makeCurrent followed by one GL call.
void VLCanvasWebGLRenderingContext::drawArrays(GLenum mode, GLint first, GLsizei count) {
    makeCurrentKeepingCalls();
    if (!acceptsDraw(_drawLimits.arraysError(_programLinks.currentProgram(), mode, first, count, 1)))
        return;
    setNeedsPresenting(true);
    // Room is made before the call is queued; a refused draw neither queues a call nor asks for
    // presenting.
    makeRoomForDeferredCall();
    _deferredCalls.drawArrays(mode, first, count, std::nullopt);
}

void VLCanvasWebGLRenderingContext::drawElements(GLenum mode, GLsizei count, GLenum type, GLintptr offset) {
    makeCurrentKeepingCalls();
    if (!acceptsDraw(_drawLimits.elementsError(_programLinks.currentProgram(), mode, count, type, offset, 1)))
        return;
    setNeedsPresenting(true);
    makeRoomForDeferredCall();
    _deferredCalls.drawElements(mode, count, type, offset, std::nullopt);
}

void VLCanvasWebGLRenderingContext::drawArraysInstancedANGLE(GLenum mode, GLint first, GLsizei count,
                                                             GLsizei instanceCount) {
    makeCurrentKeepingCalls();
    if (!acceptsDraw(
            _drawLimits.arraysError(_programLinks.currentProgram(), mode, first, count, instanceCount)))
        return;
    setNeedsPresenting(true);
    makeRoomForDeferredCall();
    // The instance count is checked exactly as queued, so the limits cover every instance read.
    _deferredCalls.drawArrays(mode, first, count, instanceCount);
}

void VLCanvasWebGLRenderingContext::drawElementsInstancedANGLE(GLenum mode, GLsizei count, GLenum type,
                                                               GLintptr indices, GLsizei instanceCount) {
    makeCurrentKeepingCalls();
    if (!acceptsDraw(_drawLimits.elementsError(_programLinks.currentProgram(), mode, count, type, indices,
                                               instanceCount)))
        return;
    setNeedsPresenting(true);
    makeRoomForDeferredCall();
    _deferredCalls.drawElements(mode, count, type, indices, instanceCount);
}

void VLCanvasWebGLRenderingContext::clear(GLbitfield mask) {
    makeCurrent();
    // Clear is not deferred, and it asks for presenting even though it draws no geometry.
    setNeedsPresenting(true);
    glClear(mask);
}

JSValueRef VLCanvasWebGLRenderingContext::isEnabled(JSContextRef ctx, GLenum cap) {
    makeCurrent();
    // Any result other than GL_FALSE reads as true.
    return JSValueMakeBoolean(ctx, glIsEnabled(cap) != GL_FALSE);
}

// Each list entry supplies the method name, the GL function, the parameter list with its
// parentheses, and the argument list.
#define VL_WEBGL_DEFINE_PASS_THROUGH(method, function, parameters, arguments)                                \
    void VLCanvasWebGLRenderingContext::method parameters {                                                  \
        makeCurrent();                                                                                       \
        function arguments;                                                                                  \
    }
VL_WEBGL_PASS_THROUGH_CALLS(VL_WEBGL_DEFINE_PASS_THROUGH)
#undef VL_WEBGL_DEFINE_PASS_THROUGH
