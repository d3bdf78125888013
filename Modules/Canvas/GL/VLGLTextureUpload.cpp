// VLGLTexture: putting pixels on the GPU.
#include "Modules/Canvas/GL/VLGLTexture.h"

#include "Modules/Canvas/GL/VLEGLContext.h"
#include "Modules/Canvas/GL/VLGLImageBytes.h"
#include "Modules/Canvas/GL/VLGLPVRHeader.h"
#include "Modules/Canvas/GL/VLGLPixelStore.h"
#include "Modules/Canvas/GL/VLGLWrappers.h"
#include "Platform/Graphics/VLGLLoader.h"

#include <algorithm>

namespace {

// The binding that an upload to the target changes and puts back: GL_TEXTURE_2D's, or the cube map's
// for its faces.
class TextureBindingScope {
public:
    // Any target other than GL_TEXTURE_2D, such as a cube face, saves and restores the cube map
    // binding.
    explicit TextureBindingScope(GLenum target)
        : _target(target == GL_TEXTURE_2D ? GL_TEXTURE_2D : GL_TEXTURE_CUBE_MAP) {
        glGetIntegerv(_target == GL_TEXTURE_2D ? GL_TEXTURE_BINDING_2D : GL_TEXTURE_BINDING_CUBE_MAP,
                      &_texture);
    }
    // Restores the saved name when the scope ends, whether after the upload or after any early
    // return that follows the scope's construction.
    ~TextureBindingScope() { glBindTexture(_target, GLuint(_texture)); }
    TextureBindingScope(const TextureBindingScope&) = delete;
    TextureBindingScope& operator=(const TextureBindingScope&) = delete;

private:
    GLenum _target;
    GLint _texture = 0;
};

// The bytes of an image of the sides in the format, as client memory holds it.
uint64_t imageLength(int64_t width, int64_t height, GLenum format) {
    // Negative sides count as 0, and the 64-bit product keeps large sides from wrapping. At 4
    // bytes a pixel, 100 × 50 gives 20000.
    return uint64_t(std::max<int64_t>(width, 0)) * uint64_t(std::max<int64_t>(height, 0)) *
           VLGLGetBytesPerPixel(GL_UNSIGNED_BYTE, format);
}

// Reads the extension string of the current context, so a context must be current.
bool supportsPVRTC() {
    return VLGLExtensionListContains(reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS)),
                                     "GL_IMG_texture_compression_pvrtc");
}

} // namespace

void VLGLTexture::createWithPixels(std::span<const uint8_t> pixels, GLenum format, GLenum target) {
    // Engine uploads take an immutable storage, whose binds are timed for the texture cache.
    uploadPixels(pixels, format, target, VLGLTextureStorage::createImmutable);
}

void VLGLTexture::uploadPixels(std::span<const uint8_t> pixels, GLenum format, GLenum target,
                               std::shared_ptr<VLGLTextureStorage> (*makeStorage)()) {
    // Empty pixels are let through so that an image with no contents can be allocated. Compressed
    // data skips this check because its length is checked level by level.
    const bool tooFewBytes =
        !_isCompressed && !pixels.empty() && pixels.size() < imageLength(_width, _height, format);
    // Without a context no name can be had; with too few bytes GL would read past them.
    if (!sidesFitOrWarn(_width, _height) || tooFewBytes || !VLEGLContext::currentContext()) {
        // A failure here leaves the format, params and opacity of the previous image as they were.
        _textureStorage = nullptr;
        return;
    }
    // Releases this texture's hold on its previous storage before anything new is made.
    _textureStorage = nullptr;
    _opaque = false;
    _params = {GL_LINEAR, GL_LINEAR, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE};
    _format = format;
    // The binding is saved before the storage binds the new name, so the caller's binding is back
    // when this method ends.
    TextureBindingScope binding(target);
    if (_isCompressed) {
        // The compressed path always makes an immutable storage and ignores makeStorage.
        uploadCompressedPixels(pixels, target);
        return;
    }
    _textureStorage = makeStorage();
    _textureStorage->bindToTarget(target, _params);
    // A null pointer asks GL for an image whose contents are undefined.
    const void* bytes = pixels.empty() ? nullptr : pixels.data();
    VLGLWithDefaultPixelStore([&] {
        VLGLTexImage2D(target, 0, GLint(format), _width, _height, 0, format, GL_UNSIGNED_BYTE, bytes);
    });
}

