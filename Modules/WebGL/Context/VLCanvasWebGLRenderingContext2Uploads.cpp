// Version 2 texture uploads: typed arrays under the full unpack store, offsets into a
// PIXEL_UNPACK_BUFFER, pictures converted to any format and type and cut into layers, compressed data
// and copies from the framebuffer, into 2D, 3D and array textures.

#include "Modules/WebGL/Context/VLCanvasWebGLRenderingContext.h"

#include "Modules/Canvas/GL/VLGLImageBytes.h"
#include "Modules/Canvas/GL/VLGLPixelStore.h"
#include "Modules/Canvas/GL/VLGLTexture.h"
#include "Modules/Canvas/GL/VLGLTextureMaxSize.h"
#include "Modules/Canvas/GL/VLGLTexturePixels.h"
#include "Modules/Canvas/GL/VLGLWrappers.h"
#include "Modules/Canvas/VLCanvasVideoSource.h"
#include "Modules/WebGL/Context/VLWebGL2Arguments.h"
#include "Modules/WebGL/Context/VLWebGL2ImageConverter.h"
#include "Modules/WebGL/Context/VLWebGLPixelStore.h"
#include "Platform/Foundation/VLStringWithFormat.h"

#include "Core/Engine/Binding/VLJSArgument.h"

#include <new>

