// Uniforms of a WebGL context's current program: scalars read from script numbers, vectors and
// matrices from arrays.

#include "Modules/WebGL/Context/VLCanvasWebGLRenderingContext.h"

#include "Core/Engine/JS/VLJSValueBridge.h"
#include "Modules/WebGL/Context/VLWebGLArrayArguments.h"

#include <type_traits>

namespace {

// A script number as a uniform takes it: narrowed to float, or truncated to an integer.
template <typename Value>
Value uniformNumber(JSContextRef ctx, JSValueRef value) {
    // Every uniform number passes through VLJSValueToNumberFast first, so any script value is
    // reduced to a double before narrowing.
    const double number = VLJSValueToNumberFast(ctx, value);
    if constexpr (std::is_same_v<Value, GLfloat>)
        return static_cast<GLfloat>(number);
    else
        return static_cast<GLint>(VLJSNumberToInt64(number));
}

// The array argument of the value type.
VLGLArrayArgument<GLfloat> uniformArray(JSContextRef ctx, JSValueRef value, size_t components,
                                        const GLfloat*) {
    // The unused pointer parameter only selects the overload: a null const GLfloat* picks the
    // float converter and a null const GLint* picks the integer one.
    return VLJSValueToGLfloatArray(ctx, value, components);
}

VLGLArrayArgument<GLint> uniformArray(JSContextRef ctx, JSValueRef value, size_t components, const GLint*) {
    return VLJSValueToGLintArray(ctx, value, components);
}

} // namespace

// The location is resolved against the current program's link. An unknown or null location drops
// the call silently. Otherwise the converted numbers are queued in _deferredCalls rather than sent
// to GL now, and makeRoomForDeferredCall runs just before the queue grows.
template <typename Value, typename Set, typename... Numbers>
void VLCanvasWebGLRenderingContext::uniformScalars(JSContextRef ctx, JSValueRef locationRef, Set set,
                                                   Numbers... numbers) {
    makeCurrentKeepingCalls();
    const std::optional<GLint> location = uniformLocation(ctx, locationRef, _programLinks.currentLink());
    if (!location)
        return;
    makeRoomForDeferredCall();
    // Each JSValueRef in the pack is converted to Value. For example, uniform2i with 1.9 and -2
    // queues glUniform2i with 1 and -2.
    _deferredCalls.uniform(set, *location, uniformNumber<Value>(ctx, numbers)...);
}

void VLCanvasWebGLRenderingContext::uniform1f(JSContextRef ctx, JSValueRef locationRef, JSValueRef xRef) {
    // The four float setters differ only in how many numbers they pass and which GL function is
    // queued.
    uniformScalars<GLfloat>(ctx, locationRef, glUniform1f, xRef);
}

void VLCanvasWebGLRenderingContext::uniform2f(JSContextRef ctx, JSValueRef locationRef, JSValueRef xRef,
                                              JSValueRef yRef) {
    uniformScalars<GLfloat>(ctx, locationRef, glUniform2f, xRef, yRef);
}

void VLCanvasWebGLRenderingContext::uniform3f(JSContextRef ctx, JSValueRef locationRef, JSValueRef xRef,
                                              JSValueRef yRef, JSValueRef zRef) {
    uniformScalars<GLfloat>(ctx, locationRef, glUniform3f, xRef, yRef, zRef);
}

void VLCanvasWebGLRenderingContext::uniform4f(JSContextRef ctx, JSValueRef locationRef, JSValueRef xRef,
                                              JSValueRef yRef, JSValueRef zRef, JSValueRef wRef) {
    uniformScalars<GLfloat>(ctx, locationRef, glUniform4f, xRef, yRef, zRef, wRef);
}

void VLCanvasWebGLRenderingContext::uniform1i(JSContextRef ctx, JSValueRef locationRef, JSValueRef xRef) {
    // The integer setters convert through uniformNumber<GLint>, so fractional script numbers lose
    // their fraction before being queued.
    uniformScalars<GLint>(ctx, locationRef, glUniform1i, xRef);
}

void VLCanvasWebGLRenderingContext::uniform2i(JSContextRef ctx, JSValueRef locationRef, JSValueRef xRef,
                                              JSValueRef yRef) {
    uniformScalars<GLint>(ctx, locationRef, glUniform2i, xRef, yRef);
}

void VLCanvasWebGLRenderingContext::uniform3i(JSContextRef ctx, JSValueRef locationRef, JSValueRef xRef,
                                              JSValueRef yRef, JSValueRef zRef) {
    uniformScalars<GLint>(ctx, locationRef, glUniform3i, xRef, yRef, zRef);
}

void VLCanvasWebGLRenderingContext::uniform4i(JSContextRef ctx, JSValueRef locationRef, JSValueRef xRef,
                                              JSValueRef yRef, JSValueRef zRef, JSValueRef wRef) {
    uniformScalars<GLint>(ctx, locationRef, glUniform4i, xRef, yRef, zRef, wRef);
}

