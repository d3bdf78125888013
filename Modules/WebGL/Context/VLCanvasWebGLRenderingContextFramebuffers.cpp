// A WebGL context's framebuffer attachments, renderbuffer storage, buffer data and the queries of all
// three.

#include "Modules/WebGL/Context/VLCanvasWebGLRenderingContext.h"

#include "Core/Engine/JS/VLJSValueBridge.h"
#include "Modules/Canvas/GL/VLGLTexture.h"
#include "Modules/Canvas/GL/VLGLWrappers.h"
#include "Modules/WebGL/Objects/VLWebGLObjectJSBindingBase.h"
#include "Modules/WebGL/Objects/VLWebGLTextureJSBinding.h"

#include <limits>
#include <optional>
#include <utility>

// Attaches images to framebuffers, sets renderbuffer storage, uploads buffer data, and answers
// attachment, renderbuffer and buffer queries. Changes aimed at the default framebuffer or default
// renderbuffer are refused with GL_INVALID_OPERATION by the two refuses helpers before GL is
// called. Uploads take their pointer and length from webGLBufferBytes, and each upload is reported
// to _drawLimits with the same bytes, so later draw checks know the buffer's size and contents.
// Object queries map returned GL names back to the script wrappers kept in _renderbuffers and
// _textures.
bool VLCanvasWebGLRenderingContext::refusesDefaultFramebufferChange(GLenum target) {
    const bool isTarget =
        target == GL_FRAMEBUFFER || target == GL_DRAW_FRAMEBUFFER || target == GL_READ_FRAMEBUFFER;
    // Other targets are not refused here and go on to GL.
    if (!isTarget || !_de2_isDefaultFramebufferBound(target))
        return false;
    recordError(GL_INVALID_OPERATION);
    return true;
}

bool VLCanvasWebGLRenderingContext::refusesDefaultRenderbufferChange(GLenum target) {
    // The tracked _boundRenderBuffer is compared, not a live GL query.
    if (target != GL_RENDERBUFFER || _boundRenderBuffer != defaultRenderbuffer())
        return false;
    recordError(GL_INVALID_OPERATION);
    return true;
}

void VLCanvasWebGLRenderingContext::framebufferRenderbuffer(JSContextRef ctx, GLenum target,
                                                            GLenum attachment, GLenum renderbuffertarget,
                                                            JSValueRef renderbufferRef) {
    makeCurrent();
    if (refusesDefaultFramebufferChange(target))
        return;
    // Null gives 0, which detaches the attachment.
    const GLuint name = objectName(ctx, renderbufferRef);
    // WebGL's combined depth-stencil point becomes two attachments, depth and stencil, of the same
    // renderbuffer.
    if (attachment == GL_DEPTH_STENCIL_ATTACHMENT) {
        glFramebufferRenderbuffer(target, GL_DEPTH_ATTACHMENT, renderbuffertarget, name);
        glFramebufferRenderbuffer(target, GL_STENCIL_ATTACHMENT, renderbuffertarget, name);
    } else {
        glFramebufferRenderbuffer(target, attachment, renderbuffertarget, name);
    }
}

void VLCanvasWebGLRenderingContext::framebufferTexture2D(JSContextRef ctx, GLenum target, GLenum attachment,
                                                         GLenum textarget, JSValueRef textureRef,
                                                         GLint level) {
    makeCurrent();
    if (refusesDefaultFramebufferChange(target))
        return;
    // A value that is not this context's texture gives null, and name 0 then detaches.
    std::shared_ptr<VLGLTexture> texture = ownTexture(ctx, textureRef);
    const GLenum bindTarget = _textureBindTargetForTarget(textarget);
    if (texture) {
        // This makes sure the texture has a GL name for the face without keeping pixels, then
        // rebinds the active unit's own texture, since _bindTargetTexture leaves this one bound.
        _bindTargetTexture(texture, textarget, bindTarget, false);
        _restoreActiveTextureBinding(bindTarget);
    }
    const GLuint name = texture ? texture->textureId() : 0;
    // Only version 1 splits the depth-stencil point; version 2 passes GL_DEPTH_STENCIL_ATTACHMENT
    // straight to GL.
    if (_version == 1 && attachment == GL_DEPTH_STENCIL_ATTACHMENT) {
        glFramebufferTexture2D(target, GL_DEPTH_ATTACHMENT, textarget, name, level);
        glFramebufferTexture2D(target, GL_STENCIL_ATTACHMENT, textarget, name, level);
    } else {
        glFramebufferTexture2D(target, attachment, textarget, name, level);
    }
}

