#pragma once

#include "Core/Engine/Binding/VLJSArgument.h"
#include "Modules/Canvas/GL/VLEGLContext.h"
#include "Modules/Canvas/VLCanvasRenderingContext.h"
#include "Modules/WebGL/Context/VLWebGLCollectedObjects.h"
#include "Modules/WebGL/Context/VLWebGLDeferredCalls.h"
#include "Modules/WebGL/Context/VLWebGLDrawLimits.h"
#include "Modules/WebGL/Context/VLWebGLHeldValue.h"
#include "Modules/WebGL/Context/VLWebGLPassThroughCalls.h"
#include "Modules/WebGL/Context/VLWebGLProgramLinks.h"
#include "Modules/WebGL/Context/VLWebGLQueryScratch.h"
#include "Modules/WebGL/Context/VLWebGLTextureUnit.h"
#include "Modules/WebGL/Objects/VLWebGLObjectTable.h"
#include "Modules/WebGL/Objects/VLWebGLRecentWrappers.h"
#include "Modules/WebGL/Shaders/VLWebGLShaderCompiler.h"
#include "Platform/Graphics/VLGLFunctions.h"

#include <JavaScriptCore/JavaScript.h>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class VLGLTexture;
class VLWebGLObjectJSBindingBase;
struct VLWebGLExtension;
class VLWebGLTextureJSBinding;

// Declares a method of VL_WEBGL_PASS_THROUGH_CALLS.
#define VL_WEBGL_DECLARE_PASS_THROUGH(method, function, parameters, arguments) void method parameters;

// The WebGL-only enumerants.
constexpr GLenum kVLWebGLUnpackFlipY = 0x9240;
constexpr GLenum kVLWebGLUnpackPremultiplyAlpha = 0x9241;
constexpr GLenum kVLWebGLContextLost = 0x9242;
constexpr GLenum kVLWebGLUnpackColorspaceConversion = 0x9243;
constexpr GLenum kVLWebGLMaxClientWaitTimeout = 0x9247;

// The engine of a canvas's "webgl" (version 1) or "webgl2" (version 2) context: every script call ends
// in one of its methods, which makes its EGL context current and calls GL. It owns a GL context of its
// own, in a share group of its own; the drawing buffers that stand for WebGL's default framebuffer; the
// tables that tie GL names to the script's wrapper objects; the texture units; and WebGL's pixel-store
// flags. Bad arguments never throw: they warn on the widget's console or reach GL, whose errors wait
// for getError. The on-screen kind adds presentation; this class gives the view renderbuffer no
// storage.
//
// Made with std::make_shared on the runtime's JavaScript thread, where every call runs; the caller sets
// opacity and multisampling (configureWithAlpha) and calls create(). It may be freed on any thread: its
// GL objects are deleted in its context, and the script values it keeps are let go on the JavaScript
// thread.
class VLCanvasWebGLRenderingContext : public VLCanvasRenderingContext {
public:
    static constexpr size_t kTextureUnitCount = 32;

    VLCanvasWebGLRenderingContext(const std::shared_ptr<VLJSBindingContext>& bindingContext, int16_t width,
                                  int16_t height, uint64_t version = 1);
    ~VLCanvasWebGLRenderingContext() override;

    uint64_t version() const { return _version; }
    // Unique in the process, for wrappers to tell their context by.
    uint64_t serial() const { return _serial; }

    // The script's context attributes: opaque without alpha; multisampled with antialias when GL offers
    // at least 2 samples, with at most 4.
    void configureWithAlpha(bool alpha, bool antialias);

    // Names the drawing buffers, then sizes them through resizeToWidth.
    void create() override;
    // Stores the size as the canvas and drawing-buffer size; kinds with storage size it too.
    void resizeToWidth(int16_t width, int16_t height) override;
    // Resize only when the side changes.
    void setWidth(int16_t width) override;
    void setHeight(int16_t height) override;
    // The multisample colour buffer and the depth-stencil buffer for the drawing-buffer size; the caller
    // binds the view framebuffer when there is no multisampling.
    void resizeAuxiliaryBuffers();
    // Makes the calls kept back, then binds the script's framebuffers, renderbuffer and current textures
    // again after internal GL work.
    void prepare() override;
    void makeDeferredCalls() override;
    // Clears the whole bound framebuffer to transparent black, keeping the script's clear colour.
    void clear();
    GLuint defaultFramebuffer() const { return msaaEnabled() ? _msaaFrameBuffer : _viewFrameBuffer; }
    GLuint defaultRenderbuffer() const { return msaaEnabled() ? _msaaRenderBuffer : _viewRenderBuffer; }
    // Runs a block that reads from the read framebuffer; when that is the multisampled default one, it is
    // resolved into the view framebuffer first, which the block reads.
    void _readFramebufferWithBlock(const std::function<void()>& block);

    // Attributes, errors and parameters.
    JSValueRef getContextAttributes(JSContextRef ctx);
    // The error recorded by the context itself first, then GL's; a lost context answers
    // CONTEXT_LOST_WEBGL once.
    JSValueRef getError(JSContextRef ctx);
    // Keeps the error for getError unless one is waiting already: what the context refuses itself.
    void recordError(GLenum error);
    JSValueRef getParameter(JSContextRef ctx, GLenum pname);
    // Version 2 answers, then those of getParameter.
    JSValueRef getParameter2(JSContextRef ctx, GLenum pname);

    // Extensions (Extensions/…Extensions.cpp): the WebGL names of the extensions offered, in their table's
    // order, as a new array; an extension's object for a name string, the same one for the context's
    // life, or null.
    JSValueRef getSupportedExtensions(JSContextRef ctx);
    JSValueRef getExtension(JSContextRef ctx, JSValueRef nameRef);
    // GL's extension string, made current; nothing when GL gives none.
    std::optional<std::string> glExtensionString();
    // Tests stand in GL's extension and version strings (llvmpipe's are fixed).
    void setGLStringsForTesting(std::optional<std::string> extensions, std::string version);

    // Object creation: a new wrapper, entered in its kind's table; null when GL gives no name.
    JSValueRef createBuffer(JSContextRef ctx);
    JSValueRef createFramebuffer(JSContextRef ctx);
    JSValueRef createRenderbuffer(JSContextRef ctx);
    JSValueRef createProgram(JSContextRef ctx);
    JSValueRef createShader(JSContextRef ctx, GLenum type);
    JSValueRef createVertexArrayOES(JSContextRef ctx);
    JSValueRef createVertexArray(JSContextRef ctx);
    JSValueRef createQuery(JSContextRef ctx);
    JSValueRef createSampler(JSContextRef ctx);
    JSValueRef createTransformFeedback(JSContextRef ctx);
    JSValueRef createTexture(JSContextRef ctx);
    JSValueRef fenceSync(JSContextRef ctx, GLenum condition, GLbitfield flags);

