/*
 * Keeps an offscreen framebuffer whose GL names are made on the first bind() in whatever context
 * is current then, and deleted in that same context when the object goes. prepare() and
 * prepareClearingDrawn() both go through bind(), which makes the framebuffer and its render-target
 * texture as needed and attaches the texture. Callers report drawing through markDrawn(), and the
 * running bounding box it keeps lets prepareClearingDrawn() clear only that area.
 * createStencilBufferOnce() attaches to whatever framebuffer is bound, so it belongs after a
 * prepare.
 */
#include "Modules/Canvas/GL/VLGLFrameBufferObject.h"

#include "Modules/Canvas/GL/VLEGLContext.h"
#include "Modules/Canvas/GL/VLEGLContextScope.h"
#include "Modules/Canvas/GL/VLGLTexture.h"
#include "Modules/Canvas/GL/VLGLWrappers.h"

#include <algorithm>

VLGLFrameBufferObject::VLGLFrameBufferObject(float width, float height) : _width(width), _height(height) {}

VLGLFrameBufferObject::~VLGLFrameBufferObject() {
    // Nothing was made, or no context was current at bind(), so there is nothing to delete.
    if (!_glContext || (!_fbo && !_stencilBuffer))
        return;
    // Captured by value, so the block uses no member of the object being destroyed.
    const GLuint fbo = _fbo;
    const GLuint stencilBuffer = _stencilBuffer;
    VLGLEnterContextWithBlockScope(_glContext, [fbo, stencilBuffer] {
        if (fbo)
            glDeleteFramebuffers(1, &fbo);
        if (stencilBuffer)
            VLGLDeleteRenderbuffers(1, &stencilBuffer);
    });
}

void VLGLFrameBufferObject::bind() {
    if (!_fbo) {
        // The context current here owns the names; the destructor deletes them in it.
        _glContext = VLEGLContext::currentContext();
        if (!_glContext)
            return;
        glGenFramebuffers(1, &_fbo);
    }
    if (!_texture) {
        // Passing _fbo lets the texture's copy() snapshot it and its read-back use it directly.
        _texture = VLGLTexture::createAsRenderTargetWithWidth(int32_t(_width), int32_t(_height), _fbo);
        _texture->setDrawFlippedY(true);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, _fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, _texture->textureId(), 0);
    glViewport(0, 0, GLsizei(_width), GLsizei(_height));
}

void VLGLFrameBufferObject::prepare() {
    bind();
    // No context was current, so bind() made nothing and there is nothing to clear.
    if (!_fbo)
        return;
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    // After a whole clear the drawn region is empty again.
    _cleared = true;
    _drawnLeft = _drawnRight = 0;
}

void VLGLFrameBufferObject::prepareClearingDrawn() {
    // Before the first whole clear the contents are undefined, so all of it is cleared.
    if (!_cleared) {
        prepare();
        return;
    }
    bind();
    // Empty drawn region (left not below right): nothing to clear.
    if (_drawnLeft >= _drawnRight)
        return;
    // The caller's scissor state is saved and put back, so this partial clear leaves it as found.
    const GLboolean scissored = glIsEnabled(GL_SCISSOR_TEST);
    GLint box[4] = {};
    if (scissored)
        glGetIntegerv(GL_SCISSOR_BOX, box);
    else
        glEnable(GL_SCISSOR_TEST);
    // A drawn region of x 10..50 and y 20..30 gives a scissor of (10, 20, 40, 10).
    glScissor(_drawnLeft, _drawnBottom, _drawnRight - _drawnLeft, _drawnTop - _drawnBottom);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    if (scissored)
        glScissor(box[0], box[1], box[2], box[3]);
    else
        glDisable(GL_SCISSOR_TEST);
    _drawnLeft = _drawnRight = 0;
}

void VLGLFrameBufferObject::markDrawn(int32_t x, int32_t y, int32_t width, int32_t height) {
    // Clipped to the framebuffer, with the sums in 64 bits so x + width cannot overflow; x = -5
    // with width 20 on a 10-wide buffer gives left 0 and right 10.
    const int32_t left = std::max(x, 0);
    const int32_t bottom = std::max(y, 0);
    const auto right = int32_t(std::min<int64_t>(int64_t(x) + width, int32_t(_width)));
    const auto top = int32_t(std::min<int64_t>(int64_t(y) + height, int32_t(_height)));
    // Nothing is left after clipping, so the region stays as it was.
    if (left >= right || bottom >= top)
        return;
    // First rectangle since the clear: taken as it is rather than merged with the zeros.
    if (_drawnLeft >= _drawnRight) {
        _drawnLeft = left;
        _drawnBottom = bottom;
        _drawnRight = right;
        _drawnTop = top;
        return;
    }
    // Otherwise the region grows to the bounding box of both, which may cover undrawn pixels too.
    _drawnLeft = std::min(_drawnLeft, left);
    _drawnBottom = std::min(_drawnBottom, bottom);
    _drawnRight = std::max(_drawnRight, right);
    _drawnTop = std::max(_drawnTop, top);
}

void VLGLFrameBufferObject::createStencilBufferOnce() {
    // Already made, or no context to make it in.
    if (_stencilBuffer || !VLEGLContext::currentContext())
        return;
    GLint previous = 0;
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &previous);
    glGenRenderbuffers(1, &_stencilBuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, _stencilBuffer);
    VLGLRenderbufferStorage(GL_RENDERBUFFER, GL_STENCIL_INDEX8, GLsizei(_width), GLsizei(_height));
    // Attached to whichever framebuffer is bound now, which is this one only after bind().
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, _stencilBuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, GLuint(previous));
}