namespace {

// value starts at 0, so a name GL rejects reads as 0, because GL leaves the output untouched on
// error.
GLint webGL2Limit(GLenum name) {
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

// A PIXEL_UNPACK_BUFFER or PIXEL_PACK_BUFFER offset as GL takes it, in place of a pointer.
const void* webGL2BufferOffset(JSContextRef ctx, JSValueRef number) {
    // The JS number becomes a 64-bit integer and then a pointer-sized value. GL reads it as a byte
    // offset into the bound pack or unpack buffer, not as a memory address.
    return reinterpret_cast<const void*>(uintptr_t(VLJSNumberToInt64(VLJSValueToNumberFast(ctx, number))));
}

} // namespace

// Used for picture uploads, whose bytes have already had the region cut, the flip and the alpha
// handling applied.
void VLCanvasWebGLRenderingContext::_de2_withDefaultUnpackState(const std::function<void()>& block) {
    VLGLWithDefaultPixelStore(block);
}

// Checks upper bounds only, each value on its own against its limit, so negative values pass
// through for GL to judge. Any excess records INVALID_VALUE and returns false.
bool VLCanvasWebGLRenderingContext::_de2_imageFits(GLenum target, GLint x, GLint y, GLint z, GLsizei width,
                                                   GLsizei height, GLsizei depth) {
    // For 3D textures, x, y, width and height are bounded by GL_MAX_3D_TEXTURE_SIZE; every other
    // target uses VLGLTextureGetMaxSize.
    const GLint planar =
        target == GL_TEXTURE_3D ? webGL2Limit(GL_MAX_3D_TEXTURE_SIZE) : VLGLTextureGetMaxSize();
    // z and depth may reach the 3D size on 3D textures and the layer limit on 2D arrays, but only
    // 1 elsewhere, so a 2D upload with depth 2 is refused.
    const GLint layers = target == GL_TEXTURE_3D         ? planar
                         : target == GL_TEXTURE_2D_ARRAY ? webGL2Limit(GL_MAX_ARRAY_TEXTURE_LAYERS)
                                                         : 1;
    for (auto [value, limit] : {std::pair{x, planar}, std::pair{y, planar}, std::pair{width, planar},
                                std::pair{height, planar}, std::pair{z, layers}, std::pair{depth, layers}}) {
        if (value > limit) {
            recordError(GL_INVALID_VALUE);
            return false;
        }
    }
    return true;
}

// Returns true when resolved->pixels is ready: left as constructed for a null or undefined source,
// a buffer offset for a number, or the view's bytes. Returns false with invalid set when an error
// has already been reported and the upload must stop. Returns false with invalid clear when the
// source is not a typed view, so the caller tries it as a picture.
bool VLCanvasWebGLRenderingContext::_de2_resolvePixels(JSContextRef ctx, JSValueRef sourceRef,
                                                       uint64_t srcOffset, GLsizei width, GLsizei height,
                                                       GLsizei depth, GLenum format, GLenum type,
                                                       const char* function, ResolvedPixels* resolved) {
    const std::string name(function);
    if (!sourceRef || JSValueIsNull(ctx, sourceRef) || JSValueIsUndefined(ctx, sourceRef))
        return true;
    // A number is taken as a PIXEL_UNPACK_BUFFER offset, and only while such a buffer is bound.
    if (JSValueIsNumber(ctx, sourceRef)) {
        if (isPixelBufferBound(GL_PIXEL_UNPACK_BUFFER_BINDING)) {
            resolved->pixels.bytes = webGL2BufferOffset(ctx, sourceRef);
            return true;
        }
        warn(
            VLStringWithFormat("`WebGL2RenderingContext.%@` takes an offset only while a PIXEL_UNPACK_BUFFER "
                               "is bound",
                               name));
        resolved->invalid = true;
        return false;
    }
    const JSTypedArrayType kind = JSValueGetTypedArrayType(ctx, sourceRef, nullptr);
    // Plain ArrayBuffers and objects that aren't views fall through to the picture path without
    // marking the request invalid.
    if (kind == kJSTypedArrayTypeNone || kind == kJSTypedArrayTypeArrayBuffer)
        return false;
    // Set before the checks below so that each of their early returns counts as a reported error;
    // it is cleared only on success.
    resolved->invalid = true;
    if (!VLWebGL2ArrayMatchesType(kind, type)) {
        warn(VLStringWithFormat("`WebGL2RenderingContext.%@` ArrayBufferView type does not match the pixel "
                                "type (0x%04X)",
                                name, type));
        return false;
    }
    if (isPixelBufferBound(GL_PIXEL_UNPACK_BUFFER_BINDING)) {
        warn(VLStringWithFormat("`WebGL2RenderingContext.%@` can't take an ArrayBufferView while a "
                                "PIXEL_UNPACK_BUFFER is bound",
                                name));
        return false;
    }
    // available receives the number of bytes left in the view from srcOffset on.
    uint64_t available = 0;
    const auto* bytes =
        static_cast<const uint8_t*>(VLWebGLGetArrayBufferViewRange(ctx, sourceRef, srcOffset, 0, &available));
    const uint32_t bytesPerPixel = VLGLGetBytesPerPixel(type, format);
    VLWebGLPixelStore store;
    VLWebGLGetPixelStore(&store, false);
    uint64_t stride = 0;
    // needed is the byte count the image takes under the current unpack store, and stride is its
    // row pitch; a missing value is treated as a failure below.
    const std::optional<uint64_t> needed =
        VLWebGLGetImageByteSize(width, height, depth, bytesPerPixel, store, &stride);
    // For example, a 4x2 RGBA UNSIGNED_BYTE image under the default store needs 16 bytes per row
    // and 32 in all, so a 30-byte view is refused.
    if (!bytes || bytesPerPixel == 0 || !needed || available < *needed) {
        warn(VLStringWithFormat("`WebGL2RenderingContext.%@` ArrayBufferView not big enough for request",
                                name));
        return false;
    }
    // Only a single non-empty layer with no row length and no skips goes through _unpackedPixels,
    // which gets the padded stride and the tight row width (16 bytes in the example above). Every
    // other layout passes the bytes as they are, so GL applies the unpack store itself.
    const bool simple = *needed > 0 && depth == 1 && store.rowLength == 0 && store.skipPixels == 0 &&
                        store.skipRows == 0 && store.skipImages == 0;
    std::optional<Pixels> pixels =
        simple
            ? _unpackedPixels(bytes, *needed, stride, uint64_t(width) * bytesPerPixel, height, format, type)
            : Pixels{bytes, {}};
    // A failed _unpackedPixels leaves invalid set, so the caller stops.
    if (!pixels)
        return false;
    resolved->pixels = std::move(*pixels);
    resolved->invalid = false;
    return true;
}

// Reads the source texture under the default unpack store. Only GL_RGBA textures yield bytes; any
// other format gives nullopt, though width and height are filled in either way.
std::optional<std::vector<uint8_t>>
VLCanvasWebGLRenderingContext::_de2_drawablePixels(const std::shared_ptr<VLGLTexture>& source,
                                                   int32_t* sourceWidth, int32_t* sourceHeight) {
    std::optional<std::vector<uint8_t>> pixels;
    _de2_withDefaultUnpackState([&] {
        if (source->format() == GL_RGBA)
            pixels = source->pixels();
        *sourceWidth = source->width();
        *sourceHeight = source->height();
        source->maybeReleaseStorage();
    });
    // Reading the picture may have bound framebuffers of its own.
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, _boundFrameBuffer);
    // Both the draw and the read binding go back to this context's own framebuffers.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, _boundReadFrameBuffer);
    return pixels;
}

