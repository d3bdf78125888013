/*
 * Lists the WebGL 2 methods as an X-macro: each entry gives a name, a minimum argument count and a
 * parameter list, and a FORWARD entry also gives the native call as an expression over its
 * parameters and `ctx`. A user expands the list with two macros of its own, one per entry kind. It
 * can declare both kinds, register both, or define bodies only for FORWARD entries and write OWN
 * ones by hand. The uniform helpers are defined after the list, which works because the list
 * expands only where it is used. Absent optional numbers reach the native call as 0 through
 * `value_or`, and an absent texImage3D source reaches it as nullptr.
 */
#pragma once

// The methods of "WebGL2RenderingContext" beyond those it inherits, in the form of
// VL_WEBGL_RENDERING_CONTEXT_METHODS: FORWARD(name, minimum, (parameters), native call) and OWN(name,
// minimum, (parameters)). The first twenty replace WebGL 1 methods of the same name; the class's
// registration wins.
//
// Parameter kinds: those of the WebGL 1 list, plus bool (the script's truthiness: a non-empty string is
// true) and uint64_t. A std::optional parameter is read only when the call reaches it; an absent
// optional number counts as 0.
#define VL_WEBGL2_RENDERING_CONTEXT_METHODS(FORWARD, OWN)                                                    \
    FORWARD(getParameter, 1, (GLenum pname), getParameter2(ctx, pname))                                      \
    FORWARD(getUniform, 2, (JSValueRef program, JSValueRef location), getUniform2(ctx, program, location))   \
    OWN(bufferData, 3,                                                                                       \
        (GLenum target, JSValueRef data, GLenum usage, std::optional<GLenum> srcOffset,                      \
         std::optional<GLenum> length))                                                                      \
    FORWARD(bufferSubData, 3,                                                                                \
            (GLenum target, GLintptr dstByteOffset, JSValueRef data, std::optional<GLenum> srcOffset,        \
             std::optional<GLenum> length),                                                                  \
            bufferSubData(ctx, target, dstByteOffset, data, srcOffset.value_or(0), length.value_or(0)))      \
    OWN(texImage2D, 6,                                                                                       \
        (GLenum target, GLint level, GLint internalformat, JSValueRef a3, JSValueRef a4, JSValueRef a5,      \
         std::optional<JSValueRef> a6, std::optional<JSValueRef> a7, std::optional<JSValueRef> a8,           \
         std::optional<GLenum> srcOffset))                                                                   \
    OWN(texSubImage2D, 7,                                                                                    \
        (GLenum target, GLint level, GLint xoffset, GLint yoffset, JSValueRef a4, JSValueRef a5,             \
         JSValueRef a6, std::optional<JSValueRef> a7, std::optional<JSValueRef> a8,                          \
         std::optional<GLenum> srcOffset))                                                                   \
    OWN(compressedTexImage2D, 7,                                                                             \
        (GLenum target, GLint level, GLenum internalformat, GLsizei width, GLsizei height, GLint border,     \
         JSValueRef data, std::optional<JSValueRef> next, std::optional<JSValueRef> last))                   \
    OWN(compressedTexSubImage2D, 8,                                                                          \
        (GLenum target, GLint level, GLint xoffset, GLint yoffset, GLsizei width, GLsizei height,            \
         GLenum format, JSValueRef data, std::optional<JSValueRef> next, std::optional<JSValueRef> last))    \
    FORWARD(readPixels, 7,                                                                                   \
            (GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, JSValueRef dst,    \
             std::optional<GLenum> dstOffset),                                                               \
            readPixels2(ctx, x, y, width, height, format, type, dst, dstOffset.value_or(0)))                 \
    VL_WEBGL2_UNIFORM_VECTOR(FORWARD, uniform1fv, 0)                                                         \
    VL_WEBGL2_UNIFORM_VECTOR(FORWARD, uniform2fv, 1)                                                         \
    VL_WEBGL2_UNIFORM_VECTOR(FORWARD, uniform3fv, 2)                                                         \
    VL_WEBGL2_UNIFORM_VECTOR(FORWARD, uniform4fv, 3)                                                         \
    VL_WEBGL2_UNIFORM_VECTOR(FORWARD, uniform1iv, 4)                                                         \
    VL_WEBGL2_UNIFORM_VECTOR(FORWARD, uniform2iv, 5)                                                         \
    VL_WEBGL2_UNIFORM_VECTOR(FORWARD, uniform3iv, 6)                                                         \
    VL_WEBGL2_UNIFORM_VECTOR(FORWARD, uniform4iv, 7)                                                         \
    VL_WEBGL2_UNIFORM_MATRIX(FORWARD, uniformMatrix2fv, 12)                                                  \
    VL_WEBGL2_UNIFORM_MATRIX(FORWARD, uniformMatrix3fv, 13)                                                  \
    VL_WEBGL2_UNIFORM_MATRIX(FORWARD, uniformMatrix4fv, 14)                                                  \
    FORWARD(                                                                                                 \
        copyBufferSubData, 5,                                                                                \
        (GLenum readTarget, GLenum writeTarget, GLintptr readOffset, GLintptr writeOffset, GLintptr size),   \
        copyBufferSubData(readTarget, writeTarget, readOffset, writeOffset, size))                           \
    FORWARD(                                                                                                 \
        getBufferSubData, 3,                                                                                 \
        (GLenum target, GLintptr srcByteOffset, JSValueRef dstBuffer, std::optional<GLenum> dstOffset,       \
         std::optional<GLenum> length),                                                                      \
        getBufferSubData(ctx, target, srcByteOffset, dstBuffer, dstOffset.value_or(0), length.value_or(0)))  \
    FORWARD(blitFramebuffer, 10,                                                                             \
            (GLint srcX0, GLint srcY0, GLint srcX1, GLint srcY1, GLint dstX0, GLint dstY0, GLint dstX1,      \
             GLint dstY1, GLenum mask, GLenum filter),                                                       \
            blitFramebuffer(srcX0, srcY0, srcX1, srcY1, dstX0, dstY0, dstX1, dstY1, mask, filter))           \
    FORWARD(framebufferTextureLayer, 5,                                                                      \
            (GLenum target, GLenum attachment, JSValueRef texture, GLint level, GLint layer),                \
            framebufferTextureLayer(ctx, target, attachment, texture, level, layer))                         \
    FORWARD(invalidateFramebuffer, 2, (GLenum target, JSValueRef attachments),                               \
            invalidateFramebuffer(ctx, target, attachments))                                                 \
    FORWARD(invalidateSubFramebuffer, 6,                                                                     \
            (GLenum target, JSValueRef attachments, GLint x, GLint y, GLsizei width, GLsizei height),        \
            invalidateSubFramebuffer(ctx, target, attachments, x, y, width, height))                         \
    FORWARD(readBuffer, 1, (GLenum src), readBuffer(src))                                                    \
    FORWARD(getInternalformatParameter, 3, (GLenum target, GLenum internalformat, GLenum pname),             \
            getInternalformatParameter(ctx, target, internalformat, pname))                                  \
    FORWARD(renderbufferStorageMultisample, 5,                                                               \
            (GLenum target, GLsizei samples, GLenum internalformat, GLsizei width, GLsizei height),          \
            renderbufferStorageMultisample(target, samples, internalformat, width, height))                  \
    FORWARD(texStorage2D, 5,                                                                                 \
            (GLenum target, GLsizei levels, GLenum internalformat, GLsizei width, GLsizei height),           \
            texStorage2D(target, levels, internalformat, width, height))                                     \
    FORWARD(texStorage3D, 6,                                                                                 \
            (GLenum target, GLsizei levels, GLenum internalformat, GLsizei width, GLsizei height,            \
             GLsizei depth),                                                                                 \
            texStorage3D(target, levels, internalformat, width, height, depth))                              \
    FORWARD(texImage3D, 9,                                                                                   \
            (GLenum target, GLint level, GLint internalformat, GLsizei width, GLsizei height, GLsizei depth, \
             GLint border, GLenum format, GLenum type, std::optional<JSValueRef> source,                     \
             std::optional<GLenum> srcOffset),                                                               \
            texImage3D(ctx, target, level, internalformat, width, height, depth, border, format, type,       \
                       source.value_or(nullptr), srcOffset.value_or(0)))                                     \
    FORWARD(texSubImage3D, 11,                                                                               \
            (GLenum target, GLint level, GLint xoffset, GLint yoffset, GLint zoffset, GLsizei width,         \
             GLsizei height, GLsizei depth, GLenum format, GLenum type, JSValueRef source,                   \
             std::optional<GLenum> srcOffset),                                                               \
            texSubImage3D(ctx, target, level, xoffset, yoffset, zoffset, width, height, depth, format, type, \
                          source, srcOffset.value_or(0)))                                                    \
    FORWARD(copyTexSubImage3D, 9,                                                                            \
            (GLenum target, GLint level, GLint xoffset, GLint yoffset, GLint zoffset, GLint x, GLint y,      \
             GLsizei width, GLsizei height),                                                                 \
            copyTexSubImage3D(target, level, xoffset, yoffset, zoffset, x, y, width, height))                \
    OWN(compressedTexImage3D, 8,                                                                             \
        (GLenum target, GLint level, GLenum internalformat, GLsizei width, GLsizei height, GLsizei depth,    \
         GLint border, JSValueRef data, std::optional<JSValueRef> next, std::optional<JSValueRef> last))     \
    OWN(compressedTexSubImage3D, 10,                                                                         \
        (GLenum target, GLint level, GLint xoffset, GLint yoffset, GLint zoffset, GLsizei width,             \
         GLsizei height, GLsizei depth, GLenum format, JSValueRef data, std::optional<JSValueRef> next,      \
         std::optional<JSValueRef> last))                                                                    \
    FORWARD(getFragDataLocation, 2, (JSValueRef program, JSValueRef name),                                   \
            getFragDataLocation(ctx, program, name))                                                         \
    VL_WEBGL2_UNIFORM_UI(FORWARD, uniform1ui, 1, (GLenum x), (x, 0, 0, 0))                                   \
    VL_WEBGL2_UNIFORM_UI(FORWARD, uniform2ui, 2, (GLenum x, GLenum y), (x, y, 0, 0))                         \
    VL_WEBGL2_UNIFORM_UI(FORWARD, uniform3ui, 3, (GLenum x, GLenum y, GLenum z), (x, y, z, 0))               \
    VL_WEBGL2_UNIFORM_UI(FORWARD, uniform4ui, 4, (GLenum x, GLenum y, GLenum z, GLenum w), (x, y, z, w))     \
    VL_WEBGL2_UNIFORM_VECTOR(FORWARD, uniform1uiv, 8)                                                        \
    VL_WEBGL2_UNIFORM_VECTOR(FORWARD, uniform2uiv, 9)                                                        \
    VL_WEBGL2_UNIFORM_VECTOR(FORWARD, uniform3uiv, 10)                                                       \
    VL_WEBGL2_UNIFORM_VECTOR(FORWARD, uniform4uiv, 11)                                                       \
    VL_WEBGL2_UNIFORM_MATRIX(FORWARD, uniformMatrix2x3fv, 15)                                                \
    VL_WEBGL2_UNIFORM_MATRIX(FORWARD, uniformMatrix2x4fv, 16)                                                \
    VL_WEBGL2_UNIFORM_MATRIX(FORWARD, uniformMatrix3x2fv, 17)                                                \
    VL_WEBGL2_UNIFORM_MATRIX(FORWARD, uniformMatrix3x4fv, 18)                                                \
    VL_WEBGL2_UNIFORM_MATRIX(FORWARD, uniformMatrix4x2fv, 19)                                                \
    VL_WEBGL2_UNIFORM_MATRIX(FORWARD, uniformMatrix4x3fv, 20)                                                \
    FORWARD(vertexAttribI4i, 5, (GLenum index, GLint x, GLint y, GLint z, GLint w),                          \
            vertexAttribI4i(index, x, y, z, w))                                                              \
    FORWARD(vertexAttribI4ui, 5, (GLenum index, GLenum x, GLenum y, GLenum z, GLenum w),                     \
            vertexAttribI4ui(index, x, y, z, w))                                                             \
    FORWARD(vertexAttribI4iv, 2, (GLenum index, JSValueRef values), vertexAttribI4iv(ctx, index, values))    \
    FORWARD(vertexAttribI4uiv, 2, (GLenum index, JSValueRef values), vertexAttribI4uiv(ctx, index, values))  \
    FORWARD(vertexAttribIPointer, 5, (GLenum index, GLint size, GLenum type, GLint stride, GLintptr offset), \
            vertexAttribIPointer(index, size, type, stride, offset))                                         \
    FORWARD(vertexAttribDivisor, 2, (GLenum index, GLenum divisor),                                          \
            vertexAttribDivisorANGLE(index, divisor))                                                        \
    FORWARD(drawArraysInstanced, 4, (GLenum mode, GLint first, GLsizei count, GLsizei instanceCount),        \
            drawArraysInstanced(mode, first, count, instanceCount))                                          \
    FORWARD(drawElementsInstanced, 5,                                                                        \
            (GLenum mode, GLsizei count, GLenum type, GLintptr offset, GLsizei instanceCount),               \
            drawElementsInstanced(mode, count, type, offset, instanceCount))                                 \
    FORWARD(drawRangeElements, 6,                                                                            \
            (GLenum mode, GLenum start, GLenum end, GLsizei count, GLenum type, GLintptr offset),            \
            drawRangeElements(mode, start, end, count, type, offset))                                        \
    FORWARD(drawBuffers, 1, (JSValueRef buffers), drawBuffers(ctx, buffers))                                 \
    FORWARD(clearBufferfv, 3,                                                                                \
            (GLenum buffer, GLint drawbuffer, JSValueRef values, std::optional<GLenum> srcOffset),           \
            clearBufferfv(ctx, buffer, drawbuffer, values, srcOffset.value_or(0)))                           \
    FORWARD(clearBufferiv, 3,                                                                                \
            (GLenum buffer, GLint drawbuffer, JSValueRef values, std::optional<GLenum> srcOffset),           \
            clearBufferiv(ctx, buffer, drawbuffer, values, srcOffset.value_or(0)))                           \
    FORWARD(clearBufferuiv, 3,                                                                               \
            (GLenum buffer, GLint drawbuffer, JSValueRef values, std::optional<GLenum> srcOffset),           \
            clearBufferuiv(ctx, buffer, drawbuffer, values, srcOffset.value_or(0)))                          \
    FORWARD(clearBufferfi, 4, (GLenum buffer, GLint drawbuffer, GLfloat depth, GLint stencil),               \
            clearBufferfi(buffer, drawbuffer, depth, stencil))                                               \
    FORWARD(createQuery, 0, (), createQuery(ctx))                                                            \
    FORWARD(deleteQuery, 1, (JSValueRef query), deleteQueryObject(ctx, query))                               \
    FORWARD(isQuery, 1, (JSValueRef query), isQuery(ctx, query))                                             \
    FORWARD(beginQuery, 2, (GLenum target, JSValueRef query), beginQuery(ctx, target, query))                \
    FORWARD(endQuery, 1, (GLenum target), endQuery(ctx, target))                                             \
    FORWARD(getQuery, 2, (GLenum target, GLenum pname), getQuery(ctx, target, pname))                        \
    FORWARD(getQueryParameter, 2, (JSValueRef query, GLenum pname), getQueryParameter(ctx, query, pname))    \
    FORWARD(createSampler, 0, (), createSampler(ctx))                                                        \
    FORWARD(deleteSampler, 1, (JSValueRef sampler), deleteSamplerObject(ctx, sampler))                       \
    FORWARD(isSampler, 1, (JSValueRef sampler), isSampler(ctx, sampler))                                     \
    FORWARD(bindSampler, 2, (GLenum unit, JSValueRef sampler), bindSampler(ctx, unit, sampler))              \
    FORWARD(samplerParameteri, 3, (JSValueRef sampler, GLenum pname, GLint param),                           \
            samplerParameteri(ctx, sampler, pname, param))                                                   \
    FORWARD(samplerParameterf, 3, (JSValueRef sampler, GLenum pname, GLfloat param),                         \
            samplerParameterf(ctx, sampler, pname, param))                                                   \
    FORWARD(getSamplerParameter, 2, (JSValueRef sampler, GLenum pname),                                      \
            getSamplerParameter(ctx, sampler, pname))                                                        \
    FORWARD(fenceSync, 2, (GLenum condition, GLenum flags), fenceSync(ctx, condition, flags))                \
    FORWARD(isSync, 1, (JSValueRef sync), isSync(ctx, sync))                                                 \
    FORWARD(deleteSync, 1, (JSValueRef sync), deleteSyncObject(ctx, sync))                                   \
    OWN(clientWaitSync, 3, (JSValueRef sync, GLenum flags, double timeout))                                  \
    FORWARD(waitSync, 2, (JSValueRef sync, GLenum flags), waitSync(ctx, sync, flags))                        \
    FORWARD(getSyncParameter, 2, (JSValueRef sync, GLenum pname), getSyncParameter(ctx, sync, pname))        \
    FORWARD(createTransformFeedback, 0, (), createTransformFeedback(ctx))                                    \
    FORWARD(deleteTransformFeedback, 1, (JSValueRef transformFeedback),                                      \
            deleteTransformFeedbackObject(ctx, transformFeedback))                                           \
    FORWARD(isTransformFeedback, 1, (JSValueRef transformFeedback),                                          \
            isTransformFeedback(ctx, transformFeedback))                                                     \
    FORWARD(bindTransformFeedback, 2, (GLenum target, JSValueRef transformFeedback),                         \
            bindTransformFeedback(ctx, target, transformFeedback))                                           \
    FORWARD(beginTransformFeedback, 1, (GLenum primitiveMode), beginTransformFeedback(primitiveMode))        \
    FORWARD(endTransformFeedback, 0, (), endTransformFeedback())                                             \
    FORWARD(pauseTransformFeedback, 0, (), pauseTransformFeedback())                                         \
    FORWARD(resumeTransformFeedback, 0, (), resumeTransformFeedback())                                       \
    FORWARD(transformFeedbackVaryings, 3, (JSValueRef program, JSValueRef varyings, GLenum bufferMode),      \
            transformFeedbackVaryings(ctx, program, varyings, bufferMode))                                   \
    FORWARD(getTransformFeedbackVarying, 2, (JSValueRef program, GLenum index),                              \
            getTransformFeedbackVarying(ctx, program, index))                                                \
    FORWARD(bindBufferBase, 3, (GLenum target, GLenum index, JSValueRef buffer),                             \
            bindBufferBase(ctx, target, index, buffer))                                                      \
    FORWARD(bindBufferRange, 5,                                                                              \
            (GLenum target, GLenum index, JSValueRef buffer, GLintptr offset, GLintptr size),                \
            bindBufferRange(ctx, target, index, buffer, offset, size))                                       \
    FORWARD(getIndexedParameter, 2, (GLenum target, GLenum index), getIndexedParameter(ctx, target, index))  \
    FORWARD(getUniformIndices, 2, (JSValueRef program, JSValueRef uniformNames),                             \
            getUniformIndices(ctx, program, uniformNames))                                                   \
    FORWARD(getActiveUniforms, 3, (JSValueRef program, JSValueRef uniformIndices, GLenum pname),             \
            getActiveUniforms(ctx, program, uniformIndices, pname))                                          \
    FORWARD(getUniformBlockIndex, 2, (JSValueRef program, JSValueRef uniformBlockName),                      \
            getUniformBlockIndex(ctx, program, uniformBlockName))                                            \
    FORWARD(getActiveUniformBlockParameter, 3, (JSValueRef program, GLenum uniformBlockIndex, GLenum pname), \
            getActiveUniformBlockParameter(ctx, program, uniformBlockIndex, pname))                          \
    FORWARD(getActiveUniformBlockName, 2, (JSValueRef program, GLenum uniformBlockIndex),                    \
            getActiveUniformBlockName(ctx, program, uniformBlockIndex))                                      \
    FORWARD(uniformBlockBinding, 3,                                                                          \
            (JSValueRef program, GLenum uniformBlockIndex, GLenum uniformBlockBinding),                      \
            uniformBlockBinding(ctx, program, uniformBlockIndex, uniformBlockBinding))                       \
    FORWARD(createVertexArray, 0, (), createVertexArray(ctx))                                                \
    FORWARD(deleteVertexArray, 1, (JSValueRef vertexArray), deleteVertexArrayObject(ctx, vertexArray))       \
    FORWARD(isVertexArray, 1, (JSValueRef vertexArray), isVertexArray(ctx, vertexArray))                     \
    FORWARD(bindVertexArray, 1, (JSValueRef vertexArray), bindVertexArray(ctx, vertexArray))

