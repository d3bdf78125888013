#pragma once

// The methods of the WebGL context that make their one GL call after making the context current, with
// the arguments as given: X(method, GL function, (parameters), (arguments)). The context declares and
// defines them from this one list.
#define VL_WEBGL_PASS_THROUGH_CALLS(X)                                                                       \
    X(vertexAttrib1f, glVertexAttrib1f, (GLuint indx, GLfloat x), (indx, x))                                 \
    X(vertexAttrib2f, glVertexAttrib2f, (GLuint indx, GLfloat x, GLfloat y), (indx, x, y))                   \
    X(vertexAttrib3f, glVertexAttrib3f, (GLuint indx, GLfloat x, GLfloat y, GLfloat z), (indx, x, y, z))     \
    X(vertexAttrib4f, glVertexAttrib4f, (GLuint indx, GLfloat x, GLfloat y, GLfloat z, GLfloat w),           \
      (indx, x, y, z, w))                                                                                    \
    X(blendColor, glBlendColor, (GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha),                   \
      (red, green, blue, alpha))                                                                             \
    X(blendEquation, glBlendEquation, (GLenum mode), (mode))                                                 \
    X(blendEquationSeparate, glBlendEquationSeparate, (GLenum modeRGB, GLenum modeAlpha),                    \
      (modeRGB, modeAlpha))                                                                                  \
    X(blendFunc, glBlendFunc, (GLenum sfactor, GLenum dfactor), (sfactor, dfactor))                          \
    X(blendFuncSeparate, glBlendFuncSeparate,                                                                \
      (GLenum srcRGB, GLenum dstRGB, GLenum srcAlpha, GLenum dstAlpha),                                      \
      (srcRGB, dstRGB, srcAlpha, dstAlpha))                                                                  \
    X(clearColor, glClearColor, (GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha),                   \
      (red, green, blue, alpha))                                                                             \
    X(clearDepthf, glClearDepthf, (GLfloat depth), (depth))                                                  \
    X(clearStencil, glClearStencil, (GLint s), (s))                                                          \
    X(colorMask, glColorMask, (GLboolean red, GLboolean green, GLboolean blue, GLboolean alpha),             \
      (red, green, blue, alpha))                                                                             \
    X(cullFace, glCullFace, (GLenum mode), (mode))                                                           \
    X(depthFunc, glDepthFunc, (GLenum func), (func))                                                         \
    X(depthMask, glDepthMask, (GLboolean flag), (flag))                                                      \
    X(depthRange, glDepthRangef, (GLfloat zNear, GLfloat zFar), (zNear, zFar))                               \
    X(enable, glEnable, (GLenum cap), (cap))                                                                 \
    X(disable, glDisable, (GLenum cap), (cap))                                                               \
    X(frontFace, glFrontFace, (GLenum mode), (mode))                                                         \
    X(hint, glHint, (GLenum target, GLenum mode), (target, mode))                                            \
    X(lineWidth, glLineWidth, (GLfloat width), (width))                                                      \
    X(polygonOffset, glPolygonOffset, (GLfloat factor, GLfloat units), (factor, units))                      \
    X(sampleCoverage, glSampleCoverage, (GLfloat value, GLboolean invert), (value, invert))                  \
    X(scissor, glScissor, (GLint x, GLint y, GLsizei width, GLsizei height), (x, y, width, height))          \
    X(stencilFunc, glStencilFunc, (GLenum func, GLint ref, GLuint mask), (func, ref, mask))                  \
    X(stencilFuncSeparate, glStencilFuncSeparate, (GLenum face, GLenum func, GLint ref, GLuint mask),        \
      (face, func, ref, mask))                                                                               \
    X(stencilMask, glStencilMask, (GLuint mask), (mask))                                                     \
    X(stencilMaskSeparate, glStencilMaskSeparate, (GLenum face, GLuint mask), (face, mask))                  \
    X(stencilOp, glStencilOp, (GLenum fail, GLenum zfail, GLenum zpass), (fail, zfail, zpass))               \
    X(stencilOpSeparate, glStencilOpSeparate, (GLenum face, GLenum fail, GLenum zfail, GLenum zpass),        \
      (face, fail, zfail, zpass))                                                                            \
    X(viewport, glViewport, (GLint x, GLint y, GLsizei width, GLsizei height), (x, y, width, height))        \
    X(flush, glFlush, (), ())                                                                                \
    X(finish, glFinish, (), ())                                                                              \
    X(vertexAttribI4i, glVertexAttribI4i, (GLuint index, GLint x, GLint y, GLint z, GLint w),                \
      (index, x, y, z, w))                                                                                   \
    X(vertexAttribI4ui, glVertexAttribI4ui, (GLuint index, GLuint x, GLuint y, GLuint z, GLuint w),          \
      (index, x, y, z, w))                                                                                   \
    X(beginTransformFeedback, glBeginTransformFeedback, (GLenum primitiveMode), (primitiveMode))             \
    X(endTransformFeedback, glEndTransformFeedback, (), ())                                                  \
    X(pauseTransformFeedback, glPauseTransformFeedback, (), ())                                              \
    X(resumeTransformFeedback, glResumeTransformFeedback, (), ())