// Turns an Image, ImageData, Canvas or video drawable into packed bytes of the requested format
// and type. On success, *width and *height hold the uploaded size. depth is 0 for 2D calls and the
// layer count for 3D calls.
std::optional<std::vector<uint8_t>>
VLCanvasWebGLRenderingContext::_de2_pixelsFromDrawable(JSContextRef ctx, JSValueRef sourceRef, GLenum format,
                                                       GLenum type, const char* function, GLsizei* width,
                                                       GLsizei* height, GLsizei depth) {
    const std::string name(function);
    std::shared_ptr<VLCanvasDrawable> drawable =
        sourceRef && JSValueIsObject(ctx, sourceRef) ? fetchDrawable(sourceRef) : nullptr;
    if (!drawable) {
        consoleError(VLStringWithFormat("`WebGL2RenderingContext.%@` image is not an ArrayBufferView, Image, "
                                        "ImageData or Canvas element",
                                        name));
        return std::nullopt;
    }
    auto video = std::dynamic_pointer_cast<VLCanvasVideoSource>(drawable);
    // A video whose size isn't known yet reports _noVideoError and uploads nothing.
    if (video && !video->hasVideoSize()) {
        _noVideoError();
        return std::nullopt;
    }
    std::shared_ptr<VLGLTexture> source = _sourceTexture(drawable);
    int32_t sourceWidth = 0;
    int32_t sourceHeight = 0;
    std::optional<std::vector<uint8_t>> rgba =
        source ? _de2_drawablePixels(source, &sourceWidth, &sourceHeight) : std::nullopt;
    // The bytes must cover sourceWidth*sourceHeight*4 before any region copy reads them; for
    // example, 64x32 needs 8192.
    if (!rgba || rgba->empty() || sourceWidth < 1 || sourceHeight < 1 ||
        rgba->size() < size_t(sourceWidth) * size_t(sourceHeight) * 4)
        return std::nullopt;
    // If either size is negative, both take the source size; otherwise a zero size or a negative
    // depth fails.
    if (*width < 0 || *height < 0) {
        *width = sourceWidth;
        *height = sourceHeight;
    } else if (*width == 0 || *height == 0 || depth < 0) {
        return std::nullopt;
    }
    try {
        VLWebGLPixelStore store;
        VLWebGLGetPixelStore(&store, false);
        // The copy is skipped when the request is the whole source in at most one layer with no
        // skips. skipImages counts only for a depth of 1, not for the 0 that 2D calls pass.
        const bool whole = depth < 2 && *width == sourceWidth && *height == sourceHeight &&
                           store.skipPixels == 0 && store.skipRows == 0 &&
                           (depth != 1 || store.skipImages == 0);
        // Otherwise VLWebGLCopyImageRegion builds the requested width, height and depth from the
        // source bytes using store.
        if (!whole)
            *rgba = VLWebGLCopyImageRegion(*rgba, sourceWidth, sourceHeight, *width, *height, depth, store);
        // The depth of 0 from 2D calls counts as one layer for the flip below.
        const size_t layers = size_t(std::max(depth, 1));
        const bool ignoresUnpack = source->ignoresUnpackParameters();
        // A source that ignores unpack parameters keeps its own premultiplied state; otherwise the
        // context's premultiply setting decides. When the result must have straight alpha, the
        // bytes are un-premultiplied in place.
        const bool premultiplied = ignoresUnpack ? source->premultipliedForWebGL() : _premultiplyAlpha != 0;
        if (!premultiplied)
            VLGLTextureUnPremultiplyPixels(rgba->data(), rgba->size(), GL_RGBA, rgba->data());
        // The flip runs on each layer of width*height*4 bytes, so rows reverse within a layer
        // while the layers keep their order.
        if (_unpackFlipY != 0 && !ignoresUnpack) {
            const size_t layerBytes = size_t(*width) * size_t(*height) * 4;
            for (size_t layer = 0; layer < layers; ++layer)
                VLGLTextureFlipPixelsY(rgba->data() + layer * layerBytes, size_t(*width) * 4,
                                       size_t(*height));
        }
        // RGBA or RGBA_INTEGER with UNSIGNED_BYTE takes the RGBA bytes unchanged. Every other pair
        // goes through the converter, and a pair it can't produce warns and fails.
        if (type == GL_UNSIGNED_BYTE && (format == GL_RGBA || format == GL_RGBA_INTEGER))
            return rgba;
        std::optional<std::vector<uint8_t>> converted = VLWebGL2ImageConverter::convert(*rgba, format, type);
        if (!converted)
            warn(
                VLStringWithFormat("`WebGL2RenderingContext.%@` can't upload an image as format 0x%04X, type "
                                   "0x%04X",
                                   name, format, type));
        return converted;
    } catch (const std::bad_alloc&) {
        // An allocation failure in the copy or the conversion becomes GL_OUT_OF_MEMORY instead of
        // leaving the call as an exception.
        recordError(GL_OUT_OF_MEMORY);
        return std::nullopt;
    }
}