    // Deletion by the script: the kind's active slot lets the object go, then the wrapper is invalidated,
    // which calls the delete of its name below. Every method takes the caller's script context, also
    // where the script class passes none, to read wrappers with.
    void deleteBufferObject(JSContextRef ctx, JSValueRef objectRef);
    void deleteFramebufferObject(JSContextRef ctx, JSValueRef objectRef);
    void deleteRenderbufferObject(JSContextRef ctx, JSValueRef objectRef);
    void deleteVertexArrayOES(JSContextRef ctx, JSValueRef objectRef);
    void deleteVertexArrayObject(JSContextRef ctx, JSValueRef objectRef);
    void deleteShaderObject(JSContextRef ctx, JSValueRef objectRef);
    void deleteTextureObject(JSContextRef ctx, JSValueRef objectRef);
    void deleteProgramObject(JSContextRef ctx, JSValueRef objectRef);
    void deleteQueryObject(JSContextRef ctx, JSValueRef objectRef);
    void deleteSamplerObject(JSContextRef ctx, JSValueRef objectRef);
    void deleteTransformFeedbackObject(JSContextRef ctx, JSValueRef objectRef);
    void deleteSyncObject(JSContextRef ctx, JSValueRef objectRef);
    // Each deletes the GL object once, while its name is in the kind's table.
    void deleteBuffer(GLuint name);
    void deleteFramebuffer(GLuint name);
    void deleteRenderbuffer(GLuint name);
    void deleteShader(GLuint name);
    void deleteProgram(GLuint name);
    void deleteVertexArray(GLuint name);
    void deleteQuery(GLuint name);
    void deleteSampler(GLuint name);
    void deleteTransformFeedback(GLuint name);
    // Out of the table and unbound from every unit; the GL texture goes with its VLGLTexture.
    void deleteTexture(GLuint name);
    void deleteSync(GLsync sync);

    // A collected wrapper: its name leaves the tables where it is still its own. A buffer, renderbuffer,
    // framebuffer or vertex array is then freed once nothing uses it (VLWebGLCollectedObjects); the other
    // kinds stay until the context goes.
    void forgetJSObject(const VLWebGLObjectJSBindingBase* wrapper, GLuint index);
    // A collected texture's VLGLTexture is kept until nothing uses it.
    void adoptTexture(const std::shared_ptr<VLGLTexture>& texture);

    // Binding.
    void bindBuffer(JSContextRef ctx, GLenum target, JSValueRef bufferRef);
    // Binds the wrapper's renderbuffer (useRef) or the name; null, a deleted or foreign one, or
    // kVLWebGLInvalidObjectName binds the default renderbuffer.
    void bindRenderbuffer(JSContextRef ctx, GLuint renderbuffer, GLenum target, JSValueRef renderbufferRef,
                          bool useRef);
    // The same for framebuffers; the default framebuffer also binds the default renderbuffer.
    void bindFramebuffer(JSContextRef ctx, GLuint framebuffer, GLenum target, JSValueRef framebufferRef,
                         bool useRef);
    void bindTexture(JSContextRef ctx, GLenum target, JSValueRef textureRef);
    void bindVertexArrayOES(JSContextRef ctx, JSValueRef objectRef);
    void bindVertexArray(JSContextRef ctx, JSValueRef objectRef);
    // Keeps the object under the key ("query:%u", "sampler:%u", "buffer:%u:%u", "transformFeedback") in
    // place of what was kept there; a value that is not an object keeps nothing.
    void _retainBinding(const std::string& key, JSValueRef objectRef, JSContextRef ctx);

    // Texture units.
    void activeTexture(GLenum texture);
    static GLenum _textureBindTargetForTarget(GLenum target);
    // The active unit's texture for the bind target of the target, or nullptr.
    std::shared_ptr<VLGLTexture> _activedTexture(GLenum target);
    void _restoreActiveTextureBinding(GLenum target);
    void _bindTargetTexture(const std::shared_ptr<VLGLTexture>& texture, GLenum target, GLenum bindTarget,
                            bool keepPixels);
    void _unbindDeletedTexture(GLuint name);

    // Queries of objects.
    JSValueRef isBuffer(JSContextRef ctx, JSValueRef objectRef);
    JSValueRef isFramebuffer(JSContextRef ctx, JSValueRef objectRef);
    JSValueRef isProgram(JSContextRef ctx, JSValueRef objectRef);
    JSValueRef isRenderbuffer(JSContextRef ctx, JSValueRef objectRef);
    JSValueRef isShader(JSContextRef ctx, JSValueRef objectRef);
    JSValueRef isVertexArrayOES(JSContextRef ctx, JSValueRef objectRef);
    JSValueRef isTexture(JSContextRef ctx, JSValueRef textureRef);
    JSValueRef isQuery(JSContextRef ctx, JSValueRef objectRef);
    JSValueRef isSampler(JSContextRef ctx, JSValueRef objectRef);
    JSValueRef isTransformFeedback(JSContextRef ctx, JSValueRef objectRef);
    JSValueRef isVertexArray(JSContextRef ctx, JSValueRef objectRef);
    JSValueRef isSync(JSContextRef ctx, JSValueRef objectRef);
    JSValueRef getAttachedShaders(JSContextRef ctx, JSValueRef programRef);

    // Framebuffers and renderbuffers.
    void framebufferRenderbuffer(JSContextRef ctx, GLenum target, GLenum attachment,
                                 GLenum renderbuffertarget, JSValueRef renderbufferRef);
    void framebufferTexture2D(JSContextRef ctx, GLenum target, GLenum attachment, GLenum textarget,
                              JSValueRef textureRef, GLint level);
    void renderbufferStorage(GLenum target, GLenum internalformat, GLsizei width, GLsizei height);
    JSValueRef checkFramebufferStatus(JSContextRef ctx, GLenum target);
    JSValueRef getFramebufferAttachmentParameter(JSContextRef ctx, GLenum target, GLenum attachment,
                                                 GLenum pname);
    JSValueRef getRenderbufferParameter(JSContextRef ctx, GLenum target, GLenum pname);

    // Buffers.
    JSValueRef getBufferParameter(JSContextRef ctx, GLenum target, GLenum pname);
    // Of the size without data (useSize), or of the bytes of a typed array or ArrayBuffer.
    void bufferData(JSContextRef ctx, GLenum target, GLenum usage, GLsizeiptr size, JSValueRef dataRef,
                    bool useSize);
    void bufferSubData(JSContextRef ctx, GLenum target, GLintptr offset, JSValueRef dataRef);

