/*
 * Creates textures from paths, images, raw pixels or framebuffers, keeping their GL objects in a
 * storage that copies share. Reading pixels back enters the storage's context, binds a framebuffer
 * holding the texture's colour, and puts the caller's framebuffer bindings back through scope
 * objects. Copying a render target instead snapshots its current pixels into a fresh immutable
 * storage. Params live in a four-entry array indexed through paramIndex(), and sides are held in
 * 16-bit fields that sidesFit() checks first.
 */
#include "Modules/Canvas/GL/VLGLTexture.h"

#include "Modules/Canvas/GL/VLEGLContext.h"
#include "Modules/Canvas/GL/VLEGLContextScope.h"
#include "Modules/Canvas/GL/VLGLImageBytes.h"
#include "Modules/Canvas/GL/VLGLPixelStore.h"
#include "Modules/Canvas/GL/VLGLTextureMaxSize.h"
#include "Modules/Canvas/GL/VLGLTexturePixels.h"
#include "Modules/Canvas/GL/VLGLWrappers.h"

#include <algorithm>
#include <limits>

namespace {

// Puts the framebuffer bindings back as they were; OpenGL ES 3 reads and draws through two.
class FramebufferBindingScope {
public:
    // The draw and read bindings are saved separately, because the destructor restores each on its
    // own target.
    FramebufferBindingScope() {
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &_draw);
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &_read);
    }
    ~FramebufferBindingScope() {
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(_draw));
        glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(_read));
    }
    FramebufferBindingScope(const FramebufferBindingScope&) = delete;
    FramebufferBindingScope& operator=(const FramebufferBindingScope&) = delete;

private:
    GLint _draw = 0;
    GLint _read = 0;
};

// Binds a framebuffer of the texture's colour for reading: the render target's own when it lives in
// the current context (framebuffers are not shared), else a temporary one, deleted afterwards.
class ReadFramebuffer {
public:
    // A nonzero ownFramebuffer means the caller found the render target's framebuffer usable in
    // the current context.
    ReadFramebuffer(GLuint ownFramebuffer, GLuint texture) {
        if (ownFramebuffer) {
            glBindFramebuffer(GL_FRAMEBUFFER, ownFramebuffer);
            return;
        }
        // Otherwise a temporary framebuffer takes the texture as colour attachment 0, so that
        // glReadPixels reads it.
        glGenFramebuffers(1, &_temporary);
        glBindFramebuffer(GL_FRAMEBUFFER, _temporary);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    }
    ~ReadFramebuffer() {
        if (_temporary)
            glDeleteFramebuffers(1, &_temporary);
    }
    ReadFramebuffer(const ReadFramebuffer&) = delete;
    ReadFramebuffer& operator=(const ReadFramebuffer&) = delete;

private:
    GLuint _temporary = 0;
};

// Slot of each kept parameter in _params, in the order of its initialisers: min filter, mag
// filter, wrap S, wrap T. Any other name gives -1, which paramForName reads as 0 and setParam
// ignores.
int paramIndex(GLenum name) {
    switch (name) {
    case GL_TEXTURE_MIN_FILTER:
        return 0;
    case GL_TEXTURE_MAG_FILTER:
        return 1;
    case GL_TEXTURE_WRAP_S:
        return 2;
    case GL_TEXTURE_WRAP_T:
        return 3;
    default:
        return -1;
    }
}

} // namespace

std::shared_ptr<VLGLTexture> VLGLTexture::createEmptyForWebGL() {
    std::shared_ptr<VLGLTexture> texture(new VLGLTexture());
    // Replaces the member default's clamp-to-edge wraps.
    texture->_params = {GL_LINEAR, GL_LINEAR, GL_REPEAT, GL_REPEAT};
    return texture;
}

std::shared_ptr<VLGLTexture> VLGLTexture::createWithPath(const std::string& path, bool lazyLoad) {
    std::shared_ptr<VLGLTexture> texture(new VLGLTexture());
    texture->_fullPath = path;
    texture->_lazyLoaded = lazyLoad;
    // Loaded now; if reading or decoding fails the texture has no storage, and textureId() is 0.
    if (!lazyLoad) {
        if (std::optional<VLGLPixelData> pixels = texture->loadPixelsFromPath(path))
            texture->createWithPixels(pixels->bytes, GL_RGBA);
    }
    return texture;
}

std::shared_ptr<VLGLTexture> VLGLTexture::createWithWidth(int32_t width, int32_t height, GLenum format) {
    std::shared_ptr<VLGLTexture> texture(new VLGLTexture());
    // Checked before the sides are narrowed to their fields.
    if (!texture->sidesFitOrWarn(width, height))
        return texture;
    texture->setSize(width, height);
    // An empty span: storage of the size is made without pixels.
    texture->createWithPixels({}, format);
    return texture;
}

