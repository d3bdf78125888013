/*
 * Implements the script face of the WebGL 1 context. `describe` registers the getters, every
 * method of the shared method list and the constants. `initWithContext` must run before any call:
 * until then `context()` is null and every method returns nullptr without doing anything. Most
 * methods are generated from the list and hand their numbers to one native call, whose answer
 * `VLWebGLForwardResult` turns into the script's return value. The hand-written methods below
 * check the kind or count of their arguments first, and all of them except `isContextLost` return
 * nullptr.
 */
#include "Modules/WebGL/Binding/VLCanvasWebGLRenderingContextJSBinding.h"

#include "Core/Engine/Binding/VLJSArgument.h"
#include "Modules/Canvas/Element/VLCanvasJSBinding.h"
#include "Modules/WebGL/Binding/VLWebGLForwardResult.h"
#include "Modules/WebGL/Context/VLCanvasWebGLRenderingContext.h"

namespace {

using WebGLBinding = VLCanvasWebGLRenderingContextJSBinding;

// Reads an argument that arrived as a raw JSValueRef. Those arguments are converted only after the
// argument count has chosen which overload they belong to.
template <typename T>
T webGLArgument(JSContextRef ctx, JSValueRef value) {
    return VLJSArgument<T>::read(ctx, value);
}

// The number of arguments of a call whose trailing ones are optional: those given, from the first.
template <typename... Optional>
size_t countGiven(size_t required, const Optional&... optional) {
    // Counts every engaged optional, wherever it sits. For example, required 6 with a6, a7 and a8
    // given and a9 absent gives 6 + 3 = 9.
    size_t count = required;
    ((count += optional.has_value() ? 1 : 0), ...);
    return count;
}

} // namespace

void VLCanvasWebGLRenderingContextJSBinding::describe(
    VLJSClassBuilder<VLCanvasWebGLRenderingContextJSBinding>& b) {
    b.getter<"canvas", &WebGLBinding::canvas>();
    b.getter<"drawingBufferWidth", &WebGLBinding::drawingBufferWidth>();
    b.getter<"drawingBufferHeight", &WebGLBinding::drawingBufferHeight>();
    // FORWARD and OWN entries are registered alike, each with its list minimum as the required
    // argument count.
    VL_WEBGL_RENDERING_CONTEXT_METHODS(VL_WEBGL_DESCRIBE_METHOD, VL_WEBGL_DESCRIBE_METHOD)
    b.constants({VL_WEBGL_RENDERING_CONTEXT_CONSTANTS(VL_JS_CONSTANT_ENTRY)});
    // Digits as names: an object answers them at its indexes 0 and 1.
    b.constant("0", 0);
    b.constant("1", 1);
}

// Takes ownership of the native context. The canvas is kept only as a weak reference, so this
// binding never keeps the canvas binding alive.
void VLCanvasWebGLRenderingContextJSBinding::initWithContext(
    JSContextRef, std::shared_ptr<VLCanvasWebGLRenderingContext> renderingContext,
    const std::shared_ptr<VLCanvasJSBinding>& canvasJSBinding) {
    _renderingContext = std::move(renderingContext);
    _canvasJSBinding = canvasJSBinding;
}

JSValueRef VLCanvasWebGLRenderingContextJSBinding::canvas(JSContextRef ctx) {
    // The answer is null both when the canvas binding is gone and when it has no script object.
    std::shared_ptr<VLCanvasJSBinding> canvas = _canvasJSBinding.lock();
    JSObjectRef object = canvas ? canvas->jsObject() : nullptr;
    return object ? static_cast<JSValueRef>(object) : JSValueMakeNull(ctx);
}

JSValueRef VLCanvasWebGLRenderingContextJSBinding::drawingBufferWidth(JSContextRef ctx) {
    // An object made without a native context answers nullptr here rather than a number.
    return _renderingContext ? JSValueMakeNumber(ctx, _renderingContext->width()) : nullptr;
}

JSValueRef VLCanvasWebGLRenderingContextJSBinding::drawingBufferHeight(JSContextRef ctx) {
    return _renderingContext ? JSValueMakeNumber(ctx, _renderingContext->height()) : nullptr;
}

// The forwarding methods, from the list.
#define VL_WEBGL_DEFINE_FORWARD(name, minimum, parameters, call)                                             \
    JSValueRef WebGLBinding::name(VL_JS_METHOD_PARAMETERS parameters) {                                      \
        VLCanvasWebGLRenderingContext* const native = context();                                             \
        if (!native)                                                                                         \
            return nullptr;                                                                                  \
        return VLWebGLForwardResult(ctx, [&] { return native->call; });                                      \
    }
#define VL_WEBGL_SKIP_OWN(name, minimum, parameters)
// FORWARD entries get their bodies here, and OWN entries expand to nothing. Every OWN entry
// therefore needs a hand-written definition below, because `describe` takes its address.
VL_WEBGL_RENDERING_CONTEXT_METHODS(VL_WEBGL_DEFINE_FORWARD, VL_WEBGL_SKIP_OWN)
#undef VL_WEBGL_DEFINE_FORWARD
#undef VL_WEBGL_SKIP_OWN

// The methods with rules of their own.

JSValueRef WebGLBinding::isContextLost(JSContextRef ctx) {
    VLCanvasWebGLRenderingContext* const native = context();
    if (!native)
        return nullptr;
    // The context is made current first, so the loss check that follows applies to this context.
    native->makeContextCurrent();
    return JSValueMakeBoolean(ctx, native->checkContextLost());
}

