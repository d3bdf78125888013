// A WebGL context's pixel store, the pixels of typed arrays for uploads, read-back, compressed uploads
// and copies from the framebuffer.

#include "Modules/WebGL/Context/VLCanvasWebGLRenderingContext.h"

#include "Core/Engine/JS/VLJSConsole.h"
#include "Core/Engine/JS/VLJSValueBridge.h"
#include "Modules/Canvas/GL/VLGLImageBytes.h"
#include "Modules/Canvas/GL/VLGLTexture.h"
#include "Modules/Canvas/GL/VLGLTextureMaxSize.h"
#include "Modules/Canvas/GL/VLGLTexturePixels.h"
#include "Modules/Canvas/GL/VLGLWrappers.h"
#include "Modules/WebGL/Context/VLWebGLPixelLayout.h"
#include "Platform/Foundation/VLStringWithFormat.h"

#include <cstring>
#include <limits>
#include <new>

namespace {

// The type value the half-float extension uses, so that WebGL 1 half-float pixels can be paired
// with a Uint16Array below.
constexpr GLenum kWebGLHalfFloatOES = 0x8D61;

// Whether a typed array of the kind holds pixels of the type, as WebGL 1 pairs them.
bool webGLArrayFitsType(JSTypedArrayType kind, GLenum type) {
    // Types outside this list, and any array kind not named for a type, answer false, and the
    // callers then skip the upload or read.
    switch (type) {
    case GL_UNSIGNED_BYTE:
        return kind == kJSTypedArrayTypeUint8Array || kind == kJSTypedArrayTypeUint8ClampedArray;
    case GL_FLOAT:
        return kind == kJSTypedArrayTypeFloat32Array;
    case GL_UNSIGNED_SHORT:
    case GL_UNSIGNED_SHORT_4_4_4_4:
    case GL_UNSIGNED_SHORT_5_5_5_1:
    case GL_UNSIGNED_SHORT_5_6_5:
    case kWebGLHalfFloatOES:
        return kind == kJSTypedArrayTypeUint16Array;
    case GL_UNSIGNED_INT:
    case GL_UNSIGNED_INT_24_8:
        return kind == kJSTypedArrayTypeUint32Array;
    default:
        return false;
    }
}

// Reads GL's current value, so an alignment set through pixelStorei shapes the next layout.
GLint webGLPixelStoreValue(GLenum pname) {
    GLint value = 0;
    glGetIntegerv(pname, &value);
    return value;
}

// A missing value and a JavaScript null both count as no data.
bool isWebGLNoData(JSContextRef ctx, JSValueRef value) {
    return !value || JSValueIsNull(ctx, value);
}

} // namespace

void VLCanvasWebGLRenderingContext::warn(const std::string& text) {
    // Without a script context the message is dropped.
    if (JSGlobalContextRef ctx = scriptContext())
        VLJSConsoleWarn(ctx)(text);
}

void VLCanvasWebGLRenderingContext::consoleError(const std::string& text) {
    if (JSGlobalContextRef ctx = scriptContext())
        VLJSConsoleError(ctx)(text);
}

void VLCanvasWebGLRenderingContext::pixelStorei(GLenum pname, GLint param) {
    // The three WebGL-only names are kept in context fields, or refused, and return before GL is
    // touched; getParameter answers them from the same fields.
    switch (pname) {
    case kVLWebGLUnpackColorspaceConversion:
        // Only a nonzero value warns. Nothing is stored either way, which is why getParameter
        // always reports false.
        if (param != 0)
            warn(VLStringWithFormat("`UNPACK_COLORSPACE_CONVERSION_WEBGL` is unsupported"));
        return;
    case kVLWebGLUnpackPremultiplyAlpha:
        _premultiplyAlpha = uint32_t(param);
        return;
    case kVLWebGLUnpackFlipY:
        _unpackFlipY = uint32_t(param);
        return;
    default:
        break;
    }
    // WebGL 1 forwards only the two alignments to GL; any other name warns with its hex value and
    // is dropped. WebGL 2 forwards every name and leaves validation to GL.
    if (_version != 2 && pname != GL_UNPACK_ALIGNMENT && pname != GL_PACK_ALIGNMENT) {
        warn(VLStringWithFormat("`WebGLRenderingContext.pixelStorei` doesn't support 0x%04X", pname));
        return;
    }
    makeCurrent();
    glContext()->setPixelStoreMayDiffer(true);
    glPixelStorei(pname, param);
}

