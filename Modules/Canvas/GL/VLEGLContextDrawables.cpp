// VLEGLContext: the drawables that receive its renderbuffers' pictures.
#include "Modules/Canvas/GL/VLEGLContext.h"

#include "Modules/Canvas/GL/ScopedGLColorBuffer.h"
#include "Modules/Canvas/GL/VLEGLDrawable.h"
#include "Modules/Canvas/GL/VLGLPixelStore.h"
#include "Modules/Canvas/GL/VLGLWrappers.h"
#include "Platform/Graphics/VLGLLoader.h"
#include "Platform/Graphics/VLSurface.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

// Writes the rows of a GL picture (bottom row first, tightly packed BGRA) into the surface top row first;
// an opaque surface shows no transparency, whatever alpha the picture holds.
void writePictureRowsUpright(const uint8_t* picture, const VLSurface& surface, bool opaque) {
    // The surface's rows may be longer than the picture's, so each destination row is found by
    // bytesPerRow, while the picture's rows are rowBytes apart.
    const size_t rowBytes = size_t(surface.width()) * 4;
    for (uint32_t y = 0; y < surface.height(); ++y) {
        // Rows are flipped: with a height of 3, surface row 0 takes picture row 2 and surface row
        // 2 takes picture row 0.
        const uint8_t* source = picture + size_t(surface.height() - 1 - y) * rowBytes;
        uint8_t* destination = surface.baseAddress() + y * surface.bytesPerRow();
        std::memcpy(destination, source, rowBytes);
        if (opaque) {
            // Byte 3 of each four-byte BGRA pixel is alpha; with a width of 2, rowBytes is 8 and
            // bytes 3 and 7 are set.
            for (size_t alpha = 3; alpha < rowBytes; alpha += 4)
                destination[alpha] = 0xFF;
        }
    }
}

} // namespace

bool VLEGLContext::renderbufferStorage(GLenum target, std::shared_ptr<VLEGLDrawable> drawable, int32_t width,
                                       int32_t height, PixelOrder order) {
    // The drawable is keyed by the renderbuffer bound now, the one the storage call below gives
    // storage to; presentRenderbuffer finds it again through that same binding, and a later call
    // for the same name replaces it.
    GLint renderbuffer = 0;
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &renderbuffer);
    {
        std::lock_guard lock(_drawableLock);
        _drawableMap[GLuint(renderbuffer)] = std::move(drawable);
    }
    renderbufferStorage(target, width, height, order);
    return true;
}

void VLEGLContext::renderbufferStorage(GLenum target, int32_t width, int32_t height, PixelOrder order) {
    // Sizes below 1 are stored as 1: a 0 × 300 request makes a 1 × 300 renderbuffer.
    const GLsizei storedWidth = std::max(1, width);
    const GLsizei storedHeight = std::max(1, height);
    // BGRA storage is tried only when asked for; when it cannot be had, RGBA8 storage of the same
    // size is made instead.
    if (order != PixelOrder::BGRA || !bgraRenderbufferStorage(target, storedWidth, storedHeight))
        VLGLRenderbufferStorage(target, GL_RGBA8, storedWidth, storedHeight);
}

bool VLEGLContext::canStoreBGRA() {
    // Worked out once per context and kept; it needs the image entry point loaded plus both GL
    // extensions and the EGL one.
    if (!_canStoreBGRA) {
        const auto* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
        _canStoreBGRA = glEGLImageTargetRenderbufferStorageOES &&
                        VLGLExtensionListContains(extensions, "GL_OES_EGL_image") &&
                        VLGLExtensionListContains(extensions, "GL_EXT_texture_format_BGRA8888") &&
                        VLGLExtensionListContains(eglQueryString(_eglDisplay, EGL_EXTENSIONS),
                                                  "EGL_KHR_gl_texture_2D_image");
    }
    return *_canStoreBGRA;
}