// Common path for the 2D and 3D texImage and texSubImage calls. upload receives the final width,
// height, pixel pointer, and whether the bytes came from a picture; layered marks 3D calls.
void VLCanvasWebGLRenderingContext::_de2_uploadImage(JSContextRef ctx, JSValueRef sourceRef,
                                                     uint64_t srcOffset, GLsizei width, GLsizei height,
                                                     GLsizei depth, bool layered, GLenum format, GLenum type,
                                                     const char* function, const ImageUpload& upload) {
    // A 2D call with a negative size goes straight to the picture path, where a negative size
    // means the source size; 3D calls always try the typed-view path first.
    if (layered || (width >= 0 && height >= 0)) {
        ResolvedPixels resolved;
        if (_de2_resolvePixels(ctx, sourceRef, srcOffset, width, height, layered ? depth : 1, format, type,
                               function, &resolved)) {
            upload(width, height, resolved.pixels.bytes, false);
            return;
        }
        // _de2_resolvePixels has already reported the error.
        if (resolved.invalid)
            return;
        // GL refuses the sizes itself.
        if (width < 0 || height < 0 || depth < 0) {
            upload(width, height, nullptr, false);
            return;
        }
    }
    // 2D calls pass depth 0, so only one layer is taken from the picture.
    std::optional<std::vector<uint8_t>> pixels =
        _de2_pixelsFromDrawable(ctx, sourceRef, format, type, function, &width, &height, layered ? depth : 0);
    // The picture bytes already carry the unpack effects, so GL must read them under the default
    // store.
    if (pixels)
        _de2_withDefaultUnpackState([&] { upload(width, height, pixels->data(), true); });
}

// With border 0, a video source is tried through _uploadVideo first, and a result of 1 ends the
// call.
void VLCanvasWebGLRenderingContext::texImage2D(JSContextRef ctx, GLenum target, GLint level,
                                               GLint internalformat, GLsizei width, GLsizei height,
                                               GLint border, GLenum format, GLenum type, JSValueRef sourceRef,
                                               uint64_t srcOffset) {
    makeCurrent();
    std::shared_ptr<VLGLTexture> texture = _de2_prepareTexture(target);
    if (!texture || !_de2_imageFits(target, 0, 0, 0, width, height, 1))
        return;
    if (border == 0 && _uploadVideo(sourceRef, target, level, internalformat, width, height, format, type,
                                    false, 0, 0, [&] { return texture->textureId(); }) == 1)
        return;
    _de2_uploadImage(ctx, sourceRef, srcOffset, width, height, 1, false, format, type, "texImage2D",
                     [&](GLsizei width, GLsizei height, const void* pixels, bool picture) {
                         // Picture uploads always pass border 0, whatever border the caller gave.
                         VLGLTexImage2D(target, level, internalformat, width, height, picture ? 0 : border,
                                        format, type, pixels);
                     });
}