// Gives the bytes for a texture upload. Nullopt means skip the upload, and a default Pixels is
// what a no-data call gets when no buffer is made. Otherwise, bytes points either at the script's
// array or at a copy the result owns.
std::optional<VLCanvasWebGLRenderingContext::Pixels>
VLCanvasWebGLRenderingContext::_uploadPixels(JSContextRef ctx, JSValueRef dataRef, GLsizei width,
                                             GLsizei height, GLenum format, GLenum type,
                                             const char* function) {
    const uint32_t bytesPerPixel = VLGLGetBytesPerPixel(type, format);
    const bool noData = isWebGLNoData(ctx, dataRef);
    // A zero pixel size or a negative dimension: with no data a default Pixels is returned, and
    // with data the upload is skipped.
    if (bytesPerPixel == 0 || width < 0 || height < 0)
        return noData ? std::optional(Pixels()) : std::nullopt;
    const std::optional<VLWebGLPixelLayout> layout =
        VLWebGLPixelLayoutMake(width, height, bytesPerPixel, webGLPixelStoreValue(GL_UNPACK_ALIGNMENT));
    if (noData) {
        // Zeros, as a script asked for nothing; none for a size GL refuses anyway.
        const int32_t largest = VLGLTextureGetMaxSize();
        if (!layout || width > largest || height > largest)
            return Pixels();
        Pixels zeros;
        // The trailing () value-initialises, so the buffer is all zero bytes, and nothrow new
        // yields null instead of throwing on a huge size.
        zeros.copy.reset(new (std::nothrow) uint8_t[layout->size]());
        if (!zeros.copy) {
            // A failed allocation records GL_OUT_OF_MEMORY and skips the upload.
            recordError(GL_OUT_OF_MEMORY);
            return std::nullopt;
        }
        zeros.bytes = zeros.copy.get();
        return zeros;
    }
    // A mismatched array kind, for example a Float32Array with GL_UNSIGNED_BYTE, is skipped with
    // no warning and no GL error.
    if (!webGLArrayFitsType(JSValueGetTypedArrayType(ctx, dataRef, nullptr), type))
        return std::nullopt;
    size_t length = 0;
    const auto* bytes = static_cast<const uint8_t*>(VLJSValueGetTypedArrayPtr(ctx, dataRef, &length));
    // A missing or too-short array warns, naming the calling function, and skips the upload.
    if (!bytes || !layout || length < layout->size) {
        warn(VLStringWithFormat("`WebGLRenderingContext.%@` ArrayBufferView not big enough for request",
                                std::string(function)));
        return std::nullopt;
    }
    return _unpackedPixels(bytes, layout->size, layout->stride, layout->rowBytes, height, format, type);
}

std::optional<VLCanvasWebGLRenderingContext::Pixels>
VLCanvasWebGLRenderingContext::_unpackedPixels(const uint8_t* bytes, uint64_t size, uint64_t stride,
                                               uint64_t rowBytes, GLsizei height, GLenum format,
                                               GLenum type) {
    // A single row flipped is itself, so heights below 2 never copy just for flipping.
    const bool flip = _unpackFlipY != 0 && height >= 2;
    // Only 8-bit RGBA and luminance-alpha data are premultiplied; every other format or type
    // passes through as given.
    const bool premultiply = type == GL_UNSIGNED_BYTE && _premultiplyAlpha != 0 &&
                             (format == GL_RGBA || format == GL_LUMINANCE_ALPHA);
    // With nothing to change, the result points straight at the typed array's memory and owns no
    // copy.
    if (!flip && !premultiply)
        return Pixels{bytes, {}};
    // Whole rows, so that the last one flips like the others; the view holds at least `size`.
    const size_t copied = size_t(stride) * size_t(height);
    Pixels converted;
    converted.copy.reset(new (std::nothrow) uint8_t[copied]);
    if (!converted.copy) {
        // A failed allocation records GL_OUT_OF_MEMORY and skips the upload.
        recordError(GL_OUT_OF_MEMORY);
        return std::nullopt;
    }
    uint8_t* pixels = converted.copy.get();
    // Bytes past size are zeroed. If size is 21 with stride 12 and height 2, copied is 24 and 3
    // zero bytes pad out the last row.
    std::memcpy(pixels, bytes, size);
    std::memset(pixels + size, 0, copied - size);
    if (flip)
        VLGLTextureFlipPixelsY(pixels, stride, size_t(height));
    if (premultiply) {
        for (GLsizei row = 0; row < height; ++row) {
            uint8_t* start = pixels + size_t(row) * stride;
            // Each row is premultiplied in place over rowBytes only, leaving the alignment padding
            // between rows untouched. Flipping first does not change this, since it moves whole
            // rows.
            VLGLTexturePremultiplyPixels(start, rowBytes, format, start);
        }
    }
    converted.bytes = pixels;
    return converted;
}

