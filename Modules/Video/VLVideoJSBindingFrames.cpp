#include "Modules/Canvas/GL/VLEGLContext.h"
#include "Modules/Canvas/GL/VLEGLSharegroup.h"
#include "Modules/Canvas/GL/VLGLPixelStore.h"
#include "Modules/Canvas/GL/VLGLSurfaceTexture.h"
#include "Modules/Canvas/GL/VLGLTexture.h"
#include "Modules/Video/VLVideo.h"
#include "Modules/Video/VLVideoJSBinding.h"
#include "Platform/Graphics/VLSurface.h"

#include <algorithm>

namespace {

constexpr size_t kVideoCachedTextures = 2;

// Puts the entry first, dropping what falls beyond the cache's size.
template <typename Entry>
void videoMoveToFront(std::vector<std::shared_ptr<Entry>>& entries, const std::shared_ptr<Entry>& entry) {
    std::erase(entries, entry);
    entries.insert(entries.begin(), entry);
    if (entries.size() > kVideoCachedTextures)
        entries.resize(kVideoCachedTextures);
}

// The frame's pixels into the texture of its size as they are, premultiplied BGRA in the surface's padded
// rows: one copy, where converting them to RGBA first cost a pass over the picture and a buffer as large.
void videoUploadFrame(GLuint texture, const VLSurface& frame) {
    GLint saved = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &saved);
    glBindTexture(GL_TEXTURE_2D, texture);
    frame.lendPixels([&](const VLPixels& pixels) {
        VLGLWithDefaultPixelStore([&] {
            glPixelStorei(GL_UNPACK_ROW_LENGTH, GLint(pixels.rowBytes / 4));
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, GLsizei(pixels.width), GLsizei(pixels.height),
                            GL_BGRA_EXT, GL_UNSIGNED_BYTE, pixels.bytes);
            glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        });
    });
    glBindTexture(GL_TEXTURE_2D, GLuint(saved));
}

} // namespace

void VLVideoJSBinding::videoDidDropFrame(VLVideo&) {
    // Their surface textures keep the frames alive.
    _frameBindings.clear();
}

bool VLVideoJSBinding::hasVideoSize() {
    return _videoSize.width > 0 && _videoSize.height > 0;
}

std::shared_ptr<VLGLSurfaceTexture>
VLVideoJSBinding::_surfaceTextureForFrame(const std::shared_ptr<VLSurface>& frame,
                                          const std::shared_ptr<VLEGLContext>& context) {
    const auto found = std::find_if(_frameBindings.begin(), _frameBindings.end(), [&](const auto& binding) {
        return binding->glContext.lock() == context;
    });
    std::shared_ptr<VLVideoFrameBinding> binding = found != _frameBindings.end() ? *found : nullptr;
    if (binding && binding->surfaceTexture && binding->surfaceTexture->pixelBuffer() == frame)
        return binding->surfaceTexture;
    std::shared_ptr<VLGLSurfaceTexture> surfaceTexture = VLGLSurfaceTexture::textureWithPixelBuffer(frame);
    if (!binding) {
        binding = std::make_shared<VLVideoFrameBinding>();
        binding->glContext = context;
    }
    binding->surfaceTexture = std::move(surfaceTexture);
    if (!binding->surfaceTexture)
        return nullptr;
    videoMoveToFront(_frameBindings, binding);
    return binding->surfaceTexture;
}

std::shared_ptr<VLGLSurfaceTexture> VLVideoJSBinding::frameSurfaceTexture() {
    const std::shared_ptr<VLEGLContext> context = VLEGLContext::currentContext();
    if (!context)
        return nullptr;
    const std::shared_ptr<VLSurface> frame = video()->copyCanvasFrameWithSerial(nullptr);
    return frame ? _surfaceTextureForFrame(frame, context) : nullptr;
}

std::shared_ptr<VLGLTexture> VLVideoJSBinding::texture() {
    const std::shared_ptr<VLEGLContext> context = _readyState >= 2 ? VLEGLContext::currentContext() : nullptr;
    const std::shared_ptr<VLEGLSharegroup> sharegroup = context ? context->sharegroup() : nullptr;
    if (!sharegroup)
        return nullptr;
    const auto found =
        std::find_if(_canvasTextures.begin(), _canvasTextures.end(), [&](const auto& canvasTexture) {
            return canvasTexture->sharegroup.lock() == sharegroup;
        });
    std::shared_ptr<VLVideoCanvasTexture> canvasTexture = found != _canvasTextures.end() ? *found : nullptr;
    if (!canvasTexture) {
        canvasTexture = std::make_shared<VLVideoCanvasTexture>();
        canvasTexture->sharegroup = sharegroup;
        // Made before the first picture is waited for: the texture's memory, new to the process, is had
        // while the video's thread converts the picture instead of after it.
        if (hasVideoSize())
            canvasTexture->texture = VLGLTexture::createWithWidth(int32_t(_videoSize.width),
                                                                  int32_t(_videoSize.height), GL_BGRA_EXT);
    }
    uint64_t serial = 0;
    const std::shared_ptr<VLSurface> frame = video()->copyCanvasFrameWithSerial(&serial);
    // A picture already copied is drawn again as it is.
    if (frame && canvasTexture->serial != serial) {
        const auto width = int32_t(frame->width()), height = int32_t(frame->height());
        if (!canvasTexture->texture || canvasTexture->texture->width() != width ||
            canvasTexture->texture->height() != height)
            canvasTexture->texture = VLGLTexture::createWithWidth(width, height, GL_BGRA_EXT);
        if (const GLuint name = canvasTexture->texture ? canvasTexture->texture->textureId() : 0) {
            videoUploadFrame(name, *frame);
            canvasTexture->serial = serial;
        }
    }
    if (!canvasTexture->texture || !canvasTexture->texture->textureId())
        return nullptr;
    videoMoveToFront(_canvasTextures, canvasTexture);
    // A texture that holds no picture yet is kept for the first one.
    return canvasTexture->serial != 0 ? canvasTexture->texture : nullptr;
}

std::shared_ptr<VLGLTexture> VLVideoJSBinding::newFrameTexture() {
    const std::shared_ptr<VLGLTexture> source = texture();
    if (!source)
        return nullptr;
    const int32_t width = source->width(), height = source->height();
    std::shared_ptr<VLGLTexture> copy = VLGLTexture::createWithWidth(width, height);
    const GLuint name = copy ? copy->textureId() : 0;
    if (!name)
        return nullptr;
    // On the GPU: the source read through a framebuffer of its own, the bindings put back after.
    GLint savedFramebuffer = 0, savedTexture = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &savedFramebuffer);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &savedTexture);
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, source->textureId(), 0);
    glBindTexture(GL_TEXTURE_2D, name);
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, width, height);
    glBindTexture(GL_TEXTURE_2D, GLuint(savedTexture));
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(savedFramebuffer));
    glDeleteFramebuffers(1, &framebuffer);
    return copy;
}