void VLCanvasWebGLRenderingContext::renderbufferStorage(GLenum target, GLenum internalformat, GLsizei width,
                                                        GLsizei height) {
    makeCurrent();
    if (refusesDefaultRenderbufferChange(target))
        return;
    // WebGL's unsized GL_DEPTH_STENCIL becomes GL_DEPTH24_STENCIL8; every other format is passed
    // on unchanged.
    VLGLRenderbufferStorage(target, internalformat == GL_DEPTH_STENCIL ? GL_DEPTH24_STENCIL8 : internalformat,
                            width, height);
}

JSValueRef VLCanvasWebGLRenderingContext::checkFramebufferStatus(JSContextRef ctx, GLenum target) {
    makeCurrent();
    return JSValueMakeNumber(ctx, glCheckFramebufferStatus(target));
}

JSValueRef VLCanvasWebGLRenderingContext::getFramebufferAttachmentParameter(JSContextRef ctx, GLenum target,
                                                                            GLenum attachment, GLenum pname) {
    makeCurrent();
    const auto query = [&](GLenum name) {
        return _scratch.integer(
            [&](GLint* values) { glGetFramebufferAttachmentParameteriv(target, attachment, name, values); });
    };
    const GLint value = query(pname);
    // Only the object-name query needs the second lookup of the attachment type.
    if (pname != GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME)
        return JSValueMakeNumber(ctx, value);
    // The type decides which table maps the name. For example, type GL_TEXTURE with name 7 returns
    // the wrapper registered for 7 in _textures, and GL_NONE returns the plain number.
    switch (query(GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE)) {
    case GL_RENDERBUFFER:
        return _renderbuffers.jsObject(GLuint(value));
    case GL_TEXTURE:
        return _textures.jsObject(GLuint(value));
    default:
        return JSValueMakeNumber(ctx, value);
    }
}

JSValueRef VLCanvasWebGLRenderingContext::getRenderbufferParameter(JSContextRef ctx, GLenum target,
                                                                   GLenum pname) {
    makeCurrent();
    return JSValueMakeNumber(
        ctx, _scratch.integer([&](GLint* values) { glGetRenderbufferParameteriv(target, pname, values); }));
}

JSValueRef VLCanvasWebGLRenderingContext::getBufferParameter(JSContextRef ctx, GLenum target, GLenum pname) {
    makeCurrent();
    return JSValueMakeNumber(
        ctx, _scratch.integer([&](GLint* values) { glGetBufferParameteriv(target, pname, values); }));
}

namespace {

// The bytes of a typed array or ArrayBuffer, as GL counts them; nothing for any other value and for a
// view GL could not count.
std::optional<std::pair<const void*, GLsizeiptr>> webGLBufferBytes(JSContextRef ctx, JSValueRef value) {
    size_t length = 0;
    const void* bytes = value ? VLJSValueGetTypedArrayPtr(ctx, value, &length) : nullptr;
    // Null, non-typed values and lengths above the GLsizeiptr maximum all yield nullopt.
    if (!bytes || length > size_t(std::numeric_limits<GLsizeiptr>::max()))
        return std::nullopt;
    return std::pair{bytes, GLsizeiptr(length)};
}

} // namespace

void VLCanvasWebGLRenderingContext::bufferData(JSContextRef ctx, GLenum target, GLenum usage, GLsizeiptr size,
                                               JSValueRef dataRef, bool useSize) {
    makeCurrent();
    if (useSize) {
        // With useSize set, size bytes are allocated with no contents, and the draw limits receive
        // nullptr.
        VLGLBufferData(target, size, nullptr, usage);
        _drawLimits.bufferDataDidChange(target, usage, nullptr, size);
    } else if (auto data = webGLBufferBytes(ctx, dataRef)) {
        VLGLBufferData(target, data->second, data->first, usage);
        _drawLimits.bufferDataDidChange(target, usage, data->first, data->second);
    }
}

void VLCanvasWebGLRenderingContext::bufferSubData(JSContextRef ctx, GLenum target, GLintptr offset,
                                                  JSValueRef dataRef) {
    makeCurrent();
    if (auto data = webGLBufferBytes(ctx, dataRef)) {
        // The offset and range are left for GL to check against the buffer's size.
        glBufferSubData(target, offset, data->second, data->first);
        // The draw limits get the same offset and bytes GL received.
        _drawLimits.bufferSubDataDidChange(target, offset, data->first, data->second);
    }
}
