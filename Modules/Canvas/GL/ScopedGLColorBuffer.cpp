/*
 * Switches the framebuffer bound on one side to read or draw only its first color attachment for a
 * scope, then restores it. The constructor records that framebuffer and saves its buffer settings
 * through readSaved(). It installs the first attachment, and marks the scope changed, only when
 * those settings differ. The destructor restores them on the recorded framebuffer.
 */
#include "Modules/Canvas/GL/ScopedGLColorBuffer.h"

#include "Modules/Canvas/GL/VLEGLContext.h"

#include <algorithm>

namespace {

constexpr GLenum kFirstColorBuffer = GL_COLOR_ATTACHMENT0;

} // namespace

ScopedGLColorBuffer::ScopedGLColorBuffer(Side side) : _side(side) {
    const std::shared_ptr<VLEGLContext> context = VLEGLContext::currentContext();
    if (!context || context->api() != 3)
        return;
    GLint framebuffer = 0;
    glGetIntegerv(bindingQuery(), &framebuffer);
    _framebuffer = GLuint(framebuffer);
    // Nothing to change or restore when the bound framebuffer's buffers already match what the
    // scope would set.
    if (_framebuffer == 0 || !readSaved())
        return;
    _changed = true;
    setBuffers(&kFirstColorBuffer, 1);
}

ScopedGLColorBuffer::~ScopedGLColorBuffer() {
    if (!_changed)
        return;
    GLint bound = 0;
    glGetIntegerv(bindingQuery(), &bound);
    // If the binding moved during the scope, the recorded framebuffer is bound only for the
    // restore, and the newer binding is put back afterwards.
    if (GLuint(bound) != _framebuffer)
        glBindFramebuffer(bindingTarget(), _framebuffer);
    setBuffers(_saved.data(), _savedCount);
    if (GLuint(bound) != _framebuffer)
        glBindFramebuffer(bindingTarget(), GLuint(bound));
}

GLenum ScopedGLColorBuffer::bindingTarget() const {
    return _side == Side::Read ? GL_READ_FRAMEBUFFER : GL_DRAW_FRAMEBUFFER;
}

GLenum ScopedGLColorBuffer::bindingQuery() const {
    return _side == Side::Read ? GL_READ_FRAMEBUFFER_BINDING : GL_DRAW_FRAMEBUFFER_BINDING;
}

bool ScopedGLColorBuffer::readSaved() {
    if (_side == Side::Read) {
        GLint buffer = GL_NONE;
        glGetIntegerv(GL_READ_BUFFER, &buffer);
        _saved[0] = GLenum(buffer);
        _savedCount = 1;
        return _saved[0] != kFirstColorBuffer;
    }
    GLint count = 1;
    glGetIntegerv(GL_MAX_DRAW_BUFFERS, &count);
    // Clamped to 1..16 so the saved values fit the array; a driver reporting 8 saves DRAW_BUFFER0
    // through DRAW_BUFFER7.
    _savedCount = GLsizei(std::clamp<GLint>(count, 1, GLint(kMaxDrawBuffers)));
    bool other = false;
    for (GLsizei index = 0; index < _savedCount; ++index) {
        GLint buffer = GL_NONE;
        glGetIntegerv(GL_DRAW_BUFFER0 + GLenum(index), &buffer);
        _saved[size_t(index)] = GLenum(buffer);
        // Differs when buffer 0 is not the first attachment or any later buffer is not NONE, the
        // state that glDrawBuffers with that one attachment gives.
        other = other || GLenum(buffer) != (index == 0 ? kFirstColorBuffer : GLenum(GL_NONE));
    }
    return other;
}

void ScopedGLColorBuffer::setBuffers(const GLenum* buffers, GLsizei count) {
    // The read side uses only buffers[0]; count applies to the draw side alone.
    if (_side == Side::Read)
        glReadBuffer(buffers[0]);
    else
        glDrawBuffers(count, buffers);
}