// Takes components values per element. GL's entry point receives data.count, so count is the
// number of vectors, not of floats.
template <typename Value>
void VLCanvasWebGLRenderingContext::uniformVector(JSContextRef ctx, JSValueRef locationRef,
                                                  JSValueRef dataRef, size_t components,
                                                  void (*set)(GLint, GLsizei, const Value*)) {
    // The array is converted before the context is touched. A value that does not convert returns
    // without any GL work or location lookup.
    const VLGLArrayArgument<Value> data =
        uniformArray(ctx, dataRef, components, static_cast<const Value*>(nullptr));
    if (!data)
        return;
    makeCurrentKeepingCalls();
    const std::optional<GLint> location = uniformLocation(ctx, locationRef, _programLinks.currentLink());
    if (!location)
        return;
    // Only a single element is deferred, copied into the queue with its components values. Larger
    // arrays, such as 2 vectors (6 floats) for uniform3fv, make the context current and call GL at
    // once.
    if (data.count != 1) {
        makeCurrent();
        set(*location, data.count, data.values);
        return;
    }
    makeRoomForDeferredCall();
    _deferredCalls.uniformVector(set, *location, data.values, components);
}

// Follows the same path as uniformVector but always with float data. The transpose flag is passed
// through unchanged, both to the direct call and to the queue.
void VLCanvasWebGLRenderingContext::uniformMatrix(JSContextRef ctx, JSValueRef locationRef,
                                                  GLboolean transpose, JSValueRef dataRef, size_t components,
                                                  void (*set)(GLint, GLsizei, GLboolean, const GLfloat*)) {
    const VLGLArrayArgument<GLfloat> data = VLJSValueToGLfloatArray(ctx, dataRef, components);
    if (!data)
        return;
    makeCurrentKeepingCalls();
    const std::optional<GLint> location = uniformLocation(ctx, locationRef, _programLinks.currentLink());
    if (!location)
        return;
    // One matrix is queued; several matrices go to GL immediately after makeCurrent.
    if (data.count != 1) {
        makeCurrent();
        set(*location, data.count, transpose, data.values);
        return;
    }
    makeRoomForDeferredCall();
    _deferredCalls.uniformMatrix(set, *location, transpose, data.values, components);
}

void VLCanvasWebGLRenderingContext::uniform1fv(JSContextRef ctx, JSValueRef locationRef, JSValueRef dataRef) {
    uniformVector<GLfloat>(ctx, locationRef, dataRef, 1, glUniform1fv);
}

void VLCanvasWebGLRenderingContext::uniform2fv(JSContextRef ctx, JSValueRef locationRef, JSValueRef dataRef) {
    uniformVector<GLfloat>(ctx, locationRef, dataRef, 2, glUniform2fv);
}

void VLCanvasWebGLRenderingContext::uniform3fv(JSContextRef ctx, JSValueRef locationRef, JSValueRef dataRef) {
    uniformVector<GLfloat>(ctx, locationRef, dataRef, 3, glUniform3fv);
}

void VLCanvasWebGLRenderingContext::uniform4fv(JSContextRef ctx, JSValueRef locationRef, JSValueRef dataRef) {
    uniformVector<GLfloat>(ctx, locationRef, dataRef, 4, glUniform4fv);
}

void VLCanvasWebGLRenderingContext::uniform1iv(JSContextRef ctx, JSValueRef locationRef, JSValueRef dataRef) {
    uniformVector<GLint>(ctx, locationRef, dataRef, 1, glUniform1iv);
}

void VLCanvasWebGLRenderingContext::uniform2iv(JSContextRef ctx, JSValueRef locationRef, JSValueRef dataRef) {
    uniformVector<GLint>(ctx, locationRef, dataRef, 2, glUniform2iv);
}

void VLCanvasWebGLRenderingContext::uniform3iv(JSContextRef ctx, JSValueRef locationRef, JSValueRef dataRef) {
    uniformVector<GLint>(ctx, locationRef, dataRef, 3, glUniform3iv);
}

void VLCanvasWebGLRenderingContext::uniform4iv(JSContextRef ctx, JSValueRef locationRef, JSValueRef dataRef) {
    uniformVector<GLint>(ctx, locationRef, dataRef, 4, glUniform4iv);
}

void VLCanvasWebGLRenderingContext::uniformMatrix2fv(JSContextRef ctx, JSValueRef locationRef,
                                                     GLboolean transpose, JSValueRef dataRef) {
    // A 2x2 matrix is 4 floats per element, so components is 4. The 3x3 and 4x4 forms below pass 9
    // and 16.
    uniformMatrix(ctx, locationRef, transpose, dataRef, 4, glUniformMatrix2fv);
}

void VLCanvasWebGLRenderingContext::uniformMatrix3fv(JSContextRef ctx, JSValueRef locationRef,
                                                     GLboolean transpose, JSValueRef dataRef) {
    uniformMatrix(ctx, locationRef, transpose, dataRef, 9, glUniformMatrix3fv);
}

void VLCanvasWebGLRenderingContext::uniformMatrix4fv(JSContextRef ctx, JSValueRef locationRef,
                                                     GLboolean transpose, JSValueRef dataRef) {
    uniformMatrix(ctx, locationRef, transpose, dataRef, 16, glUniformMatrix4fv);
}