std::shared_ptr<VLGLTexture> VLGLTexture::createWithWidth(int32_t width, int32_t height,
                                                          std::span<const uint8_t> pixels) {
    std::shared_ptr<VLGLTexture> texture(new VLGLTexture());
    // The static check is used here, so the warning names no path.
    if (!sidesFit(width, height)) {
        VLEGLContext::vllog_warn("texture size (%d, %d) exceed the max size: %d", width, height,
                                 VLGLTextureGetMaxSize());
        return texture;
    }
    texture->setSize(width, height);
    // In 64 bits so large sides cannot overflow; 10 × 10 needs 400 bytes, and 399 leave the
    // texture sized but without storage.
    if (pixels.size() < uint64_t(std::max(width, 0)) * uint64_t(std::max(height, 0)) * 4)
        return texture;
    texture->createWithPixels(pixels, GL_RGBA);
    return texture;
}

std::shared_ptr<VLGLTexture> VLGLTexture::createAsRenderTargetWithWidth(int32_t width, int32_t height,
                                                                        GLuint fbo) {
    // An unset RGBA image; recording the framebuffer makes copy() snapshot it and lets read-back
    // bind it directly.
    std::shared_ptr<VLGLTexture> texture = createWithWidth(width, height);
    texture->_fbo = fbo;
    return texture;
}

std::shared_ptr<VLGLTexture> VLGLTexture::createWithImage(const std::shared_ptr<const VLBitmap>& image) {
    std::shared_ptr<VLGLTexture> texture(new VLGLTexture());
    if (std::optional<VLGLPixelData> pixels = texture->loadPixelsFromImage(image))
        texture->createWithPixels(pixels->bytes, GL_RGBA);
    return texture;
}

std::shared_ptr<VLGLTexture> VLGLTexture::copy() {
    std::shared_ptr<VLGLTexture> copy(new VLGLTexture());
    // Shares the storage first; for textures that are not render targets that is the whole copy.
    copy->createWithTexture(*this);
    copy->_params = _params;
    copy->_drawFlippedY = _drawFlippedY;
    copy->_ignoresUnpackParameters = _ignoresUnpackParameters;
    copy->_premultipliedForWebGL = _premultipliedForWebGL;
    copy->_fileReader = _fileReader;
    // A render target's storage changes whenever its framebuffer is drawn into, so the copy drops
    // the shared one and gets a snapshot of its own; compressed textures keep sharing.
    if (_fbo && !_isCompressed) {
        copy->_textureStorage = nullptr;
        snapshotInto(*copy);
    }
    return copy;
}

void VLGLTexture::snapshotInto(VLGLTexture& copy) {
    if (!_textureStorage)
        return;
    // The framebuffer name belongs to the storage's context, so the copy is done inside it.
    const GLuint fbo = _fbo;
    VLGLEnterContextWithBlockScope(_textureStorage->glContext(), [&] {
        FramebufferBindingScope framebuffers;
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        GLint previous = 0;
        // The 2D binding is saved because binding the new storage changes it.
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
        copy._textureStorage = VLGLTextureStorage::createImmutable();
        copy._textureStorage->bindToTarget(GL_TEXTURE_2D, copy._params);
        // Copies the framebuffer's current colour into level 0 of the new storage, at the same
        // size and format.
        VLGLCopyTexImage2D(GL_TEXTURE_2D, 0, _format, 0, 0, _width, _height, 0);
        glBindTexture(GL_TEXTURE_2D, GLuint(previous));
    });
}

void VLGLTexture::createWithTexture(const VLGLTexture& texture) {
    _textureStorage = texture._textureStorage;
    _width = texture._width;
    _height = texture._height;
    _format = texture._format;
    _fullPath = texture._fullPath;
    _dimensionsKnown = texture._dimensionsKnown;
    _isCompressed = texture._isCompressed;
    _lazyLoaded = texture._lazyLoaded;
}

// With a maximum of 16384 the limit is 16384; a larger maximum is capped at 32767, so that the
// int16_t fields can hold the side.
bool VLGLTexture::sidesFit(int64_t width, int64_t height) {
    const int64_t largest = std::min<int64_t>(VLGLTextureGetMaxSize(), std::numeric_limits<int16_t>::max());
    return width >= 0 && height >= 0 && width <= largest && height <= largest;
}

bool VLGLTexture::sidesFitOrWarn(int64_t width, int64_t height) const {
    if (sidesFit(width, height))
        return true;
    VLEGLContext::vllog_warn("texture(%@) size (%d, %d) exceed the max size: %d",
                             _fullPath.empty() ? std::string("dynamic") : _fullPath, width, height,
                             VLGLTextureGetMaxSize());
    return false;
}

void VLGLTexture::setSize(int32_t width, int32_t height) {
    // Narrowing loses nothing only because callers check sidesFit first.
    _width = int16_t(width);
    _height = int16_t(height);
    _dimensionsKnown = true;
}

