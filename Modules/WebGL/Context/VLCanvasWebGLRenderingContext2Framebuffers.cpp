// Version 2 framebuffers, renderbuffers and texture storage. The default framebuffer is a framebuffer
// object here, which GL refuses BACK and the default buffer names for: they are mapped to its
// attachments.

#include "Modules/WebGL/Context/VLCanvasWebGLRenderingContext.h"

#include "Modules/Canvas/GL/VLGLTexture.h"
#include "Modules/Canvas/GL/VLGLWrappers.h"
#include "Modules/WebGL/Context/VLWebGL2Arguments.h"
#include "Modules/WebGL/Context/VLWebGLJSValues.h"

namespace {

// The default buffer names an attachment list may hold. When the default framebuffer is bound,
// _de2_attachments rewrites them to that framebuffer's COLOR_ATTACHMENT0, DEPTH_ATTACHMENT and
// STENCIL_ATTACHMENT.
constexpr GLenum kWebGL2Color = 0x1800;
constexpr GLenum kWebGL2Depth = 0x1801;
constexpr GLenum kWebGL2Stencil = 0x1802;

} // namespace

// True when a nonzero buffer name is bound at the queried binding. Zero means nothing is bound.
bool VLCanvasWebGLRenderingContext::isPixelBufferBound(GLenum binding) {
    makeCurrent();
    GLint buffer = 0;
    glGetIntegerv(binding, &buffer);
    return buffer != 0;
}

// GL_READ_FRAMEBUFFER checks the read binding; any other target checks the draw binding. Callers
// must call makeCurrent first, because this method queries GL directly.
bool VLCanvasWebGLRenderingContext::_de2_isDefaultFramebufferBound(GLenum target) {
    GLint framebuffer = 0;
    glGetIntegerv(target == GL_READ_FRAMEBUFFER ? GL_READ_FRAMEBUFFER_BINDING : GL_DRAW_FRAMEBUFFER_BINDING,
                  &framebuffer);
    return GLuint(framebuffer) == defaultFramebuffer();
}

// Binds the texture active for target before a storage call. It returns null when there is none,
// and texStorage2D/3D then skip GL.
std::shared_ptr<VLGLTexture> VLCanvasWebGLRenderingContext::_de2_prepareTexture(GLenum target) {
    std::shared_ptr<VLGLTexture> texture = _activedTexture(target);
    if (texture)
        _bindTargetTexture(texture, target, _textureBindTargetForTarget(target), true);
    return texture;
}

// Rewrites names only while the default framebuffer is bound for target. Other values, and every
// list for other framebuffers, pass through unchanged. For example, [COLOR, DEPTH] with the
// default framebuffer bound becomes [COLOR_ATTACHMENT0, DEPTH_ATTACHMENT].
std::vector<GLenum> VLCanvasWebGLRenderingContext::_de2_attachments(JSContextRef ctx, GLenum target,
                                                                    JSValueRef attachmentsRef) {
    std::vector<GLenum> attachments = VLWebGLGetEnumArray(ctx, attachmentsRef);
    makeCurrent();
    if (!_de2_isDefaultFramebufferBound(target))
        return attachments;
    for (GLenum& attachment : attachments) {
        if (attachment == kWebGL2Color)
            attachment = GL_COLOR_ATTACHMENT0;
        else if (attachment == kWebGL2Depth)
            attachment = GL_DEPTH_ATTACHMENT;
        else if (attachment == kWebGL2Stencil)
            attachment = GL_STENCIL_ATTACHMENT;
    }
    return attachments;
}

void VLCanvasWebGLRenderingContext::blitFramebuffer(GLint srcX0, GLint srcY0, GLint srcX1, GLint srcY1,
                                                    GLint dstX0, GLint dstY0, GLint dstX1, GLint dstY1,
                                                    GLbitfield mask, GLenum filter) {
    makeCurrent();
    // Presenting is requested whichever framebuffer the blit writes to.
    setNeedsPresenting(true);
    glBlitFramebuffer(srcX0, srcY0, srcX1, srcY1, dstX0, dstY0, dstX1, dstY1, mask, filter);
}

void VLCanvasWebGLRenderingContext::framebufferTextureLayer(JSContextRef ctx, GLenum target,
                                                            GLenum attachment, JSValueRef textureRef,
                                                            GLint level, GLint layer) {
    makeCurrent();
    // This check runs before the texture is resolved; if it refuses, GL is not called at all.
    if (refusesDefaultFramebufferChange(target))
        return;
    std::shared_ptr<VLGLTexture> texture = ownTexture(ctx, textureRef);
    // A null or unresolved texture attaches name 0, which detaches whatever was at that
    // attachment.
    glFramebufferTextureLayer(target, attachment, texture ? texture->textureId() : 0, level, layer);
}