// For example, bufferData(target, 1024, usage) allocates 1024 bytes with no data. A string "1024"
// takes the data path with a size of 0.
JSValueRef WebGLBinding::bufferData(JSContextRef ctx, GLenum target, JSValueRef data, GLenum usage) {
    if (VLCanvasWebGLRenderingContext* const native = context()) {
        // A size only when the script gave a number, not anything that reads as one.
        if (JSValueIsNumber(ctx, data))
            native->bufferData(ctx, target, usage, webGLArgument<GLsizeiptr>(ctx, data), nullptr, true);
        else
            native->bufferData(ctx, target, usage, 0, data, false);
    }
    return nullptr;
}

JSValueRef WebGLBinding::bufferSubData(JSContextRef ctx, GLenum target, GLintptr offset, JSValueRef data) {
    // Data that is not an object, such as null or a number, is dropped silently, and the result is
    // nullptr either way.
    if (VLCanvasWebGLRenderingContext* const native = context(); native && JSValueIsObject(ctx, data))
        native->bufferSubData(ctx, target, offset, data);
    return nullptr;
}

JSValueRef WebGLBinding::compressedTexImage2D(JSContextRef ctx, GLenum target, GLint level,
                                              GLenum internalformat, GLsizei width, GLsizei height,
                                              GLint border, JSValueRef data) {
    if (VLCanvasWebGLRenderingContext* const native = context(); native && JSValueIsObject(ctx, data))
        native->compressedTexImage2D(ctx, target, level, internalformat, width, height, border, data);
    return nullptr;
}

JSValueRef WebGLBinding::compressedTexSubImage2D(JSContextRef ctx, GLenum target, GLint level, GLint xoffset,
                                                 GLint yoffset, GLsizei width, GLsizei height, GLenum format,
                                                 JSValueRef data) {
    if (VLCanvasWebGLRenderingContext* const native = context(); native && JSValueIsObject(ctx, data))
        native->compressedTexSubImage2D(ctx, target, level, xoffset, yoffset, width, height, format, data);
    return nullptr;
}

JSValueRef WebGLBinding::readPixels(JSContextRef ctx, GLint x, GLint y, GLsizei width, GLsizei height,
                                    GLenum format, GLenum type, JSValueRef pixels) {
    if (VLCanvasWebGLRenderingContext* const native = context(); native && JSValueIsObject(ctx, pixels))
        native->readPixels(ctx, x, y, width, height, format, type, pixels);
    return nullptr;
}

JSValueRef WebGLBinding::texImage2D(JSContextRef ctx, GLenum target, GLint level, GLenum internalformat,
                                    JSValueRef a3, JSValueRef a4, JSValueRef a5, std::optional<JSValueRef> a6,
                                    std::optional<JSValueRef> a7, std::optional<JSValueRef> a8,
                                    std::optional<JSValueRef> a9) {
    VLCanvasWebGLRenderingContext* const native = context();
    if (!native)
        return nullptr;
    // (target, level, internalformat, width, height, border, format, type, pixels) or (target, level,
    // internalformat, format, type, source); any other count does nothing.
    switch (countGiven(6, a6, a7, a8, a9)) {
    case 9:
        // `internalformat` is read as GLenum but handed on as GLint. `a8`, the pixels, goes on
        // unconverted.
        native->texImage2DWithArgc9(ctx, target, level, GLint(internalformat),
                                    webGLArgument<GLsizei>(ctx, a3), webGLArgument<GLsizei>(ctx, a4),
                                    webGLArgument<GLint>(ctx, a5), webGLArgument<GLenum>(ctx, *a6),
                                    webGLArgument<GLenum>(ctx, *a7), *a8, nullptr);
        break;
    // In the six-argument form, a3 is the format, a4 the type and a5 the source. A call with 7 or
    // 8 arguments matches neither case.
    case 6:
        native->texImage2DWithArgc6(ctx, target, level, GLint(internalformat), webGLArgument<GLenum>(ctx, a3),
                                    webGLArgument<GLenum>(ctx, a4), a5, nullptr);
        break;
    default:
        break;
    }
    return nullptr;
}

JSValueRef WebGLBinding::texSubImage2D(JSContextRef ctx, GLenum target, GLint level, GLint xoffset,
                                       GLint yoffset, JSValueRef a4, JSValueRef a5, JSValueRef a6,
                                       std::optional<JSValueRef> a7, std::optional<JSValueRef> a8,
                                       std::optional<JSValueRef> a9) {
    VLCanvasWebGLRenderingContext* const native = context();
    if (!native)
        return nullptr;
    // (target, level, xoffset, yoffset, width, height, format, type, pixels) or (target, level, xoffset,
    // yoffset, format, type, source); any other count does nothing.
    switch (countGiven(7, a7, a8, a9)) {
    case 9:
        // In the nine-argument form, a4 and a5 are the width and height, a6 the format, a7 the
        // type and a8 the pixels.
        native->texSubImage2DWithArgc9(ctx, target, level, xoffset, yoffset, webGLArgument<GLsizei>(ctx, a4),
                                       webGLArgument<GLsizei>(ctx, a5), webGLArgument<GLenum>(ctx, a6),
                                       webGLArgument<GLenum>(ctx, *a7), *a8);
        break;
    case 7:
        // In the seven-argument form, a4 is the format, a5 the type and a6 the source. A call with
        // 8 arguments does nothing.
        native->texSubImage2DWithArgc7(ctx, target, level, xoffset, yoffset, webGLArgument<GLenum>(ctx, a4),
                                       webGLArgument<GLenum>(ctx, a5), a6, nullptr);
        break;
    default:
        break;
    }
    return nullptr;
}