GLenum VLGLTexture::paramForName(GLenum name) const {
    const int index = paramIndex(name);
    return index < 0 ? 0 : _params[size_t(index)];
}

void VLGLTexture::setParam(GLenum value, GLenum name) {
    const int index = paramIndex(name);
    if (index >= 0)
        _params[size_t(index)] = value;
}

void VLGLTexture::bindWithFilter(GLenum filter) {
    // Slots 0 and 1 are the min and mag filters, as paramIndex orders them.
    _params[0] = filter;
    _params[1] = filter;
    bindToTarget(GL_TEXTURE_2D);
}

void VLGLTexture::bindToTarget(GLenum target) {
    ensureLoaded();
    if (_textureStorage)
        _textureStorage->bindToTarget(target, _params);
}

GLuint VLGLTexture::textureId() {
    ensureLoaded();
    return _textureStorage ? _textureStorage->textureId() : 0;
}

int32_t VLGLTexture::width() {
    ensureDimensions();
    return _width;
}

int32_t VLGLTexture::height() {
    ensureDimensions();
    return _height;
}

std::shared_ptr<VLEGLContext> VLGLTexture::glContext() const {
    return _textureStorage ? _textureStorage->glContext() : nullptr;
}

double VLGLTexture::lastUsed() const {
    return _textureStorage ? _textureStorage->lastBound() : 0;
}

VLData VLGLTexture::pixels() {
    ensureLoaded();
    VLData pixels(byteLength());
    if (!pixelsInto(pixels))
        return {};
    return pixels;
}

bool VLGLTexture::pixelsInto(std::span<uint8_t> destination) {
    ensureLoaded();
    const uint64_t length = byteLength();
    // Refuses before entering any context when there is no texture, nothing to read, or too few
    // bytes in the destination.
    if (!_textureStorage || !_textureStorage->textureId() || length == 0 || destination.size() < length)
        return false;
    bool read = false;
    // read is set only inside the block, so it stays false if the block does not run.
    VLGLEnterContextOfObjectsWithBlockScope(_textureStorage->glContext(), [&] {
        readPixelsInto(destination.data());
        read = true;
    });
    return read;
}

namespace {

// The format pixels are read back in: BGRA (a video frame's) as RGBA, which readers take and GL always reads.
GLenum readFormatOf(GLenum format) {
    return format == GL_BGRA_EXT ? GL_RGBA : format;
}

} // namespace

uint64_t VLGLTexture::byteLength() const {
    // A negative side counts as 0, and the product is taken in 64 bits.
    return uint64_t(std::max<int16_t>(_width, 0)) * uint64_t(std::max<int16_t>(_height, 0)) *
           VLGLGetBytesPerPixel(GL_UNSIGNED_BYTE, readFormatOf(_format));
}

void VLGLTexture::readPixelsInto(uint8_t* destination) {
    // The render target's own framebuffer is usable only in the context that made it; in any other
    // context a temporary one is attached.
    const bool ownsFramebuffer = _fbo && VLEGLContext::currentContext() == _textureStorage->glContext();
    // Declared before the read framebuffer so it is destroyed after it: the temporary is deleted
    // first, then the caller's bindings come back.
    FramebufferBindingScope framebuffers;
    ReadFramebuffer framebuffer(ownsFramebuffer ? _fbo : 0, _textureStorage->textureId());
    VLGLWithDefaultPixelStore(
        [&] { glReadPixels(0, 0, _width, _height, readFormatOf(_format), GL_UNSIGNED_BYTE, destination); });
}

std::shared_ptr<VLBitmap> VLGLTexture::image() {
    const VLData data = pixels();
    return VLGLTextureGetImageWithPixels(data, _width, _height);
}

void VLGLTexture::maybeReleaseStorage() {
    // Only a lazy texture can read its pixels again, so only a lazy one drops its storage.
    if (!_lazyLoaded || !_textureStorage)
        return;
    GLint bound = 0;
    // Without a context, bound stays 0 and the storage is dropped.
    if (VLEGLContext::currentContext())
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    // Kept while it is bound to GL_TEXTURE_2D in the current context.
    if (bound != 0 && GLuint(bound) == _textureStorage->textureId())
        return;
    _textureStorage = nullptr;
}

void VLGLTexture::ensureMutableKeepPixels(bool keepPixels, GLenum target) {
    // Compressed storages are left as they are.
    if (_textureStorage && _textureStorage->immutable() && !_isCompressed) {
        if (keepPixels) {
            // Into a mutable storage, so that the next upload does not copy it again.
            const VLData pixels = this->pixels();
            // The pixels are read from the old storage before uploadPixels replaces it.
            uploadPixels(pixels, GL_RGBA, target, VLGLTextureStorage::create);
        } else {
            _textureStorage = nullptr;
        }
    }
    // This also gives a texture that had no storage a mutable one.
    if (!_textureStorage)
        _textureStorage = VLGLTextureStorage::create();
}