    // Shaders and programs (programs.cpp). Sources and names are strings only; other values do nothing
    // (or answer -1 and null). Parameters read into the scratch: the statuses answer booleans.
    void shaderSource(JSContextRef ctx, JSValueRef shaderRef, JSValueRef sourceRef);
    void compileShader(JSContextRef ctx, JSValueRef shaderRef);
    void linkProgram(JSContextRef ctx, JSValueRef programRef);
    void useProgram(JSContextRef ctx, JSValueRef programRef);
    void validateProgram(JSContextRef ctx, JSValueRef programRef);
    void attachShader(JSContextRef ctx, JSValueRef programRef, JSValueRef shaderRef);
    void detachShader(JSContextRef ctx, JSValueRef programRef, JSValueRef shaderRef);
    JSValueRef getShaderParameter(JSContextRef ctx, JSValueRef shaderRef, GLenum pname);
    JSValueRef getProgramParameter(JSContextRef ctx, JSValueRef programRef, GLenum pname);
    JSValueRef getShaderInfoLog(JSContextRef ctx, JSValueRef shaderRef);
    JSValueRef getProgramInfoLog(JSContextRef ctx, JSValueRef programRef);
    JSValueRef getShaderSource(JSContextRef ctx, JSValueRef shaderRef);
    void bindAttribLocation(JSContextRef ctx, JSValueRef programRef, GLuint index, JSValueRef nameRef);
    JSValueRef getAttribLocation(JSContextRef ctx, JSValueRef programRef, JSValueRef nameRef);
    // A new "WebGLUniformLocation", or null.
    JSValueRef getUniformLocation(JSContextRef ctx, JSValueRef programRef, JSValueRef nameRef);
    // A "WebGLActiveInfo", or null past the last index.
    JSValueRef getActiveAttrib(JSContextRef ctx, JSValueRef programRef, GLuint index);
    JSValueRef getActiveUniform(JSContextRef ctx, JSValueRef programRef, GLuint index);
    // Fixed answers that ask GL nothing; no value for a type that is neither.
    JSValueRef getShaderPrecisionFormat(JSContextRef ctx, GLenum shadertype, GLenum precisiontype);
    // The uniform's value by the type found for its location: version 1 answers no value where that
    // fails or for other types (samplers), version 2 null, and a number for samplers.
    JSValueRef getUniform(JSContextRef ctx, JSValueRef programRef, JSValueRef uniformRef);
    JSValueRef getUniform2(JSContextRef ctx, JSValueRef programRef, JSValueRef uniformRef);

    // Uniforms (uniforms.cpp): numbers read as numbers are read (strings as 0), arrays as
    // VLJSValueToGLfloatArray and VLJSValueToGLintArray take them, the call made only for values.
    void uniform1f(JSContextRef ctx, JSValueRef locationRef, JSValueRef xRef);
    void uniform2f(JSContextRef ctx, JSValueRef locationRef, JSValueRef xRef, JSValueRef yRef);
    void uniform3f(JSContextRef ctx, JSValueRef locationRef, JSValueRef xRef, JSValueRef yRef,
                   JSValueRef zRef);
    void uniform4f(JSContextRef ctx, JSValueRef locationRef, JSValueRef xRef, JSValueRef yRef,
                   JSValueRef zRef, JSValueRef wRef);
    void uniform1i(JSContextRef ctx, JSValueRef locationRef, JSValueRef xRef);
    void uniform2i(JSContextRef ctx, JSValueRef locationRef, JSValueRef xRef, JSValueRef yRef);
    void uniform3i(JSContextRef ctx, JSValueRef locationRef, JSValueRef xRef, JSValueRef yRef,
                   JSValueRef zRef);
    void uniform4i(JSContextRef ctx, JSValueRef locationRef, JSValueRef xRef, JSValueRef yRef,
                   JSValueRef zRef, JSValueRef wRef);
    void uniform1fv(JSContextRef ctx, JSValueRef locationRef, JSValueRef dataRef);
    void uniform2fv(JSContextRef ctx, JSValueRef locationRef, JSValueRef dataRef);
    void uniform3fv(JSContextRef ctx, JSValueRef locationRef, JSValueRef dataRef);
    void uniform4fv(JSContextRef ctx, JSValueRef locationRef, JSValueRef dataRef);
    void uniform1iv(JSContextRef ctx, JSValueRef locationRef, JSValueRef dataRef);
    void uniform2iv(JSContextRef ctx, JSValueRef locationRef, JSValueRef dataRef);
    void uniform3iv(JSContextRef ctx, JSValueRef locationRef, JSValueRef dataRef);
    void uniform4iv(JSContextRef ctx, JSValueRef locationRef, JSValueRef dataRef);
    // Transpose goes to GL as given (OpenGL ES 2 refuses true).
    void uniformMatrix2fv(JSContextRef ctx, JSValueRef locationRef, GLboolean transpose, JSValueRef dataRef);
    void uniformMatrix3fv(JSContextRef ctx, JSValueRef locationRef, GLboolean transpose, JSValueRef dataRef);
    void uniformMatrix4fv(JSContextRef ctx, JSValueRef locationRef, GLboolean transpose, JSValueRef dataRef);

    // Vertex attributes (attributes.cpp). A context here has client arrays as OpenGL ES allows them,
    // which WebGL has not: a pointer with an offset and no array buffer is refused, and so is a draw
    // while an enabled attribute or an element draw has no buffer (INVALID_OPERATION, no GL call). The
    // check is kept between draws and made again only after a call that can change its answer.
    // Any non-empty multiple of the component count; the first values are taken.
    void vertexAttrib1fv(JSContextRef ctx, GLuint indx, JSValueRef valueRef);
    void vertexAttrib2fv(JSContextRef ctx, GLuint indx, JSValueRef valueRef);
    void vertexAttrib3fv(JSContextRef ctx, GLuint indx, JSValueRef valueRef);
    void vertexAttrib4fv(JSContextRef ctx, GLuint indx, JSValueRef valueRef);
    void vertexAttribPointer(GLuint indx, GLint size, GLenum type, GLboolean normalized, GLsizei stride,
                             GLintptr offset);
    void enableVertexAttribArray(GLuint index);
    void disableVertexAttribArray(GLuint index);
    JSValueRef getVertexAttrib(JSContextRef ctx, GLuint index, GLenum pname);
    JSValueRef getVertexAttribOffset(JSContextRef ctx, GLuint index, GLenum pname);
    // The extension's, on OpenGL ES 3's own call, which version 2 makes too.
    void vertexAttribDivisorANGLE(GLuint index, GLuint divisor);
    // A call that can change whether draws may read attributes and indices, or how many: the checks are
    // made again at the next draw.
    void vertexStateDidChange() { _drawLimits.vertexStateDidChange(); }

    // One GL call each: vertexAttrib1f … 4f, the fixed-function state, flush and finish, and version 2's
    // integer attribute values and the transform feedback steps.
    VL_WEBGL_PASS_THROUGH_CALLS(VL_WEBGL_DECLARE_PASS_THROUGH);

    // Drawing (drawing.cpp): draws and clear set needsPresenting.
    void drawArrays(GLenum mode, GLint first, GLsizei count);
    void drawElements(GLenum mode, GLsizei count, GLenum type, GLintptr offset);
    // The instanced draws for their extension, on OpenGL ES 3's own calls.
    void drawArraysInstancedANGLE(GLenum mode, GLint first, GLsizei count, GLsizei instanceCount);
    void drawElementsInstancedANGLE(GLenum mode, GLsizei count, GLenum type, GLintptr indices,
                                    GLsizei instanceCount);
    void clear(GLbitfield mask);
    JSValueRef isEnabled(JSContextRef ctx, GLenum cap);

