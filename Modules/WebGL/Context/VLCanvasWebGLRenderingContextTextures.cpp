// A WebGL texture's parameters and mipmaps.

#include "Modules/WebGL/Context/VLCanvasWebGLRenderingContext.h"

#include "Modules/Canvas/GL/VLGLTexture.h"
#include "Modules/Canvas/GL/VLGLWrappers.h"

namespace {

// The names the texture keeps itself, applied whenever it binds.
bool isWebGLSamplerName(GLenum pname) {
    // True only for the two filter names and the two wrap names. texParameter keeps these on the
    // texture object and getTexParameter answers them from it. Every other name, such as the LOD
    // limits, goes to GL.
    return pname == GL_TEXTURE_MAG_FILTER || pname == GL_TEXTURE_MIN_FILTER || pname == GL_TEXTURE_WRAP_S ||
           pname == GL_TEXTURE_WRAP_T;
}

} // namespace

// Without a texture active for target the call returns and records no error. Sampler names are
// stored on the texture and take effect when it is bound. Any other name binds the texture through
// _bindTargetTexture and hands the value to set, which is the GL setter chosen by the caller.
template <typename Value>
void VLCanvasWebGLRenderingContext::texParameter(GLenum target, GLenum pname, Value param,
                                                 void (*set)(GLenum, GLenum, Value)) {
    std::shared_ptr<VLGLTexture> texture = _activedTexture(target);
    if (!texture)
        return;
    // This is the bind target derived from target. It is the target used both for rebinding and
    // for the direct GL call.
    const GLenum bindTarget = _textureBindTargetForTarget(target);
    if (isWebGLSamplerName(pname)) {
        // A float truncated to an integer.
        texture->setParam(GLenum(GLint(param)), pname);
        // Bound again, so that the next draw samples with the value and not at some later bind.
        texture->bindToTarget(bindTarget);
        return;
    }
    _bindTargetTexture(texture, target, bindTarget, true);
    set(bindTarget, pname, param);
}

void VLCanvasWebGLRenderingContext::texParameterf(GLenum target, GLenum pname, GLfloat param) {
    // Value is deduced as GLfloat here. A float sampler value such as 2.9 reaches setParam as 2.
    texParameter(target, pname, param, glTexParameterf);
}

void VLCanvasWebGLRenderingContext::texParameteri(GLenum target, GLenum pname, GLint param) {
    texParameter(target, pname, param, glTexParameteri);
}

// Returns null when no texture is active for target. Sampler names are answered from the texture's
// stored value without querying GL. Any other name needs the texture bound before GL can be
// queried.
JSValueRef VLCanvasWebGLRenderingContext::getTexParameter(JSContextRef ctx, GLenum target, GLenum pname) {
    std::shared_ptr<VLGLTexture> texture = _activedTexture(target);
    if (!texture)
        return JSValueMakeNull(ctx);
    if (isWebGLSamplerName(pname))
        return JSValueMakeNumber(ctx, texture->paramForName(pname));
    const GLenum bindTarget = _textureBindTargetForTarget(target);
    texture->bindToTarget(bindTarget);
    // The LOD and anisotropy names are read as floats and the immutable-format flag as a boolean.
    // Everything else is read as an integer. Each query goes through _scratch, which supplies the
    // storage GL writes into.
    switch (pname) {
    case GL_TEXTURE_MIN_LOD:
    case GL_TEXTURE_MAX_LOD:
    case GL_TEXTURE_MAX_ANISOTROPY_EXT:
        return JSValueMakeNumber(
            ctx, _scratch.real([&](GLfloat* values) { glGetTexParameterfv(bindTarget, pname, values); }));
    case GL_TEXTURE_IMMUTABLE_FORMAT:
        return JSValueMakeBoolean(ctx, _scratch.integer([&](GLint* values) {
            glGetTexParameteriv(bindTarget, pname, values);
        }) != 0);
    default:
        return JSValueMakeNumber(
            ctx, _scratch.integer([&](GLint* values) { glGetTexParameteriv(bindTarget, pname, values); }));
    }
}

// Only makes the context current before generating. No check here that a texture is bound to
// target.
void VLCanvasWebGLRenderingContext::generateMipmap(GLenum target) {
    makeCurrent();
    VLGLGenerateMipmap(target);
}