void VLCanvasWebGLRenderingContext::texSubImage2D(JSContextRef ctx, GLenum target, GLint level, GLint xoffset,
                                                  GLint yoffset, GLsizei width, GLsizei height, GLenum format,
                                                  GLenum type, JSValueRef sourceRef, uint64_t srcOffset) {
    makeCurrent();
    std::shared_ptr<VLGLTexture> texture = _de2_prepareTexture(target);
    if (!texture || !_de2_imageFits(target, xoffset, yoffset, 0, width, height, 1))
        return;
    // The same video attempt as in texImage2D, but as a sub-image at xoffset and yoffset and with
    // 0 for the internal format.
    if (_uploadVideo(sourceRef, target, level, 0, width, height, format, type, true, xoffset, yoffset,
                     [&] { return texture->textureId(); }) == 1)
        return;
    _de2_uploadImage(ctx, sourceRef, srcOffset, width, height, 1, false, format, type, "texSubImage2D",
                     [&](GLsizei width, GLsizei height, const void* pixels, bool) {
                         glTexSubImage2D(target, level, xoffset, yoffset, width, height, format, type,
                                         pixels);
                     });
}

// 3D uploads have no video attempt; pictures arrive through _de2_uploadImage with layered set.
void VLCanvasWebGLRenderingContext::texImage3D(JSContextRef ctx, GLenum target, GLint level,
                                               GLint internalformat, GLsizei width, GLsizei height,
                                               GLsizei depth, GLint border, GLenum format, GLenum type,
                                               JSValueRef sourceRef, uint64_t srcOffset) {
    makeCurrent();
    if (!_de2_prepareTexture(target) || !_de2_imageFits(target, 0, 0, 0, width, height, depth))
        return;
    _de2_uploadImage(ctx, sourceRef, srcOffset, width, height, depth, true, format, type, "texImage3D",
                     [&](GLsizei width, GLsizei height, const void* pixels, bool) {
                         VLGLTexImage3D(target, level, internalformat, width, height, depth, border, format,
                                        type, pixels);
                     });
}

void VLCanvasWebGLRenderingContext::texSubImage3D(JSContextRef ctx, GLenum target, GLint level, GLint xoffset,
                                                  GLint yoffset, GLint zoffset, GLsizei width, GLsizei height,
                                                  GLsizei depth, GLenum format, GLenum type,
                                                  JSValueRef sourceRef, uint64_t srcOffset) {
    makeCurrent();
    if (!_de2_prepareTexture(target) ||
        !_de2_imageFits(target, xoffset, yoffset, zoffset, width, height, depth))
        return;
    _de2_uploadImage(ctx, sourceRef, srcOffset, width, height, depth, true, format, type, "texSubImage3D",
                     [&](GLsizei width, GLsizei height, const void* pixels, bool) {
                         glTexSubImage3D(target, level, xoffset, yoffset, zoffset, width, height, depth,
                                         format, type, pixels);
                     });
}

void VLCanvasWebGLRenderingContext::compressedTexImage2D(GLenum target, GLint level, GLenum internalformat,
                                                         GLsizei width, GLsizei height, GLint border,
                                                         GLsizei imageSize, const void* data) {
    makeCurrent();
    // Compressed uploads get only the texture and size checks; imageSize and data go to GL as
    // given.
    if (_de2_prepareTexture(target) && _de2_imageFits(target, 0, 0, 0, width, height, 1))
        VLGLCompressedTexImage2D(target, level, internalformat, width, height, border, imageSize, data);
}

void VLCanvasWebGLRenderingContext::compressedTexSubImage2D(GLenum target, GLint level, GLint xoffset,
                                                            GLint yoffset, GLsizei width, GLsizei height,
                                                            GLenum format, GLsizei imageSize,
                                                            const void* data) {
    makeCurrent();
    if (_de2_prepareTexture(target) && _de2_imageFits(target, xoffset, yoffset, 0, width, height, 1))
        glCompressedTexSubImage2D(target, level, xoffset, yoffset, width, height, format, imageSize, data);
}