    // Pixel store, uploads and read-back (pixels.cpp, uploads.cpp, video.cpp, textures.cpp). Misuse that
    // a script survives warns on its console (two kinds of wrong image source as errors) and uploads
    // nothing; GL's errors stay in GL. Every size is counted in 64 bits: one too large counts as too
    // small. A size from a script beyond the largest texture allocates nothing.
    // The WebGL flags are kept raw; version 1 passes only the two alignments to GL, version 2 all names.
    void pixelStorei(GLenum pname, GLint param);
    uint32_t unpackFlipY() const { return _unpackFlipY; }
    uint32_t premultiplyAlpha() const { return _premultiplyAlpha; }
    // The forms of texImage2D and texSubImage2D by their argument count. A texture handed in by the
    // binding is taken as the source; else the value is a video, another picture (a canvas, ImageData, a
    // canvas image, an image bitmap) or, for the nine-argument forms, pixels in a typed array or null.
    void texImage2DWithArgc6(JSContextRef ctx, GLenum target, GLint level, GLint internalformat,
                             GLenum format, GLenum type, JSValueRef drawableRef,
                             const std::shared_ptr<VLGLTexture>& texture);
    void texImage2DWithArgc9(JSContextRef ctx, GLenum target, GLint level, GLint internalformat,
                             GLsizei width, GLsizei height, GLint border, GLenum format, GLenum type,
                             JSValueRef drawableRef, const std::shared_ptr<VLGLTexture>& texture);
    void texSubImage2DWithArgc7(JSContextRef ctx, GLenum target, GLint level, GLint xoffset, GLint yoffset,
                                GLenum format, GLenum type, JSValueRef drawableRef,
                                const std::shared_ptr<VLGLTexture>& texture);
    void texSubImage2DWithArgc9(JSContextRef ctx, GLenum target, GLint level, GLint xoffset, GLint yoffset,
                                GLsizei width, GLsizei height, GLenum format, GLenum type,
                                JSValueRef dataRef);
    void compressedTexImage2D(JSContextRef ctx, GLenum target, GLint level, GLenum internalformat,
                              GLsizei width, GLsizei height, GLint border, JSValueRef dataRef);
    void compressedTexSubImage2D(JSContextRef ctx, GLenum target, GLint level, GLint xoffset, GLint yoffset,
                                 GLsizei width, GLsizei height, GLenum format, JSValueRef dataRef);
    // From the read framebuffer (resolved when it is the multisampled default one).
    void copyTexImage2D(GLenum target, GLint level, GLenum internalformat, GLint x, GLint y, GLsizei width,
                        GLsizei height);
    void copyTexSubImage2D(GLenum target, GLint level, GLint xoffset, GLint yoffset, GLint x, GLint y,
                           GLsizei width, GLsizei height);
    // Into the view's own bytes, when its kind fits the type and it holds them all.
    void readPixels(JSContextRef ctx, GLint x, GLint y, GLsizei width, GLsizei height, GLenum format,
                    GLenum type, JSValueRef dataRef);
    // Filters and wraps are kept in the texture and take effect at once; other names go to GL.
    void texParameterf(GLenum target, GLenum pname, GLfloat param);
    void texParameteri(GLenum target, GLenum pname, GLint param);
    JSValueRef getTexParameter(JSContextRef ctx, GLenum target, GLenum pname);
    void generateMipmap(GLenum target);
    // A video's frame: 0 when the value is no video, 1 when handled (uploaded, or nothing to upload), 2
    // when the fallback through a frame texture is to upload it. `prepare` binds the target and answers
    // its name. Width and height -1 take the frame's size.
    int _uploadVideo(JSValueRef value, GLenum target, GLint level, GLint internalformat, GLsizei width,
                     GLsizei height, GLenum format, GLenum type, bool sub, GLint xoffset, GLint yoffset,
                     const std::function<GLuint()>& prepare);
    // Makes GL record INVALID_VALUE, as an upload of a video without a size does.
    static void _noVideoError();

    // Version 2 (…2Buffers.cpp, …2Framebuffers.cpp, …2Uniforms.cpp, …2Drawing.cpp, …2Objects.cpp,
    // …2Uploads.cpp). Offsets and lengths in elements come as script numbers, up to 2^32 and past it:
    // every size is counted in 64 bits, and one that does not fit counts as out of bounds.
    // Whether the buffer binding (PIXEL_UNPACK_BUFFER_BINDING, PIXEL_PACK_BUFFER_BINDING) names a buffer.
    bool isPixelBufferBound(GLenum binding);
    // Whether the draw (or, for READ_FRAMEBUFFER, the read) framebuffer is the default one.
    bool _de2_isDefaultFramebufferBound(GLenum target);
    // Whether a call would change the drawing buffer's own attachments (the default framebuffer bound to
    // the target) or storage (no renderbuffer of the script's bound), which the context presents and
    // reads itself: WebGL refuses it, INVALID_OPERATION recorded.
    bool refusesDefaultFramebufferChange(GLenum target);
    bool refusesDefaultRenderbufferChange(GLenum target);
    // The active unit's texture for the target, bound with its pixels kept (an immutable shared storage
    // is copied first), or nullptr.
    std::shared_ptr<VLGLTexture> _de2_prepareTexture(GLenum target);
    // The enums of the list; for the default framebuffer COLOR, DEPTH and STENCIL become attachments.
    std::vector<GLenum> _de2_attachments(JSContextRef ctx, GLenum target, JSValueRef attachmentsRef);

    // Buffers: the range of a view from srcOffset, length elements long (0: the rest), else a warning.
    void bufferData(JSContextRef ctx, GLenum target, JSValueRef dataRef, GLenum usage, uint64_t srcOffset,
                    uint64_t length);
    void bufferSubData(JSContextRef ctx, GLenum target, GLintptr dstByteOffset, JSValueRef dataRef,
                       uint64_t srcOffset, uint64_t length);
    void copyBufferSubData(GLenum readTarget, GLenum writeTarget, GLintptr readOffset, GLintptr writeOffset,
                           GLsizeiptr size);
    // Into the view's range through a read mapping; nothing when the mapping fails.
    void getBufferSubData(JSContextRef ctx, GLenum target, GLintptr srcByteOffset, JSValueRef dstBufferRef,
                          uint64_t dstOffset, uint64_t length);

