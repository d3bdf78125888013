#include "Modules/WebGL/Binding/VLCanvasWebGL2RenderingContextJSBinding.h"

#include "Core/Engine/Binding/VLJSArgument.h"
#include "Core/Engine/JS/VLJSConsole.h"
#include "Modules/WebGL/Binding/VLWebGLForwardResult.h"
#include "Modules/WebGL/Context/VLCanvasWebGLRenderingContext.h"
#include "Modules/WebGL/Context/VLWebGL2Arguments.h"
#include "Platform/Foundation/VLStringWithFormat.h"

#include <limits>
#include <string_view>

namespace {

using WebGL2Binding = VLCanvasWebGL2RenderingContextJSBinding;

template <typename T>
T webGL2Argument(JSContextRef ctx, JSValueRef value) {
    return VLJSArgument<T>::read(ctx, value);
}

// A wait's timeout: negative ones wait not at all; NaN is 0 and the largest numbers the longest wait.
uint64_t timeoutFromNumber(double timeout) {
    constexpr double limit = 18446744073709551616.0; // 2^64
    if (!(timeout > 0))
        return 0;
    return timeout < limit ? static_cast<uint64_t>(timeout) : std::numeric_limits<uint64_t>::max();
}

// The methods that read views and lists make several engine calls each (a view's kind, bytes and length),
// so they hold the engine's lock over the whole call and each of those takes it again cheaply. The others
// read numbers and wrappers, where taking the lock costs more than it saves, and the uploads from images
// and clientWaitSync may wait, which they must not do holding it.
consteval VLJSCallRule webGL2CallRule(std::string_view name, int minimum) {
    constexpr std::string_view locked[] = {"bufferData",
                                           "bufferSubData",
                                           "getBufferSubData",
                                           "compressedTexImage2D",
                                           "compressedTexSubImage2D",
                                           "compressedTexImage3D",
                                           "compressedTexSubImage3D",
                                           "readPixels",
                                           "vertexAttribI4iv",
                                           "vertexAttribI4uiv",
                                           "clearBufferfv",
                                           "clearBufferiv",
                                           "clearBufferuiv",
                                           "invalidateFramebuffer",
                                           "invalidateSubFramebuffer",
                                           "drawBuffers",
                                           "getUniformIndices",
                                           "getActiveUniforms",
                                           "transformFeedbackVaryings"};
    const bool uniformArray = name.starts_with("uniform") && name.ends_with("v");
    for (std::string_view lockedName : locked)
        if (lockedName == name)
            return VLJSLockedCall(VLJSMinimum(minimum));
    return uniformArray ? VLJSLockedCall(VLJSMinimum(minimum)) : VLJSMinimum(minimum);
}

} // namespace

void VLCanvasWebGL2RenderingContextJSBinding::describe(
    VLJSClassBuilder<VLCanvasWebGL2RenderingContextJSBinding>& b) {
#define VL_WEBGL2_DESCRIBE_METHOD(name, minimum, parameters, ...)                                            \
    b.method<#name, &std::remove_reference_t<decltype(b)>::Class::name, webGL2CallRule(#name, minimum)>();
    VL_WEBGL2_RENDERING_CONTEXT_METHODS(VL_WEBGL2_DESCRIBE_METHOD, VL_WEBGL2_DESCRIBE_METHOD)
#undef VL_WEBGL2_DESCRIBE_METHOD
    b.constants({VL_WEBGL2_RENDERING_CONTEXT_CONSTANTS(VL_JS_CONSTANT_ENTRY)});
}

// The forwarding methods, from the list.
#define VL_WEBGL2_DEFINE_FORWARD(name, minimum, parameters, call)                                            \
    JSValueRef WebGL2Binding::name(VL_JS_METHOD_PARAMETERS parameters) {                                     \
        VLCanvasWebGLRenderingContext* const native = context();                                             \
        if (!native)                                                                                         \
            return nullptr;                                                                                  \
        return VLWebGLForwardResult(ctx, [&] { return native->call; });                                      \
    }
#define VL_WEBGL2_SKIP_OWN(name, minimum, parameters)
VL_WEBGL2_RENDERING_CONTEXT_METHODS(VL_WEBGL2_DEFINE_FORWARD, VL_WEBGL2_SKIP_OWN)
#undef VL_WEBGL2_DEFINE_FORWARD
#undef VL_WEBGL2_SKIP_OWN

