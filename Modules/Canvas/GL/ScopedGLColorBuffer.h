#pragma once

#include "Platform/Graphics/VLGLFunctions.h"

#include <array>
#include <cstddef>

// Holds COLOR_ATTACHMENT0 as the read buffer, or as the only draw buffer, of the framebuffer object bound
// on that side, in the context current on the calling thread, and gives that framebuffer back what it
// had afterwards, wherever the scope moved the binding meanwhile. A WebGL 2 script sets these buffers on
// the framebuffers that stand for its default one, which the engine itself reads and clears; a read from
// a framebuffer whose read buffer is NONE ends the process in Mesa. Nothing on an OpenGL ES 2 context
// (which has neither setting) or with framebuffer 0 bound.
class ScopedGLColorBuffer {
public:
    enum class Side { Read, Draw };
    explicit ScopedGLColorBuffer(Side side);
    ~ScopedGLColorBuffer();
    ScopedGLColorBuffer(const ScopedGLColorBuffer&) = delete;
    ScopedGLColorBuffer& operator=(const ScopedGLColorBuffer&) = delete;

private:
    static constexpr size_t kMaxDrawBuffers = 16;
    GLenum bindingTarget() const;
    GLenum bindingQuery() const;
    // Whether the framebuffer bound on the side has other buffers than the scope holds; read into _saved.
    bool readSaved();
    void setBuffers(const GLenum* buffers, GLsizei count);

    Side _side;
    GLuint _framebuffer = 0;
    bool _changed = false;
    GLsizei _savedCount = 0;
    std::array<GLenum, kMaxDrawBuffers> _saved{};
};