    // Framebuffers and renderbuffers. The default framebuffer is a framebuffer object here, so BACK
    // and COLOR/DEPTH/STENCIL are mapped to its attachments, which GL takes.
    void blitFramebuffer(GLint srcX0, GLint srcY0, GLint srcX1, GLint srcY1, GLint dstX0, GLint dstY0,
                         GLint dstX1, GLint dstY1, GLbitfield mask, GLenum filter);
    void framebufferTextureLayer(JSContextRef ctx, GLenum target, GLenum attachment, JSValueRef textureRef,
                                 GLint level, GLint layer);
    void invalidateFramebuffer(JSContextRef ctx, GLenum target, JSValueRef attachmentsRef);
    void invalidateSubFramebuffer(JSContextRef ctx, GLenum target, JSValueRef attachmentsRef, GLint x,
                                  GLint y, GLsizei width, GLsizei height);
    void readBuffer(GLenum src);
    void drawBuffers(JSContextRef ctx, JSValueRef buffersRef);
    void renderbufferStorageMultisample(GLenum target, GLsizei samples, GLenum internalformat, GLsizei width,
                                        GLsizei height);
    // SAMPLES only, as an Int32Array; null for any other name.
    JSValueRef getInternalformatParameter(JSContextRef ctx, GLenum target, GLenum internalformat,
                                          GLenum pname);
    void texStorage2D(GLenum target, GLsizei levels, GLenum internalformat, GLsizei width, GLsizei height);
    void texStorage3D(GLenum target, GLsizei levels, GLenum internalformat, GLsizei width, GLsizei height,
                      GLsizei depth);

    // Uniforms and attributes: glUniform1ui … 4ui by the count (another count does nothing); the 21
    // array calls by index (VLWebGL2UniformFunction), made only for a whole non-empty number of values.
    void uniformui(JSContextRef ctx, GLuint components, JSValueRef locationRef, GLuint x, GLuint y, GLuint z,
                   GLuint w);
    void uniformv(JSContextRef ctx, GLuint function, JSValueRef locationRef, GLboolean transpose,
                  JSValueRef dataRef, uint64_t srcOffset, uint64_t srcLength);
    JSValueRef getFragDataLocation(JSContextRef ctx, JSValueRef programRef, JSValueRef nameRef);
    void vertexAttribI4iv(JSContextRef ctx, GLuint index, JSValueRef valuesRef);
    void vertexAttribI4uiv(JSContextRef ctx, GLuint index, JSValueRef valuesRef);
    // Refused as vertexAttribPointer is, with an offset and no array buffer.
    void vertexAttribIPointer(GLuint index, GLint size, GLenum type, GLsizei stride, GLintptr offset);

    // Drawing and clearing set needsPresenting; a clear with too few values does nothing at all.
    void drawArraysInstanced(GLenum mode, GLint first, GLsizei count, GLsizei instanceCount);
    void drawElementsInstanced(GLenum mode, GLsizei count, GLenum type, GLintptr offset,
                               GLsizei instanceCount);
    void drawRangeElements(GLenum mode, GLuint start, GLuint end, GLsizei count, GLenum type,
                           GLintptr offset);
    void clearBufferfi(GLenum buffer, GLint drawbuffer, GLfloat depth, GLint stencil);
    void clearBufferfv(JSContextRef ctx, GLenum buffer, GLint drawbuffer, JSValueRef valuesRef,
                       uint64_t srcOffset);
    void clearBufferiv(JSContextRef ctx, GLenum buffer, GLint drawbuffer, JSValueRef valuesRef,
                       uint64_t srcOffset);
    void clearBufferuiv(JSContextRef ctx, GLenum buffer, GLint drawbuffer, JSValueRef valuesRef,
                        uint64_t srcOffset);

    // Queries, samplers, syncs and transform feedback (…2Objects.cpp). A bound query, sampler,
    // transform feedback or indexed buffer is kept from the collector under its retained key.
    void beginQuery(JSContextRef ctx, GLenum target, JSValueRef queryRef);
    void endQuery(JSContextRef ctx, GLenum target);
    JSValueRef getQuery(JSContextRef ctx, GLenum target, GLenum pname);
    JSValueRef getQueryParameter(JSContextRef ctx, JSValueRef queryRef, GLenum pname);
    void bindSampler(JSContextRef ctx, GLuint unit, JSValueRef samplerRef);
    void samplerParameteri(JSContextRef ctx, JSValueRef samplerRef, GLenum pname, GLint param);
    void samplerParameterf(JSContextRef ctx, JSValueRef samplerRef, GLenum pname, GLfloat param);
    JSValueRef getSamplerParameter(JSContextRef ctx, JSValueRef samplerRef, GLenum pname);
    // WAIT_FAILED without a sync of this context.
    JSValueRef clientWaitSync(JSContextRef ctx, JSValueRef syncRef, GLbitfield flags, uint64_t timeout);
    void waitSync(JSContextRef ctx, JSValueRef syncRef, GLbitfield flags);
    JSValueRef getSyncParameter(JSContextRef ctx, JSValueRef syncRef, GLenum pname);
    void bindTransformFeedback(JSContextRef ctx, GLenum target, JSValueRef transformFeedbackRef);
    void transformFeedbackVaryings(JSContextRef ctx, JSValueRef programRef, JSValueRef varyingsRef,
                                   GLenum bufferMode);
    JSValueRef getTransformFeedbackVarying(JSContextRef ctx, JSValueRef programRef, GLuint index);
    void bindBufferBase(JSContextRef ctx, GLenum target, GLuint index, JSValueRef bufferRef);
    void bindBufferRange(JSContextRef ctx, GLenum target, GLuint index, JSValueRef bufferRef, GLintptr offset,
                         GLsizeiptr size);
    JSValueRef getIndexedParameter(JSContextRef ctx, GLenum target, GLuint index);
    // Uniform blocks.
    JSValueRef getUniformIndices(JSContextRef ctx, JSValueRef programRef, JSValueRef uniformNamesRef);
    JSValueRef getActiveUniforms(JSContextRef ctx, JSValueRef programRef, JSValueRef uniformIndicesRef,
                                 GLenum pname);
    JSValueRef getUniformBlockIndex(JSContextRef ctx, JSValueRef programRef, JSValueRef uniformBlockNameRef);
    JSValueRef getActiveUniformBlockParameter(JSContextRef ctx, JSValueRef programRef,
                                              GLuint uniformBlockIndex, GLenum pname);
    JSValueRef getActiveUniformBlockName(JSContextRef ctx, JSValueRef programRef, GLuint uniformBlockIndex);
    void uniformBlockBinding(JSContextRef ctx, JSValueRef programRef, GLuint uniformBlockIndex,
                             GLuint uniformBlockBinding);