// The methods with rules of their own.

JSValueRef WebGL2Binding::bufferData(JSContextRef ctx, GLenum target, JSValueRef data, GLenum usage,
                                     std::optional<GLenum> srcOffset, std::optional<GLenum> length) {
    if (VLCanvasWebGLRenderingContext* const native = context()) {
        // A size only when the script gave a number, not anything that reads as one.
        if (JSValueIsNumber(ctx, data))
            native->bufferData(ctx, target, usage, webGL2Argument<GLsizeiptr>(ctx, data), nullptr, true);
        else
            native->bufferData(ctx, target, data, usage, srcOffset.value_or(0), length.value_or(0));
    }
    return nullptr;
}

JSValueRef WebGL2Binding::texImage2D(JSContextRef ctx, GLenum target, GLint level, GLint internalformat,
                                     JSValueRef a3, JSValueRef a4, JSValueRef a5,
                                     std::optional<JSValueRef> a6, std::optional<JSValueRef> a7,
                                     std::optional<JSValueRef> a8, std::optional<GLenum> srcOffset) {
    VLCanvasWebGLRenderingContext* const native = context();
    if (!native)
        return nullptr;
    // (target, level, internalformat, width, height, border, format, type[, source[, srcOffset]]), or
    // (target, level, internalformat, format, type, source) sized by its source.
    if (a7)
        native->texImage2D(ctx, target, level, internalformat, webGL2Argument<GLsizei>(ctx, a3),
                           webGL2Argument<GLsizei>(ctx, a4), webGL2Argument<GLint>(ctx, a5),
                           webGL2Argument<GLenum>(ctx, *a6), webGL2Argument<GLenum>(ctx, *a7),
                           a8.value_or(nullptr), srcOffset.value_or(0));
    else
        native->texImage2D(ctx, target, level, internalformat, -1, -1, 0, webGL2Argument<GLenum>(ctx, a3),
                           webGL2Argument<GLenum>(ctx, a4), a5, 0);
    return nullptr;
}

JSValueRef WebGL2Binding::texSubImage2D(JSContextRef ctx, GLenum target, GLint level, GLint xoffset,
                                        GLint yoffset, JSValueRef a4, JSValueRef a5, JSValueRef a6,
                                        std::optional<JSValueRef> a7, std::optional<JSValueRef> a8,
                                        std::optional<GLenum> srcOffset) {
    VLCanvasWebGLRenderingContext* const native = context();
    if (!native)
        return nullptr;
    // (target, level, xoffset, yoffset, width, height, format, type, source[, srcOffset]), or (target,
    // level, xoffset, yoffset, format, type, source) sized by its source.
    if (a8)
        native->texSubImage2D(ctx, target, level, xoffset, yoffset, webGL2Argument<GLsizei>(ctx, a4),
                              webGL2Argument<GLsizei>(ctx, a5), webGL2Argument<GLenum>(ctx, a6),
                              webGL2Argument<GLenum>(ctx, *a7), *a8, srcOffset.value_or(0));
    else
        native->texSubImage2D(ctx, target, level, xoffset, yoffset, -1, -1, webGL2Argument<GLenum>(ctx, a4),
                              webGL2Argument<GLenum>(ctx, a5), a6, 0);
    return nullptr;
}

JSValueRef WebGL2Binding::clientWaitSync(JSContextRef ctx, JSValueRef sync, GLenum flags, double timeout) {
    VLCanvasWebGLRenderingContext* const native = context();
    return native ? native->clientWaitSync(ctx, sync, flags, timeoutFromNumber(timeout)) : nullptr;
}

// Compressed uploads.