bool VLEGLContext::bgraRenderbufferStorage(GLenum target, GLsizei width, GLsizei height) {
    if (!canStoreBGRA())
        return false;
    // The caller's 2D texture binding is saved so the temporary texture leaves it as it was.
    GLint boundTexture = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &boundTexture);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // Only a complete texture makes an image: one level, so no mipmap filter.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_BGRA_EXT, width, height, 0, GL_BGRA_EXT, GL_UNSIGNED_BYTE, nullptr);
    const EGLImage image = eglCreateImage(_eglDisplay, _eglContext, EGL_GL_TEXTURE_2D,
                                          reinterpret_cast<EGLClientBuffer>(uintptr_t(texture)), nullptr);
    glBindTexture(GL_TEXTURE_2D, GLuint(boundTexture));
    // The image, then the renderbuffer, keep the storage once the texture's name goes.
    glDeleteTextures(1, &texture);
    // The texture's name is already gone here, so a failed image leaves nothing behind, and false
    // sends the caller to RGBA8 storage.
    if (image == EGL_NO_IMAGE)
        return false;
    VLGLEGLImageTargetRenderbufferStorage(target, image, width, height);
    // The renderbuffer now holds the storage, so the image handle is no longer needed.
    eglDestroyImage(_eglDisplay, image);
    GLint storedWidth = 0;
    GLint storedHeight = 0;
    glGetRenderbufferParameteriv(target, GL_RENDERBUFFER_WIDTH, &storedWidth);
    glGetRenderbufferParameteriv(target, GL_RENDERBUFFER_HEIGHT, &storedHeight);
    // A size that came back different counts as failure, and the caller stores RGBA8 over it.
    return storedWidth == width && storedHeight == height;
}

bool VLEGLContext::presentRenderbuffer(GLenum) {
    GLint renderbuffer = 0;
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &renderbuffer);
    std::shared_ptr<VLEGLDrawable> drawable;
    {
        std::lock_guard lock(_drawableLock);
        // A copy of the pointer is taken under the lock, so the drawable stays alive even if
        // destroyDrawables empties the map meanwhile.
        auto found = _drawableMap.find(GLuint(renderbuffer));
        if (found != _drawableMap.end())
            drawable = found->second;
    }
    if (!drawable)
        return false;
    GLint width = 0;
    GLint height = 0;
    GLint framebuffer = 0;
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &width);
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, &height);
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    // With framebuffer 0 bound, a read would not come from this renderbuffer.
    if (framebuffer == 0 || width < 1 || height < 1)
        return false;
    std::shared_ptr<VLSurface> surface = drawable->nextSurfaceWithWidth(uint32_t(width), uint32_t(height));
    if (!surface)
        return false;

    // After a multisample resolve the read binding is still the multisampled buffer, which cannot be read.
    _presentPixels.resize(size_t(width) * size_t(height) * 4);
    // The pixels come from the framebuffer bound for drawing, the one checked above.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(framebuffer));
    {
        // The picture is the colour attachment, whatever read buffer a script chose for the framebuffer.
        const ScopedGLColorBuffer readBuffer(ScopedGLColorBuffer::Side::Read);
        VLGLWithDefaultPixelStore(
            [&] { glReadPixels(0, 0, width, height, GL_BGRA_EXT, GL_UNSIGNED_BYTE, _presentPixels.data()); });
    }
    // Binding GL_FRAMEBUFFER sets both read and draw to it, so no read binding is left on a
    // multisampled buffer.
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(framebuffer));
    writePictureRowsUpright(_presentPixels.data(), *surface, drawable->surfacesAreOpaque());
    // Marked drawn before presenting: a layer shows only a buffer marked drawn.
    drawable->surfaceDidDraw();
    drawable->presentSurface();
    return true;
}

uint64_t VLEGLContext::drawableMemorySize() const {
    std::lock_guard lock(_drawableLock);
    uint64_t bytes = 0;
    // Null entries add nothing.
    for (const auto& [renderbuffer, drawable] : _drawableMap)
        bytes += drawable ? drawable->surfaceMemorySize() : 0;
    return bytes;
}

void VLEGLContext::destroyDrawables() {
    // The map is swapped out under the lock and the drawables' surfaces are ended after it is
    // released, so no drawable code runs under _drawableLock; later presents find no drawable and
    // return false.
    std::map<GLuint, std::shared_ptr<VLEGLDrawable>> drawables;
    {
        std::lock_guard lock(_drawableLock);
        drawables.swap(_drawableMap);
    }
    for (const auto& [renderbuffer, drawable] : drawables) {
        if (drawable)
            drawable->destroySurfaces();
    }
}