    // Version 2 uploads (…2Uploads.cpp): a typed array whose kind fits the type, an offset into the
    // bound PIXEL_UNPACK_BUFFER, or a picture converted to the format and type. Width and height -1 take
    // the picture's size.
    void texImage2D(JSContextRef ctx, GLenum target, GLint level, GLint internalformat, GLsizei width,
                    GLsizei height, GLint border, GLenum format, GLenum type, JSValueRef sourceRef,
                    uint64_t srcOffset);
    void texSubImage2D(JSContextRef ctx, GLenum target, GLint level, GLint xoffset, GLint yoffset,
                       GLsizei width, GLsizei height, GLenum format, GLenum type, JSValueRef sourceRef,
                       uint64_t srcOffset);
    void texImage3D(JSContextRef ctx, GLenum target, GLint level, GLint internalformat, GLsizei width,
                    GLsizei height, GLsizei depth, GLint border, GLenum format, GLenum type,
                    JSValueRef sourceRef, uint64_t srcOffset);
    void texSubImage3D(JSContextRef ctx, GLenum target, GLint level, GLint xoffset, GLint yoffset,
                       GLint zoffset, GLsizei width, GLsizei height, GLsizei depth, GLenum format,
                       GLenum type, JSValueRef sourceRef, uint64_t srcOffset);
    // The byte count and data (or PIXEL_UNPACK_BUFFER offset) as the script class prepared them.
    void compressedTexImage2D(GLenum target, GLint level, GLenum internalformat, GLsizei width,
                              GLsizei height, GLint border, GLsizei imageSize, const void* data);
    void compressedTexSubImage2D(GLenum target, GLint level, GLint xoffset, GLint yoffset, GLsizei width,
                                 GLsizei height, GLenum format, GLsizei imageSize, const void* data);
    void compressedTexImage3D(GLenum target, GLint level, GLenum internalformat, GLsizei width,
                              GLsizei height, GLsizei depth, GLint border, GLsizei imageSize,
                              const void* data);
    void compressedTexSubImage3D(GLenum target, GLint level, GLint xoffset, GLint yoffset, GLint zoffset,
                                 GLsizei width, GLsizei height, GLsizei depth, GLenum format,
                                 GLsizei imageSize, const void* data);
    void copyTexSubImage3D(GLenum target, GLint level, GLint xoffset, GLint yoffset, GLint zoffset, GLint x,
                           GLint y, GLsizei width, GLsizei height);
    // Into a view of the kind from dstOffset, or (a number) into the bound PIXEL_PACK_BUFFER.
    void readPixels2(JSContextRef ctx, GLint x, GLint y, GLsizei width, GLsizei height, GLenum format,
                     GLenum type, JSValueRef dstRef, uint64_t dstOffset);
    // Runs the block with no PIXEL_UNPACK_BUFFER and the unpack store at its defaults, restored after.
    void _de2_withDefaultUnpackState(const std::function<void()>& block);