void VLCanvasWebGLRenderingContext::invalidateFramebuffer(JSContextRef ctx, GLenum target,
                                                          JSValueRef attachmentsRef) {
    // _de2_attachments has already called makeCurrent, so the GL call here needs no call of its
    // own.
    const std::vector<GLenum> attachments = _de2_attachments(ctx, target, attachmentsRef);
    glInvalidateFramebuffer(target, GLsizei(attachments.size()), attachments.data());
}

void VLCanvasWebGLRenderingContext::invalidateSubFramebuffer(JSContextRef ctx, GLenum target,
                                                             JSValueRef attachmentsRef, GLint x, GLint y,
                                                             GLsizei width, GLsizei height) {
    const std::vector<GLenum> attachments = _de2_attachments(ctx, target, attachmentsRef);
    glInvalidateSubFramebuffer(target, GLsizei(attachments.size()), attachments.data(), x, y, width, height);
}

void VLCanvasWebGLRenderingContext::readBuffer(GLenum src) {
    makeCurrent();
    // Only BACK is translated, and only while the default framebuffer is the read framebuffer. Any
    // other value goes to GL unchanged.
    if (src == GL_BACK && _de2_isDefaultFramebufferBound(GL_READ_FRAMEBUFFER))
        src = GL_COLOR_ATTACHMENT0;
    glReadBuffer(src);
}

void VLCanvasWebGLRenderingContext::drawBuffers(JSContextRef ctx, JSValueRef buffersRef) {
    std::vector<GLenum> buffers = VLWebGLGetEnumArray(ctx, buffersRef);
    makeCurrent();
    if (_de2_isDefaultFramebufferBound(GL_DRAW_FRAMEBUFFER)) {
        for (GLenum& buffer : buffers) {
            // Each BACK entry becomes COLOR_ATTACHMENT0; entries such as NONE keep their place in
            // the list.
            if (buffer == GL_BACK)
                buffer = GL_COLOR_ATTACHMENT0;
        }
    }
    glDrawBuffers(GLsizei(buffers.size()), buffers.data());
}

void VLCanvasWebGLRenderingContext::renderbufferStorageMultisample(GLenum target, GLsizei samples,
                                                                   GLenum internalformat, GLsizei width,
                                                                   GLsizei height) {
    makeCurrent();
    if (refusesDefaultRenderbufferChange(target))
        return;
    // The unsized DEPTH_STENCIL is passed to GL as DEPTH24_STENCIL8; every other format is passed
    // unchanged.
    VLGLRenderbufferStorageMultisample(
        target, samples, internalformat == GL_DEPTH_STENCIL ? GL_DEPTH24_STENCIL8 : internalformat, width,
        height);
}

JSValueRef VLCanvasWebGLRenderingContext::getInternalformatParameter(JSContextRef ctx, GLenum target,
                                                                     GLenum internalformat, GLenum pname) {
    // Only SAMPLES is answered; any other pname returns null without touching GL.
    if (pname != GL_SAMPLES)
        return JSValueMakeNull(ctx);
    makeCurrent();
    // Takes two steps: first it reads how many sample counts exist, then it fills a vector of that
    // size. A reported count of 3 gives a three-element Int32Array. A zero or negative count gives
    // an empty array and skips the second query.
    const GLint count = _scratch.integer([&](GLint* values) {
        glGetInternalformativ(target, internalformat, GL_NUM_SAMPLE_COUNTS, 1, values);
    });
    std::vector<GLint> samples(size_t(std::max(count, 0)));
    if (!samples.empty())
        glGetInternalformativ(target, internalformat, GL_SAMPLES, GLsizei(samples.size()), samples.data());
    return VLWebGLMakeTypedArray(ctx, kJSTypedArrayTypeInt32Array, samples.data(), samples.size());
}

void VLCanvasWebGLRenderingContext::texStorage2D(GLenum target, GLsizei levels, GLenum internalformat,
                                                 GLsizei width, GLsizei height) {
    makeCurrent();
    // Storage is allocated only when a texture is bound at target.
    if (_de2_prepareTexture(target))
        VLGLTexStorage2D(target, levels, internalformat, width, height);
}

void VLCanvasWebGLRenderingContext::texStorage3D(GLenum target, GLsizei levels, GLenum internalformat,
                                                 GLsizei width, GLsizei height, GLsizei depth) {
    makeCurrent();
    if (_de2_prepareTexture(target))
        VLGLTexStorage3D(target, levels, internalformat, width, height, depth);
}