std::optional<WebGL2Binding::CompressedData>
WebGL2Binding::compressedData(JSContextRef ctx, VLCanvasWebGLRenderingContext& native, JSValueRef data,
                              std::optional<JSValueRef> next, std::optional<JSValueRef> last) {
    if (JSValueIsNumber(ctx, data)) {
        // An image size and an offset into the bound unpack buffer; a size alone uploads nothing.
        if (!next)
            return std::nullopt;
        if (!native.isPixelBufferBound(GL_PIXEL_UNPACK_BUFFER_BINDING)) {
            VLJSConsoleWarn(ctx)(VLStringWithFormat("`WebGL2RenderingContext.compressedTex*` takes an offset "
                                                    "only while a PIXEL_UNPACK_BUFFER is bound"));
            return std::nullopt;
        }
        const GLsizei imageSize = webGL2Argument<GLsizei>(ctx, data);
        const uint64_t offset = webGL2Argument<uint64_t>(ctx, *next);
        // GL adds the size to the offset unchecked: a sum past 2^64 (a negative offset wraps near it)
        // would pass its bounds check and read before the buffer. Such an offset lies past any buffer's
        // end, which GL refuses so.
        uint64_t end = 0;
        if (imageSize >= 0 && __builtin_add_overflow(offset, uint64_t(imageSize), &end)) {
            native.recordError(GL_INVALID_OPERATION);
            return std::nullopt;
        }
        return CompressedData{imageSize, reinterpret_cast<const void*>(static_cast<uintptr_t>(offset))};
    }
    uint64_t byteCount = 0;
    const void* bytes =
        VLWebGLGetArrayBufferViewRange(ctx, data, next ? webGL2Argument<GLenum>(ctx, *next) : 0,
                                       last ? webGL2Argument<GLenum>(ctx, *last) : 0, &byteCount);
    // GL counts the bytes in a GLsizei: a range beyond it does not fit either.
    if (!bytes || byteCount > uint64_t(std::numeric_limits<GLsizei>::max()))
        return std::nullopt;
    return CompressedData{GLsizei(byteCount), bytes};
}

JSValueRef WebGL2Binding::compressedTexImage2D(JSContextRef ctx, GLenum target, GLint level,
                                               GLenum internalformat, GLsizei width, GLsizei height,
                                               GLint border, JSValueRef data, std::optional<JSValueRef> next,
                                               std::optional<JSValueRef> last) {
    if (VLCanvasWebGLRenderingContext* const native = context()) {
        if (std::optional<CompressedData> upload = compressedData(ctx, *native, data, next, last))
            native->compressedTexImage2D(target, level, internalformat, width, height, border,
                                         upload->imageSize, upload->data);
    }
    return nullptr;
}

JSValueRef WebGL2Binding::compressedTexSubImage2D(JSContextRef ctx, GLenum target, GLint level, GLint xoffset,
                                                  GLint yoffset, GLsizei width, GLsizei height, GLenum format,
                                                  JSValueRef data, std::optional<JSValueRef> next,
                                                  std::optional<JSValueRef> last) {
    if (VLCanvasWebGLRenderingContext* const native = context()) {
        if (std::optional<CompressedData> upload = compressedData(ctx, *native, data, next, last))
            native->compressedTexSubImage2D(target, level, xoffset, yoffset, width, height, format,
                                            upload->imageSize, upload->data);
    }
    return nullptr;
}

JSValueRef WebGL2Binding::compressedTexImage3D(JSContextRef ctx, GLenum target, GLint level,
                                               GLenum internalformat, GLsizei width, GLsizei height,
                                               GLsizei depth, GLint border, JSValueRef data,
                                               std::optional<JSValueRef> next,
                                               std::optional<JSValueRef> last) {
    if (VLCanvasWebGLRenderingContext* const native = context()) {
        if (std::optional<CompressedData> upload = compressedData(ctx, *native, data, next, last))
            native->compressedTexImage3D(target, level, internalformat, width, height, depth, border,
                                         upload->imageSize, upload->data);
    }
    return nullptr;
}

JSValueRef WebGL2Binding::compressedTexSubImage3D(JSContextRef ctx, GLenum target, GLint level, GLint xoffset,
                                                  GLint yoffset, GLint zoffset, GLsizei width, GLsizei height,
                                                  GLsizei depth, GLenum format, JSValueRef data,
                                                  std::optional<JSValueRef> next,
                                                  std::optional<JSValueRef> last) {
    if (VLCanvasWebGLRenderingContext* const native = context()) {
        if (std::optional<CompressedData> upload = compressedData(ctx, *native, data, next, last))
            native->compressedTexSubImage3D(target, level, xoffset, yoffset, zoffset, width, height, depth,
                                            format, upload->imageSize, upload->data);
    }
    return nullptr;
}