    // For the kinds and for tests.
    int16_t bufferWidth() const { return _bufferWidth; }
    int16_t bufferHeight() const { return _bufferHeight; }
    GLuint viewFrameBuffer() const { return _viewFrameBuffer; }
    GLuint viewRenderBuffer() const { return _viewRenderBuffer; }
    GLuint msaaFrameBuffer() const { return _msaaFrameBuffer; }
    GLuint msaaRenderBuffer() const { return _msaaRenderBuffer; }
    GLuint depthStencilBuffer() const { return _depthStencilBuffer; }
    GLuint boundFrameBuffer() const { return _boundFrameBuffer; }
    GLuint boundReadFrameBuffer() const { return _boundReadFrameBuffer; }
    GLuint boundRenderBuffer() const { return _boundRenderBuffer; }
    const VLWebGLObjectTable& buffers() const { return _buffers; }
    const VLWebGLObjectTable& textures() const { return _textures; }
    const std::vector<std::shared_ptr<VLGLTexture>>& adoptedTextures() const { return _collected.textures(); }
    const std::map<std::string, VLWebGLHeldValue>& retainedBindings() const { return _retainedBindings; }
    size_t activeTextureUnit() const { return _activeTexture; }
    const VLWebGLTextureUnit& textureUnit(size_t unit) const { return _textureUnits[unit]; }
    const VLWebGLHeldValue& activeBufferObject() const { return _activeBufferObject; }
    const VLWebGLHeldValue& activeFramebufferObject() const { return _activeFramebufferObject; }
    const VLWebGLHeldValue& activeRenderbufferObject() const { return _activeRenderbufferObject; }
    const VLWebGLHeldValue& activeVertexArrayObject() const { return _activeVertexArrayObject; }

protected:
    // Stores the size read back from the drawing buffer.
    void setBufferSize(int16_t width, int16_t height);
    // With the view framebuffer and renderbuffer bound, gives the renderbuffer storage through the block,
    // attaches it, takes the size GL made as the drawing buffer's, sizes the other buffers, sets the
    // viewport and clears. The kinds restore the script's bindings afterwards.
    void attachViewStorage(const std::function<void()>& storage);

private:
    // makeContextCurrent for every call: at once while this is the thread's rendering context and its
    // own EGL context is current, which nothing else shares. The calls kept back are made then.
    void makeCurrent() {
        makeCurrentKeepingCalls();
        if (!_deferredCalls.empty())
            _deferredCalls.make();
    }
    // For the calls that are kept back themselves (uniforms and draws).
    void makeCurrentKeepingCalls() {
        if (_serial != tCurrentSerial || !glContext()->isCurrent())
            makeCurrentAgain();
    }
    void makeCurrentAgain();
    // Room for one more kept call: a full list is made first.
    void makeRoomForDeferredCall() {
        if (_deferredCalls.full())
            makeCurrent();
    }
    std::shared_ptr<VLCanvasWebGLRenderingContext> sharedWebGLFromThis();
    // The wrapper of the kind behind the value when this context made it, else nullptr: another
    // context's objects count as no object here, so that their names never reach this context's GL.
    template <typename Wrapper = VLWebGLObjectJSBindingBase>
    Wrapper* ownObject(JSContextRef ctx, JSValueRef value);
    // The name of an object argument: 0 for none (missing, null or undefined), the index of a wrapper of
    // this context, else kVLWebGLInvalidObjectName.
    GLuint objectName(JSContextRef ctx, JSValueRef value);
    // The WebGL 2 form: 0 for anything but a wrapper of this context whose name reads positive.
    GLuint objectName2(JSContextRef ctx, JSValueRef value);
    std::shared_ptr<VLGLTexture> ownTexture(JSContextRef ctx, JSValueRef value);
    // The fence of a "WebGLSync" of this context, or nullptr.
    GLsync ownSync(JSContextRef ctx, JSValueRef syncRef);
    // ownObject for the calls scripts make most (bindTexture, uniforms): the few wrappers met last are
    // found without asking the engine.
    // The cache keeps wrappers of the kind only (as the kind or as a base of it).
    template <typename Wrapper, typename Kept>
    Wrapper* recentObject(JSContextRef ctx, JSValueRef value, VLWebGLRecentWrappers<Kept>& recent);
    // The wrapper's script object, or nullptr without a binding context.
    JSValueRef scriptObject(JSContextRef ctx, const std::shared_ptr<VLWebGLObjectJSBindingBase>& wrapper);
    // Made current, a name from makeName and a wrapper of the kind for it, entered in the table; its
    // script object, or null when GL gave no name.
    template <typename Wrapper, typename MakeName>
    JSValueRef createNamed(JSContextRef ctx, VLWebGLObjectTable& table, MakeName makeName);
    // The delete of a name held in the table: made current, deleted by the call, out of the table.
    void deleteTabled(VLWebGLObjectTable& table, GLuint name, void (*deleteName)(GLuint));
    // The slot lets the value go when it holds that very object; then the wrapper is invalidated.
    void deleteObject(VLWebGLHeldValue* activeSlot, JSContextRef ctx, JSValueRef objectRef);
    JSValueRef isObject(JSContextRef ctx, GLuint name, GLboolean (*is)(GLuint));
    // The unit's slot for a target, or nullptr for a target this version does not bind.
    VLWebGLTextureBinding* textureSlot(VLWebGLTextureUnit& unit, GLenum bindTarget);
    // The texture's table entry follows a changed GL name.
    void retagTexture(GLuint oldName, GLuint newName);
    // The lists GL may write where one value is asked for, at most this long.
    void sizeScratch();
    // Every GL name the context still holds, deleted in its context.
    void deleteGLObjects();
    // Once per turn of the JavaScript thread, after the collections of the turn: the collected objects
    // that nothing uses any more are freed.
    void sweepCollectedObjectsLater();
    void sweepCollectedObjects();
    // The global context of the binding context while it is bound, else nullptr.
    JSGlobalContextRef scriptContext() const;
    // Unprotects the value in the binding context's global context; once that is gone, the value went
    // with it and is only forgotten.
    void releaseHeld(VLWebGLHeldValue& held);
    // The location of a "WebGLUniformLocation" of this context read after the link, -1 (which GL ignores)
    // for anything else; nothing, INVALID_OPERATION recorded, for one of another link.
    std::optional<GLint> uniformLocation(JSContextRef ctx, JSValueRef locationRef, uint64_t link);
    // A log or source: its length from the parameter, its text from GL, as a script string.
    JSValueRef objectText(JSContextRef ctx, GLuint object, void (*parameter)(GLuint, GLenum, GLint*),
                          GLenum lengthName, void (*text)(GLuint, GLsizei, GLsizei*, GLchar*));
    // A "WebGLActiveInfo" of the attribute or uniform at the index, or null.
    JSValueRef _activeInfo(JSContextRef ctx, GLuint program, GLuint index, GLenum maxLengthName,
                           void (*query)(GLuint, GLuint, GLsizei, GLsizei*, GLint*, GLenum*, GLchar*));
    // The type of the active uniform that has the location, or 0.
    GLenum uniformType(GLuint program, GLint location);
    // A uniform's value by its type; nullptr for a type that has no answer of its own.
    JSValueRef uniformValue(JSContextRef ctx, GLuint program, GLint location, GLenum type);
    // Each number read for the value type, the call kept back.
    template <typename Value, typename Set, typename... Numbers>
    void uniformScalars(JSContextRef ctx, JSValueRef locationRef, Set set, Numbers... numbers);
    template <typename Value>
    void uniformVector(JSContextRef ctx, JSValueRef locationRef, JSValueRef dataRef, size_t components,
                       void (*set)(GLint, GLsizei, const Value*));
    void uniformMatrix(JSContextRef ctx, JSValueRef locationRef, GLboolean transpose, JSValueRef dataRef,
                       size_t components, void (*set)(GLint, GLsizei, GLboolean, const GLfloat*));
    void vertexAttribVector(JSContextRef ctx, GLuint indx, JSValueRef valueRef, size_t components,
                            void (*set)(GLuint, const GLfloat*));
    // Whether a pointer call must be refused: an offset without an array buffer (INVALID_OPERATION).
    bool refusesClientPointer(GLintptr offset);
    template <typename Value>
    void vertexAttribIVector(JSContextRef ctx, GLuint index, JSValueRef valuesRef,
                             void (*set)(GLuint, const Value*));
    // A clear of one draw buffer with values from the list at the offset: four for COLOR (always for
    // unsigned ones), else one; fewer do nothing.
    template <typename Value>
    void clearBufferValues(JSContextRef ctx, GLenum buffer, GLint drawbuffer, JSValueRef valuesRef,
                           uint64_t srcOffset, void (*clear)(GLenum, GLint, const Value*));
    // Whether a draw may run with the error its checks found; a refused one records it.
    bool acceptsDraw(GLenum error) { return error == GL_NO_ERROR || refuseDraw(error); }
    bool refuseDraw(GLenum error);
    // The bytes of a typed array for an upload of the size, format and type: nothing (no upload) when
    // the kind does not fit the type (silently) or the view is too small (with a warning naming the
    // function); for no data or null, zeros, or no bytes at all for a size beyond the largest texture
    // (GL refuses it). Flipped and premultiplied as the pixel store says, in a copy, else in place.
    struct Pixels {
        const void* bytes = nullptr;
        std::unique_ptr<uint8_t[]> copy;
    };
    std::optional<Pixels> _uploadPixels(JSContextRef ctx, JSValueRef dataRef, GLsizei width, GLsizei height,
                                        GLenum format, GLenum type, const char* function);
    // The range of a buffer call's source, else nothing with the function's warning.
    const void* _de2_bufferSource(JSContextRef ctx, JSValueRef dataRef, uint64_t srcOffset, uint64_t length,
                                  const char* function, uint64_t* bytes);
    // The bytes of an unpack image of `size` bytes in rows `stride` apart (`rowBytes` of pixels each),
    // flipped and premultiplied in a copy when the flags ask it of the format and type; nothing when
    // memory runs out (recorded).
    std::optional<Pixels> _unpackedPixels(const uint8_t* bytes, uint64_t size, uint64_t stride,
                                          uint64_t rowBytes, GLsizei height, GLenum format, GLenum type);
    // Version 2 array sources: none (resolved, no pixels), an offset into the PIXEL_UNPACK_BUFFER, or a
    // typed array of the type holding the image under the unpack store. Not resolved for an ArrayBuffer
    // or another object, which may be a picture; invalid (with a warning naming the function) for a
    // source that can never upload.
    struct ResolvedPixels {
        Pixels pixels;
        bool invalid = false;
    };
    bool _de2_resolvePixels(JSContextRef ctx, JSValueRef sourceRef, uint64_t srcOffset, GLsizei width,
                            GLsizei height, GLsizei depth, GLenum format, GLenum type, const char* function,
                            ResolvedPixels* resolved);
    // A picture's pixels in the format and type, depth layers cut from it by the unpack store; width and
    // height -1 take its size (written back). Nothing for no picture (an error naming the function),
    // an empty one, a pair that does not convert (a warning) or memory running out (recorded).
    std::optional<std::vector<uint8_t>> _de2_pixelsFromDrawable(JSContextRef ctx, JSValueRef sourceRef,
                                                                GLenum format, GLenum type,
                                                                const char* function, GLsizei* width,
                                                                GLsizei* height, GLsizei depth);
    // The flow of the four version 2 uploads once their texture is ready: array data or an offset (2D
    // only with sizes not negative), else a picture under the default unpack state. The upload makes
    // the GL call with the sizes and pixels (none where GL is to refuse the sizes), told when they are
    // a picture's.
    using ImageUpload = std::function<void(GLsizei width, GLsizei height, const void* pixels, bool picture)>;
    void _de2_uploadImage(JSContextRef ctx, JSValueRef sourceRef, uint64_t srcOffset, GLsizei width,
                          GLsizei height, GLsizei depth, bool layered, GLenum format, GLenum type,
                          const char* function, const ImageUpload& upload);
    // The straight RGBA pixels of a picture source, flipped as the flags and the source say, with its
    // size; nothing for no picture.
    std::optional<std::vector<uint8_t>> _de2_drawablePixels(const std::shared_ptr<VLGLTexture>& source,
                                                            int32_t* sourceWidth, int32_t* sourceHeight);
    // Whether an image at the offsets and sizes lies within what the target can hold; else INVALID_VALUE
    // is recorded with no GL call (Mesa's checks of such sizes overflow). Negative values go to GL.
    bool _de2_imageFits(GLenum target, GLint x, GLint y, GLint z, GLsizei width, GLsizei height,
                        GLsizei depth);
    // A video's current frame in a texture of its own, else the drawable's texture.
    static std::shared_ptr<VLGLTexture> _sourceTexture(const std::shared_ptr<VLCanvasDrawable>& drawable);
    // The active unit's texture for an upload to the target (TEXTURE_2D or a cube face), the target it
    // binds to and its name before the upload; nothing for another target, or with no texture bound
    // (INVALID_OPERATION, where OpenGL ES would fill its default texture).
    struct UploadTarget {
        std::shared_ptr<VLGLTexture> texture;
        GLenum bindTarget = 0;
        GLuint oldName = 0;
    };
    std::optional<UploadTarget> _preTexImage2D(GLenum target);
    // After an upload: a changed name moves the texture's table entry, and the texture is bound again.
    void _sufTexImage2D(const UploadTarget& upload);
    // Picture sources: at the given size (cropped or padded), or at the source's own.
    void _midTexImage2dWithArgc9(GLenum target, GLint level, GLint internalformat, GLsizei width,
                                 GLsizei height, GLenum format, GLenum type, const UploadTarget& upload,
                                 const std::shared_ptr<VLGLTexture>& source);
    void _sufTexImage2dWithArgc6(GLenum target, GLint level, GLint internalformat, GLenum format, GLenum type,
                                 const UploadTarget& upload, const std::shared_ptr<VLGLTexture>& source);
    template <typename Value>
    void texParameter(GLenum target, GLenum pname, Value param, void (*set)(GLenum, GLenum, Value));
    // Whether a rectangle of a texture image lies within what a texture can hold; else INVALID_VALUE is
    // recorded as GL would record it, with no GL call: Mesa's own check of such values overflows and
    // ends the process (glTexImage2D 2^26 wide, glTexSubImage2D at offsets near 2^31).
    bool rectangleFits(GLint x, GLint y, GLsizei width, GLsizei height);
    // Whether the target may take the source's storage instead of a copy of its pixels.
    bool sharesSource(GLenum target, GLint level, GLsizei width, GLsizei height, VLGLTexture& source);
    // The source's RGBA pixels cropped or padded to the size, flipped and un-premultiplied as the pixel
    // store and the source say; empty for a size beyond the largest texture, which GL refuses without
    // pixels; nothing when memory runs out (recorded).
    std::optional<std::vector<uint8_t>> _pixelsOfSourceTexture(VLGLTexture& source, GLsizei width,
                                                               GLsizei height);
    void warn(const std::string& text);
    void consoleError(const std::string& text);
    // Every value held, taken out (still protected).
    std::vector<JSValueRef> takeScriptValues();
    // Unprotects them on the JavaScript thread: at once there, else posted there; nothing once the
    // binding context's global context is gone.
    void dropScriptValues(std::vector<JSValueRef> values);
    JSValueRef getParameterBinding(JSContextRef ctx, GLenum pname, const VLWebGLObjectTable& table);
    // Whether this context offers the extension on its GL.
    bool offersExtension(const VLWebGLExtension& extension);

