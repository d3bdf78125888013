// Version 2 drawing: instanced and range draws, and the clears of one draw buffer.

#include "Modules/WebGL/Context/VLCanvasWebGLRenderingContext.h"

#include "Modules/WebGL/Context/VLWebGL2Arguments.h"

#include <type_traits>

namespace {

// Compared with buffer in clearBufferValues: clears of this buffer read four values, not one.
constexpr GLenum kWebGL2ClearColor = 0x1800;

} // namespace

// Forwards to the ANGLE instanced path, so it gets whatever checks and presenting that path does.
// drawElementsInstanced below does the same.
void VLCanvasWebGLRenderingContext::drawArraysInstanced(GLenum mode, GLint first, GLsizei count,
                                                        GLsizei instanceCount) {
    drawArraysInstancedANGLE(mode, first, count, instanceCount);
}

void VLCanvasWebGLRenderingContext::drawElementsInstanced(GLenum mode, GLsizei count, GLenum type,
                                                          GLintptr offset, GLsizei instanceCount) {
    drawElementsInstancedANGLE(mode, count, type, offset, instanceCount);
}

void VLCanvasWebGLRenderingContext::drawRangeElements(GLenum mode, GLuint start, GLuint end, GLsizei count,
                                                      GLenum type, GLintptr offset) {
    makeCurrent();
    // The draw is checked against the current program with an instance count of 1; start and end
    // are not checked here. If acceptsDraw refuses, nothing is drawn and presenting is not
    // requested.
    if (!acceptsDraw(_drawLimits.elementsError(_programLinks.currentProgram(), mode, count, type, offset, 1)))
        return;
    setNeedsPresenting(true);
    glDrawRangeElements(mode, start, end, count, type, reinterpret_cast<const void*>(offset));
}

void VLCanvasWebGLRenderingContext::clearBufferfi(GLenum buffer, GLint drawbuffer, GLfloat depth,
                                                  GLint stencil) {
    makeCurrent();
    // No values array is involved here, so there is nothing to check before the clear.
    setNeedsPresenting(true);
    glClearBufferfi(buffer, drawbuffer, depth, stencil);
}

// Value picks both the scalar kind used to read the JS values and the GL clear function that is
// called. For example, clearBufferiv on the colour buffer needs four ints, while clearBufferfv on
// a non-colour buffer needs one float.
template <typename Value>
void VLCanvasWebGLRenderingContext::clearBufferValues(JSContextRef ctx, GLenum buffer, GLint drawbuffer,
                                                      JSValueRef valuesRef, uint64_t srcOffset,
                                                      void (*clear)(GLenum, GLint, const Value*)) {
    constexpr auto kind = std::is_same_v<Value, GLfloat> ? VLWebGLScalarKind::Float
                          : std::is_same_v<Value, GLint> ? VLWebGLScalarKind::Int
                                                         : VLWebGLScalarKind::Uint;
    // Unsigned clears are of colour buffers only, which take four values.
    const uint64_t needed = buffer == kWebGL2ClearColor || kind == VLWebGLScalarKind::Uint ? 4 : 1;
    uint64_t count = 0;
    // storage is handed to VLWebGLGetScalarArray and stays alive in this scope until the clear
    // call has used values.
    std::vector<uint32_t> storage;
    const void* values = VLWebGLGetScalarArray(ctx, valuesRef, kind, srcOffset, 0, &count, &storage);
    // An unreadable array, or one with fewer than needed values after srcOffset, leaves the buffer
    // uncleared and gives no warning.
    if (!values || count < needed)
        return;
    makeCurrent();
    setNeedsPresenting(true);
    clear(buffer, drawbuffer, static_cast<const Value*>(values));
}

void VLCanvasWebGLRenderingContext::clearBufferfv(JSContextRef ctx, GLenum buffer, GLint drawbuffer,
                                                  JSValueRef valuesRef, uint64_t srcOffset) {
    clearBufferValues<GLfloat>(ctx, buffer, drawbuffer, valuesRef, srcOffset, glClearBufferfv);
}

void VLCanvasWebGLRenderingContext::clearBufferiv(JSContextRef ctx, GLenum buffer, GLint drawbuffer,
                                                  JSValueRef valuesRef, uint64_t srcOffset) {
    clearBufferValues<GLint>(ctx, buffer, drawbuffer, valuesRef, srcOffset, glClearBufferiv);
}

void VLCanvasWebGLRenderingContext::clearBufferuiv(JSContextRef ctx, GLenum buffer, GLint drawbuffer,
                                                   JSValueRef valuesRef, uint64_t srcOffset) {
    clearBufferValues<GLuint>(ctx, buffer, drawbuffer, valuesRef, srcOffset, glClearBufferuiv);
}