void VLCanvasWebGLRenderingContext::compressedTexImage3D(GLenum target, GLint level, GLenum internalformat,
                                                         GLsizei width, GLsizei height, GLsizei depth,
                                                         GLint border, GLsizei imageSize, const void* data) {
    makeCurrent();
    if (_de2_prepareTexture(target) && _de2_imageFits(target, 0, 0, 0, width, height, depth))
        VLGLCompressedTexImage3D(target, level, internalformat, width, height, depth, border, imageSize,
                                 data);
}

void VLCanvasWebGLRenderingContext::compressedTexSubImage3D(GLenum target, GLint level, GLint xoffset,
                                                            GLint yoffset, GLint zoffset, GLsizei width,
                                                            GLsizei height, GLsizei depth, GLenum format,
                                                            GLsizei imageSize, const void* data) {
    makeCurrent();
    if (_de2_prepareTexture(target) &&
        _de2_imageFits(target, xoffset, yoffset, zoffset, width, height, depth))
        glCompressedTexSubImage3D(target, level, xoffset, yoffset, zoffset, width, height, depth, format,
                                  imageSize, data);
}

void VLCanvasWebGLRenderingContext::copyTexSubImage3D(GLenum target, GLint level, GLint xoffset,
                                                      GLint yoffset, GLint zoffset, GLint x, GLint y,
                                                      GLsizei width, GLsizei height) {
    makeCurrent();
    if (!_de2_prepareTexture(target))
        return;
    // Only the target is checked, not the sizes, before GL copies from the read framebuffer inside
    // _readFramebufferWithBlock.
    _readFramebufferWithBlock(
        [&] { glCopyTexSubImage3D(target, level, xoffset, yoffset, zoffset, x, y, width, height); });
}

// The destination is either a number, taken as a PIXEL_PACK_BUFFER offset only while such a buffer
// is bound, or a typed view. A view's element type must match type, and its bytes from dstOffset
// on must cover the image.
void VLCanvasWebGLRenderingContext::readPixels2(JSContextRef ctx, GLint x, GLint y, GLsizei width,
                                                GLsizei height, GLenum format, GLenum type, JSValueRef dstRef,
                                                uint64_t dstOffset) {
    makeCurrent();
    if (dstRef && JSValueIsNumber(ctx, dstRef)) {
        if (!isPixelBufferBound(GL_PIXEL_PACK_BUFFER_BINDING)) {
            warn(VLStringWithFormat("`WebGL2RenderingContext.readPixels` takes an offset only while a "
                                    "PIXEL_PACK_BUFFER is bound"));
            return;
        }
        auto* offset = const_cast<void*>(webGL2BufferOffset(ctx, dstRef));
        _readFramebufferWithBlock([&] { glReadPixels(x, y, width, height, format, type, offset); });
        return;
    }
    // A missing dstRef is checked as kJSTypedArrayTypeNone.
    const JSTypedArrayType kind =
        dstRef ? JSValueGetTypedArrayType(ctx, dstRef, nullptr) : kJSTypedArrayTypeNone;
    if (!VLWebGL2ArrayMatchesType(kind, type)) {
        warn(VLStringWithFormat("`WebGL2RenderingContext.readPixels` ArrayBufferView type does not match the "
                                "pixel type (0x%04X)",
                                type));
        return;
    }
    uint64_t available = 0;
    void* bytes = VLWebGLGetArrayBufferViewRange(ctx, dstRef, dstOffset, 0, &available);
    const uint32_t bytesPerPixel = VLGLGetBytesPerPixel(type, format);
    VLWebGLPixelStore store;
    // This call passes true where the upload path in _de2_resolvePixels passes false.
    VLWebGLGetPixelStore(&store, true);
    uint64_t stride = 0;
    const std::optional<uint64_t> needed =
        VLWebGLGetImageByteSize(width, height, 1, bytesPerPixel, store, &stride);
    // The size rule matches uploads; for example, 10x10 RGBA UNSIGNED_BYTE needs 400 bytes from
    // dstOffset on.
    if (!bytes || bytesPerPixel == 0 || !needed || available < *needed) {
        warn(VLStringWithFormat(
            "`WebGL2RenderingContext.readPixels` ArrayBufferView not large enough for pixels"));
        return;
    }
    _readFramebufferWithBlock([&] { glReadPixels(x, y, width, height, format, type, bytes); });
}