    // Read by every call: initial-exec, as the library is loaded with its program, costs no call to find.
    static thread_local uint64_t tCurrentSerial __attribute__((tls_model("initial-exec")));

    const uint64_t _version;
    const uint64_t _serial;
    int16_t _bufferWidth;
    int16_t _bufferHeight;
    GLuint _viewFrameBuffer = 0;
    GLuint _viewRenderBuffer = 0;
    GLuint _msaaFrameBuffer = 0;
    GLuint _msaaRenderBuffer = 0;
    GLuint _boundFrameBuffer = 0;
    GLuint _boundRenderBuffer = 0;
    GLuint _boundReadFrameBuffer = 0;
    GLuint _depthStencilBuffer = 0;
    VLWebGLObjectTable _renderbuffers;
    VLWebGLObjectTable _framebuffers;
    VLWebGLObjectTable _buffers;
    VLWebGLObjectTable _textures;
    VLWebGLObjectTable _programs;
    VLWebGLObjectTable _shaders;
    VLWebGLShaderCompiler _shaderCompiler;
    VLWebGLObjectTable _vertexArrays;
    VLWebGLObjectTable _queries;
    VLWebGLObjectTable _samplers;
    VLWebGLObjectTable _transformFeedbacks;
    VLWebGLCollectedObjects _collected;
    // Handed out by getExtension, by name.
    std::map<std::string, VLWebGLHeldValue> _extensions;
    struct GLStrings {
        std::optional<std::string> extensions;
        std::string version;
    };
    std::optional<GLStrings> _glStringsForTesting;
    std::map<std::string, VLWebGLHeldValue> _retainedBindings;
    std::array<VLWebGLTextureUnit, kTextureUnitCount> _textureUnits;
    size_t _activeTexture = 0;
    VLWebGLHeldValue _activeBufferObject;
    VLWebGLHeldValue _activeFramebufferObject;
    VLWebGLHeldValue _activeRenderbufferObject;
    VLWebGLHeldValue _activeVertexArrayObject;
    uint32_t _unpackFlipY = 0;
    uint32_t _premultiplyAlpha = 0;
    // What the context refused itself, answered by getError before GL's errors.
    GLenum _syntheticError = GL_NO_ERROR;
    bool _lossReported = false;
    VLWebGLQueryScratch _scratch;
    VLWebGLDrawLimits _drawLimits;
    VLWebGLRecentWrappers<VLWebGLTextureJSBinding> _recentTextures;
    // Uniform locations only.
    VLWebGLRecentWrappers<VLWebGLObjectJSBindingBase> _recentLocations;
    VLWebGLProgramLinks _programLinks;
    VLWebGLDeferredCalls _deferredCalls;
};

template <typename Wrapper>
Wrapper* VLCanvasWebGLRenderingContext::ownObject(JSContextRef ctx, JSValueRef value) {
    Wrapper* wrapper = VLJSArgument<Wrapper*>::read(ctx, value);
    return wrapper && wrapper->belongsTo(*this) ? wrapper : nullptr;
}

template <typename Wrapper, typename Kept>
Wrapper* VLCanvasWebGLRenderingContext::recentObject(JSContextRef ctx, JSValueRef value,
                                                     VLWebGLRecentWrappers<Kept>& recent) {
    if (Kept* wrapper = recent.find(value))
        return static_cast<Wrapper*>(wrapper);
    Wrapper* wrapper = ownObject<Wrapper>(ctx, value);
    if (wrapper)
        recent.remember(*wrapper);
    return wrapper;
}