// Writes straight into the script's typed array. A mismatched array kind returns silently, while a
// zero pixel size, no layout or a too-short array warns and returns without reading.
void VLCanvasWebGLRenderingContext::readPixels(JSContextRef ctx, GLint x, GLint y, GLsizei width,
                                               GLsizei height, GLenum format, GLenum type,
                                               JSValueRef dataRef) {
    if (!webGLArrayFitsType(JSValueGetTypedArrayType(ctx, dataRef, nullptr), type))
        return;
    makeCurrent();
    const uint32_t bytesPerPixel = VLGLGetBytesPerPixel(type, format);
    // The layout uses GL's pack alignment, the counterpart of the unpack alignment that uploads
    // use.
    const std::optional<VLWebGLPixelLayout> layout =
        VLWebGLPixelLayoutMake(width, height, bytesPerPixel, webGLPixelStoreValue(GL_PACK_ALIGNMENT));
    size_t length = 0;
    void* bytes = VLJSValueGetTypedArrayPtr(ctx, dataRef, &length);
    if (bytesPerPixel == 0 || !layout || !bytes || length < layout->size) {
        warn(VLStringWithFormat(
            "`WebGLRenderingContext.readPixels` ArrayBufferView not large enough for pixels"));
        return;
    }
    // The lambda captures by reference and runs inside _readFramebufferWithBlock, with
    // glReadPixels writing directly into bytes.
    _readFramebufferWithBlock([&] { glReadPixels(x, y, width, height, format, type, bytes); });
}

// Passes the array's whole byte length to GL as the image size. _preTexImage2D comes first, and
// _sufTexImage2D follows the upload. Nothing happens when _preTexImage2D gives no target, the
// array is missing, or rectangleFits refuses.
void VLCanvasWebGLRenderingContext::compressedTexImage2D(JSContextRef ctx, GLenum target, GLint level,
                                                         GLenum internalformat, GLsizei width, GLsizei height,
                                                         GLint border, JSValueRef dataRef) {
    std::optional<UploadTarget> upload = _preTexImage2D(target);
    size_t length = 0;
    const void* bytes = VLJSValueGetTypedArrayPtr(ctx, dataRef, &length);
    if (!upload || !bytes || !rectangleFits(0, 0, width, height))
        return;
    // A byte length that does not fit in GLsizei, for example 3 GiB against its 2147483647
    // maximum, records GL_INVALID_VALUE instead of being narrowed.
    if (length > size_t(std::numeric_limits<GLsizei>::max())) {
        recordError(GL_INVALID_VALUE);
        return;
    }
    _bindTargetTexture(upload->texture, target, upload->bindTarget, false);
    VLGLCompressedTexImage2D(target, level, internalformat, width, height, border, GLsizei(length), bytes);
    _sufTexImage2D(*upload);
}

void VLCanvasWebGLRenderingContext::compressedTexSubImage2D(JSContextRef ctx, GLenum target, GLint level,
                                                            GLint xoffset, GLint yoffset, GLsizei width,
                                                            GLsizei height, GLenum format,
                                                            JSValueRef dataRef) {
    std::optional<UploadTarget> upload = _preTexImage2D(target);
    size_t length = 0;
    const void* bytes = VLJSValueGetTypedArrayPtr(ctx, dataRef, &length);
    if (!upload || !bytes || !rectangleFits(xoffset, yoffset, width, height))
        return;
    if (length > size_t(std::numeric_limits<GLsizei>::max())) {
        recordError(GL_INVALID_VALUE);
        return;
    }
    // This path binds through the texture's own bindToTarget and does not call _sufTexImage2D
    // afterwards.
    upload->texture->bindToTarget(upload->bindTarget);
    glCompressedTexSubImage2D(target, level, xoffset, yoffset, width, height, format, GLsizei(length), bytes);
}

// The border passed to GL is always 0, and the copy reads from the framebuffer inside
// _readFramebufferWithBlock once the target texture is bound.
void VLCanvasWebGLRenderingContext::copyTexImage2D(GLenum target, GLint level, GLenum internalformat, GLint x,
                                                   GLint y, GLsizei width, GLsizei height) {
    std::optional<UploadTarget> upload = _preTexImage2D(target);
    if (!upload)
        return;
    _bindTargetTexture(upload->texture, target, upload->bindTarget, false);
    _readFramebufferWithBlock(
        [&] { VLGLCopyTexImage2D(target, level, internalformat, x, y, width, height, 0); });
    _sufTexImage2D(*upload);
}

// Same order as copyTexImage2D: bind the texture, copy from the framebuffer, then _sufTexImage2D.
void VLCanvasWebGLRenderingContext::copyTexSubImage2D(GLenum target, GLint level, GLint xoffset,
                                                      GLint yoffset, GLint x, GLint y, GLsizei width,
                                                      GLsizei height) {
    std::optional<UploadTarget> upload = _preTexImage2D(target);
    if (!upload)
        return;
    _bindTargetTexture(upload->texture, target, upload->bindTarget, false);
    _readFramebufferWithBlock(
        [&] { glCopyTexSubImage2D(target, level, xoffset, yoffset, x, y, width, height); });
    _sufTexImage2D(*upload);
}
