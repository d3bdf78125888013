#pragma once

#include "Platform/Graphics/VLGLFunctions.h"

#include <cstdint>
#include <memory>

class VLEGLContext;
class VLGLTexture;

// An offscreen framebuffer drawing into a colour texture, with a stencil buffer when asked: the layers
// and shadow passes of 2D drawing. Its names belong to the context current at the first prepare(), and
// are deleted in it, since framebuffers are not shared between the contexts of a group.
//
// Used on the thread where that context is current; freed on any thread.
class VLGLFrameBufferObject {
public:
    VLGLFrameBufferObject(float width, float height);
    ~VLGLFrameBufferObject();
    VLGLFrameBufferObject(const VLGLFrameBufferObject&) = delete;
    VLGLFrameBufferObject& operator=(const VLGLFrameBufferObject&) = delete;

    // Makes the framebuffer and its texture (rows bottom-up, so drawn flipped) the first time; leaves it
    // bound and cleared to transparent black, colour and stencil, with the viewport of its size.
    void prepare();
    // The same, but clears only what was drawn since the last clear as markDrawn() reported it, since
    // the rest is transparent still; the first time, all of it. The scissor test is left as it was.
    void prepareClearingDrawn();
    // That the rectangle of pixels (rows counted from the bottom) may have been drawn into since the
    // last clear.
    void markDrawn(int32_t x, int32_t y, int32_t width, int32_t height);
    void markAllDrawn() { markDrawn(0, 0, int32_t(_width), int32_t(_height)); }
    // A GL_STENCIL_INDEX8 buffer of the framebuffer's size, made and attached to the bound framebuffer
    // once; the renderbuffer binding is put back.
    void createStencilBufferOnce();

    float width() const { return _width; }
    float height() const { return _height; }
    GLuint fbo() const { return _fbo; }
    const std::shared_ptr<VLGLTexture>& texture() const { return _texture; }

private:
    // Makes what is missing, binds it and sets the viewport.
    void bind();

    GLuint _stencilBuffer = 0;
    float _width;
    float _height;
    GLuint _fbo = 0;
    std::shared_ptr<VLGLTexture> _texture;
    std::shared_ptr<VLEGLContext> _glContext;
    // Cleared whole once; since the last clear, drawn at most within [_drawnLeft, _drawnRight) ×
    // [_drawnBottom, _drawnTop), empty while left is not below right.
    bool _cleared = false;
    int32_t _drawnLeft = 0;
    int32_t _drawnBottom = 0;
    int32_t _drawnRight = 0;
    int32_t _drawnTop = 0;
};
