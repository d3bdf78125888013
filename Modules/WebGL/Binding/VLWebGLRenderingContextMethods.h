#pragma once

// The methods of "WebGLRenderingContext", each written once: FORWARD(name, minimum, (parameters),
// native call) for the methods that hand their converted arguments to one method of the native context
// (the call is written as it is made on the context, with the script context `ctx`), OWN(name, minimum,
// (parameters)) for the methods with rules of their own. The class declares, registers and defines its
// methods from this list; the WebGL 2 class extends it.
//
// Parameter kinds: GLenum (uint32_t, the low 32 bits of the truncated number), GLint and GLsizei (int32_t),
// GLintptr (int64_t), GLfloat, GLboolean (the low 8 bits of the truncated number: true and 1 give 1, 256
// and 0.5 give 0) and JSValueRef (the value untouched). Numbers are read without conversion.
#define VL_WEBGL_RENDERING_CONTEXT_METHODS(FORWARD, OWN)                                                     \
    OWN(isContextLost, 0, ())                                                                                \
    FORWARD(getContextAttributes, 0, (), getContextAttributes(ctx))                                          \
    FORWARD(getSupportedExtensions, 0, (), getSupportedExtensions(ctx))                                      \
    FORWARD(getExtension, 1, (JSValueRef name), getExtension(ctx, name))                                     \
    FORWARD(activeTexture, 1, (GLenum texture), activeTexture(texture))                                      \
    FORWARD(attachShader, 2, (JSValueRef program, JSValueRef shader), attachShader(ctx, program, shader))    \
    FORWARD(bindAttribLocation, 3, (JSValueRef program, GLenum index, JSValueRef name),                      \
            bindAttribLocation(ctx, program, index, name))                                                   \
    FORWARD(bindBuffer, 2, (GLenum target, JSValueRef buffer), bindBuffer(ctx, target, buffer))              \
    FORWARD(bindFramebuffer, 2, (GLenum target, JSValueRef framebuffer),                                     \
            bindFramebuffer(ctx, 0, target, framebuffer, true))                                              \
    FORWARD(bindRenderbuffer, 2, (GLenum target, JSValueRef renderbuffer),                                   \
            bindRenderbuffer(ctx, 0, target, renderbuffer, true))                                            \
    FORWARD(bindTexture, 2, (GLenum target, JSValueRef texture), bindTexture(ctx, target, texture))          \
    FORWARD(blendColor, 4, (GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha),                        \
            blendColor(red, green, blue, alpha))                                                             \
    FORWARD(blendEquation, 1, (GLenum mode), blendEquation(mode))                                            \
    FORWARD(blendEquationSeparate, 2, (GLenum modeRGB, GLenum modeAlpha),                                    \
            blendEquationSeparate(modeRGB, modeAlpha))                                                       \
    FORWARD(blendFunc, 2, (GLenum sfactor, GLenum dfactor), blendFunc(sfactor, dfactor))                     \
    FORWARD(blendFuncSeparate, 4, (GLenum srcRGB, GLenum dstRGB, GLenum srcAlpha, GLenum dstAlpha),          \
            blendFuncSeparate(srcRGB, dstRGB, srcAlpha, dstAlpha))                                           \
    OWN(bufferData, 3, (GLenum target, JSValueRef data, GLenum usage))                                       \
    OWN(bufferSubData, 3, (GLenum target, GLintptr offset, JSValueRef data))                                 \
    FORWARD(checkFramebufferStatus, 1, (GLenum target), checkFramebufferStatus(ctx, target))                 \
    FORWARD(clear, 1, (GLenum mask), clear(mask))                                                            \
    FORWARD(clearColor, 4, (GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha),                        \
            clearColor(red, green, blue, alpha))                                                             \
    FORWARD(clearDepth, 1, (GLfloat depth), clearDepthf(depth))                                              \
    FORWARD(clearStencil, 1, (GLint s), clearStencil(s))                                                     \
    FORWARD(colorMask, 4, (GLboolean red, GLboolean green, GLboolean blue, GLboolean alpha),                 \
            colorMask(red, green, blue, alpha))                                                              \
    FORWARD(compileShader, 1, (JSValueRef shader), compileShader(ctx, shader))                               \
    OWN(compressedTexImage2D, 7,                                                                             \
        (GLenum target, GLint level, GLenum internalformat, GLsizei width, GLsizei height, GLint border,     \
         JSValueRef data))                                                                                   \
    OWN(compressedTexSubImage2D, 8,                                                                          \
        (GLenum target, GLint level, GLint xoffset, GLint yoffset, GLsizei width, GLsizei height,            \
         GLenum format, JSValueRef data))                                                                    \
    FORWARD(copyTexImage2D, 7,                                                                               \
            (GLenum target, GLint level, GLenum internalformat, GLint x, GLint y, GLsizei width,             \
             GLsizei height),                                                                                \
            copyTexImage2D(target, level, internalformat, x, y, width, height))                              \
    FORWARD(copyTexSubImage2D, 8,                                                                            \
            (GLenum target, GLint level, GLint xoffset, GLint yoffset, GLint x, GLint y, GLsizei width,      \
             GLsizei height),                                                                                \
            copyTexSubImage2D(target, level, xoffset, yoffset, x, y, width, height))                         \
    FORWARD(createBuffer, 0, (), createBuffer(ctx))                                                          \
    FORWARD(createFramebuffer, 0, (), createFramebuffer(ctx))                                                \
    FORWARD(createProgram, 0, (), createProgram(ctx))                                                        \
    FORWARD(createRenderbuffer, 0, (), createRenderbuffer(ctx))                                              \
    FORWARD(createShader, 1, (GLenum type), createShader(ctx, type))                                         \
    FORWARD(createTexture, 0, (), createTexture(ctx))                                                        \
    FORWARD(cullFace, 1, (GLenum mode), cullFace(mode))                                                      \
    FORWARD(deleteBuffer, 1, (JSValueRef buffer), deleteBufferObject(ctx, buffer))                           \
    FORWARD(deleteFramebuffer, 1, (JSValueRef framebuffer), deleteFramebufferObject(ctx, framebuffer))       \
    FORWARD(deleteProgram, 1, (JSValueRef program), deleteProgramObject(ctx, program))                       \
    FORWARD(deleteRenderbuffer, 1, (JSValueRef renderbuffer), deleteRenderbufferObject(ctx, renderbuffer))   \
    FORWARD(deleteShader, 1, (JSValueRef shader), deleteShaderObject(ctx, shader))                           \
    FORWARD(deleteTexture, 1, (JSValueRef texture), deleteTextureObject(ctx, texture))                       \
    FORWARD(depthFunc, 1, (GLenum func), depthFunc(func))                                                    \
    FORWARD(depthMask, 1, (GLboolean flag), depthMask(flag))                                                 \
    FORWARD(depthRange, 2, (GLfloat zNear, GLfloat zFar), depthRange(zNear, zFar))                           \
    FORWARD(detachShader, 2, (JSValueRef program, JSValueRef shader), detachShader(ctx, program, shader))    \
    FORWARD(disable, 1, (GLenum cap), disable(cap))                                                          \
    FORWARD(disableVertexAttribArray, 1, (GLenum index), disableVertexAttribArray(index))                    \
    FORWARD(drawArrays, 3, (GLenum mode, GLint first, GLsizei count), drawArrays(mode, first, count))        \
    FORWARD(drawElements, 4, (GLenum mode, GLsizei count, GLenum type, GLintptr offset),                     \
            drawElements(mode, count, type, offset))                                                         \
    FORWARD(enable, 1, (GLenum cap), enable(cap))                                                            \
    FORWARD(enableVertexAttribArray, 1, (GLenum index), enableVertexAttribArray(index))                      \
    FORWARD(finish, 0, (), finish())                                                                         \
    FORWARD(flush, 0, (), flush())                                                                           \
    FORWARD(framebufferRenderbuffer, 4,                                                                      \
            (GLenum target, GLenum attachment, GLenum renderbuffertarget, JSValueRef renderbuffer),          \
            framebufferRenderbuffer(ctx, target, attachment, renderbuffertarget, renderbuffer))              \
    FORWARD(framebufferTexture2D, 5,                                                                         \
            (GLenum target, GLenum attachment, GLenum textarget, JSValueRef texture, GLint level),           \
            framebufferTexture2D(ctx, target, attachment, textarget, texture, level))                        \
    FORWARD(frontFace, 1, (GLenum mode), frontFace(mode))                                                    \
    FORWARD(generateMipmap, 1, (GLenum target), generateMipmap(target))                                      \
    FORWARD(getActiveAttrib, 2, (JSValueRef program, GLenum index), getActiveAttrib(ctx, program, index))    \
    FORWARD(getActiveUniform, 2, (JSValueRef program, GLenum index), getActiveUniform(ctx, program, index))  \
    FORWARD(getAttachedShaders, 1, (JSValueRef program), getAttachedShaders(ctx, program))                   \
    FORWARD(getAttribLocation, 2, (JSValueRef program, JSValueRef name),                                     \
            getAttribLocation(ctx, program, name))                                                           \
    FORWARD(getBufferParameter, 2, (GLenum target, GLenum pname), getBufferParameter(ctx, target, pname))    \
    FORWARD(getParameter, 1, (GLenum pname), getParameter(ctx, pname))                                       \
    FORWARD(getError, 0, (), getError(ctx))                                                                  \
    FORWARD(getFramebufferAttachmentParameter, 3, (GLenum target, GLenum attachment, GLenum pname),          \
            getFramebufferAttachmentParameter(ctx, target, attachment, pname))                               \
    FORWARD(getProgramParameter, 2, (JSValueRef program, GLenum pname),                                      \
            getProgramParameter(ctx, program, pname))                                                        \
    FORWARD(getProgramInfoLog, 1, (JSValueRef program), getProgramInfoLog(ctx, program))                     \
    FORWARD(getRenderbufferParameter, 2, (GLenum target, GLenum pname),                                      \
            getRenderbufferParameter(ctx, target, pname))                                                    \
    FORWARD(getShaderParameter, 2, (JSValueRef shader, GLenum pname),                                        \
            getShaderParameter(ctx, shader, pname))                                                          \
    FORWARD(getShaderPrecisionFormat, 2, (GLenum shadertype, GLenum precisiontype),                          \
            getShaderPrecisionFormat(ctx, shadertype, precisiontype))                                        \
    FORWARD(getShaderInfoLog, 1, (JSValueRef shader), getShaderInfoLog(ctx, shader))                         \
    FORWARD(getShaderSource, 1, (JSValueRef shader), getShaderSource(ctx, shader))                           \
    FORWARD(getTexParameter, 2, (GLenum target, GLenum pname), getTexParameter(ctx, target, pname))          \
    FORWARD(getUniform, 2, (JSValueRef program, JSValueRef location), getUniform(ctx, program, location))    \
    FORWARD(getUniformLocation, 2, (JSValueRef program, JSValueRef name),                                    \
            getUniformLocation(ctx, program, name))                                                          \
    FORWARD(getVertexAttrib, 2, (GLenum index, GLenum pname), getVertexAttrib(ctx, index, pname))            \
    FORWARD(getVertexAttribOffset, 2, (GLenum index, GLenum pname),                                          \
            getVertexAttribOffset(ctx, index, pname))                                                        \
    FORWARD(hint, 2, (GLenum target, GLenum mode), hint(target, mode))                                       \
    FORWARD(isBuffer, 1, (JSValueRef buffer), isBuffer(ctx, buffer))                                         \
    FORWARD(isEnabled, 1, (GLenum cap), isEnabled(ctx, cap))                                                 \
    FORWARD(isFramebuffer, 1, (JSValueRef framebuffer), isFramebuffer(ctx, framebuffer))                     \
    FORWARD(isProgram, 1, (JSValueRef program), isProgram(ctx, program))                                     \
    FORWARD(isRenderbuffer, 1, (JSValueRef renderbuffer), isRenderbuffer(ctx, renderbuffer))                 \
    FORWARD(isShader, 1, (JSValueRef shader), isShader(ctx, shader))                                         \
    FORWARD(isTexture, 1, (JSValueRef texture), isTexture(ctx, texture))                                     \
    FORWARD(lineWidth, 1, (GLfloat width), lineWidth(width))                                                 \
    FORWARD(linkProgram, 1, (JSValueRef program), linkProgram(ctx, program))                                 \
    FORWARD(pixelStorei, 2, (GLenum pname, GLint param), pixelStorei(pname, param))                          \
    FORWARD(polygonOffset, 2, (GLfloat factor, GLfloat units), polygonOffset(factor, units))                 \
    OWN(readPixels, 7,                                                                                       \
        (GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, JSValueRef pixels))    \
    FORWARD(renderbufferStorage, 4, (GLenum target, GLenum internalformat, GLsizei width, GLsizei height),   \
            renderbufferStorage(target, internalformat, width, height))                                      \
    FORWARD(sampleCoverage, 2, (GLfloat value, GLboolean invert), sampleCoverage(value, invert))             \
    FORWARD(scissor, 4, (GLint x, GLint y, GLsizei width, GLsizei height), scissor(x, y, width, height))     \
    FORWARD(shaderSource, 2, (JSValueRef shader, JSValueRef source), shaderSource(ctx, shader, source))      \
    FORWARD(stencilFunc, 3, (GLenum func, GLint ref, GLenum mask), stencilFunc(func, ref, mask))             \
    FORWARD(stencilFuncSeparate, 4, (GLenum face, GLenum func, GLint ref, GLenum mask),                      \
            stencilFuncSeparate(face, func, ref, mask))                                                      \
    FORWARD(stencilMask, 1, (GLenum mask), stencilMask(mask))                                                \
    FORWARD(stencilMaskSeparate, 2, (GLenum face, GLenum mask), stencilMaskSeparate(face, mask))             \
    FORWARD(stencilOp, 3, (GLenum fail, GLenum zfail, GLenum zpass), stencilOp(fail, zfail, zpass))          \
    FORWARD(stencilOpSeparate, 4, (GLenum face, GLenum fail, GLenum zfail, GLenum zpass),                    \
            stencilOpSeparate(face, fail, zfail, zpass))                                                     \
    OWN(texImage2D, 6,                                                                                       \
        (GLenum target, GLint level, GLenum internalformat, JSValueRef a3, JSValueRef a4, JSValueRef a5,     \
         std::optional<JSValueRef> a6, std::optional<JSValueRef> a7, std::optional<JSValueRef> a8,           \
         std::optional<JSValueRef> a9))                                                                      \
    FORWARD(texParameterf, 3, (GLenum target, GLenum pname, GLfloat param),                                  \
            texParameterf(target, pname, param))                                                             \
    FORWARD(texParameteri, 3, (GLenum target, GLenum pname, GLint param),                                    \
            texParameteri(target, pname, param))                                                             \
    OWN(texSubImage2D, 7,                                                                                    \
        (GLenum target, GLint level, GLint xoffset, GLint yoffset, JSValueRef a4, JSValueRef a5,             \
         JSValueRef a6, std::optional<JSValueRef> a7, std::optional<JSValueRef> a8,                          \
         std::optional<JSValueRef> a9))                                                                      \
    FORWARD(uniform1f, 2, (JSValueRef location, JSValueRef x), uniform1f(ctx, location, x))                  \
    FORWARD(uniform2f, 3, (JSValueRef location, JSValueRef x, JSValueRef y), uniform2f(ctx, location, x, y)) \
    FORWARD(uniform3f, 4, (JSValueRef location, JSValueRef x, JSValueRef y, JSValueRef z),                   \
            uniform3f(ctx, location, x, y, z))                                                               \
    FORWARD(uniform4f, 5, (JSValueRef location, JSValueRef x, JSValueRef y, JSValueRef z, JSValueRef w),     \
            uniform4f(ctx, location, x, y, z, w))                                                            \
    FORWARD(uniform1i, 2, (JSValueRef location, JSValueRef x), uniform1i(ctx, location, x))                  \
    FORWARD(uniform2i, 3, (JSValueRef location, JSValueRef x, JSValueRef y), uniform2i(ctx, location, x, y)) \
    FORWARD(uniform3i, 4, (JSValueRef location, JSValueRef x, JSValueRef y, JSValueRef z),                   \
            uniform3i(ctx, location, x, y, z))                                                               \
    FORWARD(uniform4i, 5, (JSValueRef location, JSValueRef x, JSValueRef y, JSValueRef z, JSValueRef w),     \
            uniform4i(ctx, location, x, y, z, w))                                                            \
    FORWARD(uniform1fv, 2, (JSValueRef location, JSValueRef v), uniform1fv(ctx, location, v))                \
    FORWARD(uniform2fv, 2, (JSValueRef location, JSValueRef v), uniform2fv(ctx, location, v))                \
    FORWARD(uniform3fv, 2, (JSValueRef location, JSValueRef v), uniform3fv(ctx, location, v))                \
    FORWARD(uniform4fv, 2, (JSValueRef location, JSValueRef v), uniform4fv(ctx, location, v))                \
    FORWARD(uniform1iv, 2, (JSValueRef location, JSValueRef v), uniform1iv(ctx, location, v))                \
    FORWARD(uniform2iv, 2, (JSValueRef location, JSValueRef v), uniform2iv(ctx, location, v))                \
    FORWARD(uniform3iv, 2, (JSValueRef location, JSValueRef v), uniform3iv(ctx, location, v))                \
    FORWARD(uniform4iv, 2, (JSValueRef location, JSValueRef v), uniform4iv(ctx, location, v))                \
    FORWARD(uniformMatrix2fv, 3, (JSValueRef location, GLboolean transpose, JSValueRef value),               \
            uniformMatrix2fv(ctx, location, transpose, value))                                               \
    FORWARD(uniformMatrix3fv, 3, (JSValueRef location, GLboolean transpose, JSValueRef value),               \
            uniformMatrix3fv(ctx, location, transpose, value))                                               \
    FORWARD(uniformMatrix4fv, 3, (JSValueRef location, GLboolean transpose, JSValueRef value),               \
            uniformMatrix4fv(ctx, location, transpose, value))                                               \
    FORWARD(useProgram, 1, (JSValueRef program), useProgram(ctx, program))                                   \
    FORWARD(validateProgram, 1, (JSValueRef program), validateProgram(ctx, program))                         \
    FORWARD(vertexAttrib1f, 2, (GLenum index, GLfloat x), vertexAttrib1f(index, x))                          \
    FORWARD(vertexAttrib2f, 3, (GLenum index, GLfloat x, GLfloat y), vertexAttrib2f(index, x, y))            \
    FORWARD(vertexAttrib3f, 4, (GLenum index, GLfloat x, GLfloat y, GLfloat z),                              \
            vertexAttrib3f(index, x, y, z))                                                                  \
    FORWARD(vertexAttrib4f, 5, (GLenum index, GLfloat x, GLfloat y, GLfloat z, GLfloat w),                   \
            vertexAttrib4f(index, x, y, z, w))                                                               \
    FORWARD(vertexAttrib1fv, 2, (GLenum index, JSValueRef values), vertexAttrib1fv(ctx, index, values))      \
    FORWARD(vertexAttrib2fv, 2, (GLenum index, JSValueRef values), vertexAttrib2fv(ctx, index, values))      \
    FORWARD(vertexAttrib3fv, 2, (GLenum index, JSValueRef values), vertexAttrib3fv(ctx, index, values))      \
    FORWARD(vertexAttrib4fv, 2, (GLenum index, JSValueRef values), vertexAttrib4fv(ctx, index, values))      \
    FORWARD(vertexAttribPointer, 6,                                                                          \
            (GLenum index, GLint size, GLenum type, GLboolean normalized, GLsizei stride, GLintptr offset),  \
            vertexAttribPointer(index, size, type, normalized, stride, offset))                              \
    FORWARD(viewport, 4, (GLint x, GLint y, GLsizei width, GLsizei height), viewport(x, y, width, height))