void VLGLTexture::uploadCompressedPixels(std::span<const uint8_t> pixels, GLenum target) {
    const std::optional<VLGLPVRHeader> header = VLGLPVRHeader::read(pixels);
    if (!header)
        return;
    GLenum format = 0;
    bool twoBitsPerPixel = false;
    // Only 2 and 4 bits per pixel PVRTC are mapped. Any other pixel type returns and leaves the
    // texture with no storage.
    if (header->pixelType == VLGLPVRHeader::kPixelType2BPP) {
        format = GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG;
        twoBitsPerPixel = true;
    } else if (header->pixelType == VLGLPVRHeader::kPixelType4BPP) {
        format = GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG;
    } else {
        VLEGLContext::vllog_warn("PVRTC Compressed Image(%@) neither 2 nor 4 bits per pixel", _fullPath);
        return;
    }
    // Any mip level beyond level 0 switches on trilinear minification. The other params stay as
    // uploadPixels set them.
    if (header->mipmapCount)
        _params[0] = GL_LINEAR_MIPMAP_LINEAR;
    _textureStorage = VLGLTextureStorage::createImmutable();
    _textureStorage->bindToTarget(target, _params);

    // The level data follows the header back to back, each level taking exactly levelLength bytes.
    std::span<const uint8_t> rest = pixels.subspan(header->headerSize);
    int32_t width = _width;
    int32_t height = _height;
    // At most 32 levels, 0 to 31, are read, whatever count the header gives.
    const uint32_t lastLevel = std::min<uint32_t>(header->mipmapCount, 31);
    for (uint32_t level = 0; level <= lastLevel; ++level) {
        const uint64_t length = VLGLPVRHeader::levelLength(width, height, twoBitsPerPixel);
        // When the data runs short, the levels already uploaded are kept and the loop stops at the
        // first level that doesn't fit.
        if (rest.size() < length) {
            VLEGLContext::vllog_warn("PVRTC Compressed Image(%@) is too short for its mip levels", _fullPath);
            break;
        }
        VLGLCompressedTexImage2D(GL_TEXTURE_2D, GLint(level), format, width, height, 0, GLsizei(length),
                                 rest.data());
        rest = rest.subspan(length);
        // Sides halve down to 1: 256 × 128 goes to 128 × 64, then 64 × 32, and so on through 2 × 1
        // and 1 × 1.
        width = std::max(width / 2, 1);
        height = std::max(height / 2, 1);
    }
    // Without the extension GL refused every level, and the texture would sample black.
    if (!supportsPVRTC()) {
        VLEGLContext::vllog_warn("PVRTC Compressed Image(%@) can't be shown: the GPU has no PVRTC support",
                                 _fullPath);
        // This storage was made just above and has no other holder, so dropping it lets its
        // destructor delete the name.
        _textureStorage = nullptr;
    }
}

void VLGLTexture::updateWithPixels(std::span<const uint8_t> pixels, int32_t x, int32_t y, int32_t width,
                                   int32_t height) {
    // Checked against the format of the last full upload, since a sub-image keeps the texture's
    // format.
    if (pixels.size() < imageLength(width, height, _format))
        return;
    // Opacity is cleared before the upload, whether or not the upload goes through.
    _opaque = false;
    TextureBindingScope binding(GL_TEXTURE_2D);
    bindToTarget(GL_TEXTURE_2D);
    // Tested after the bind, while the binding scope already holds the caller's binding, so that
    // binding is restored on this return too.
    if (!_textureStorage)
        return;
    VLGLWithDefaultPixelStore([&] {
        glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, width, height, _format, GL_UNSIGNED_BYTE, pixels.data());
    });
}