// The array uniforms share one native call, told apart by their index.
#define VL_WEBGL2_UNIFORM_VECTOR(FORWARD, name, index)                                                       \
    FORWARD(name, 2,                                                                                         \
            (JSValueRef location, JSValueRef data, std::optional<GLenum> srcOffset,                          \
             std::optional<GLenum> srcLength),                                                               \
            uniformv(ctx, index, location, GL_FALSE, data, srcOffset.value_or(0), srcLength.value_or(0)))
// Uses the same native `uniformv` call as the vector uniforms, with indexes 12 to 20 following the
// vector indexes 0 to 11. For example, uniformMatrix3fv passes 13. The minimum is 3 because
// `transpose` sits between `location` and `data`. `transpose` is passed through as the script gave
// it, while the vector entries pass GL_FALSE in its place. Absent `srcOffset` and `srcLength`
// reach the call as 0.
#define VL_WEBGL2_UNIFORM_MATRIX(FORWARD, name, index)                                                       \
    FORWARD(name, 3,                                                                                         \
            (JSValueRef location, bool transpose, JSValueRef data, std::optional<GLenum> srcOffset,          \
             std::optional<GLenum> srcLength),                                                               \
            uniformv(ctx, index, location, transpose, data, srcOffset.value_or(0), srcLength.value_or(0)))
// The unsigned scalar uniforms: the component count, then the given components and zeros.
#define VL_WEBGL2_UNIFORM_UI(FORWARD, name, count, parameters, values)                                       \
    FORWARD(name, count + 1, (JSValueRef location, VL_WEBGL2_UNPARENTHESIZE parameters),                     \
            uniformui(ctx, count, location, VL_WEBGL2_UNPARENTHESIZE values))
// Strips one pair of parentheses so that a grouped list can be spliced into a parameter list or a
// call. For example, VL_WEBGL2_UNIFORM_UI(FORWARD, uniform2ui, 2, (GLenum x, GLenum y), (x, y, 0,
// 0)) becomes FORWARD(uniform2ui, 2 + 1, (JSValueRef location, GLenum x, GLenum y), uniformui(ctx,
// 2, location, x, y, 0, 0)), so a script must pass at least 3 arguments.
#define VL_WEBGL2_UNPARENTHESIZE(...) __VA_ARGS__
