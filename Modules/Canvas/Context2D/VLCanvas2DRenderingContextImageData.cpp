// Pixel read-back of VLCanvas2DRenderingContext.

#include "Modules/Canvas/Context2D/VLCanvas2DRenderingContext.h"

#include "Core/Engine/JS/VLJSException.h"
#include "Core/Engine/JS/VLJSValueBridge.h"
#include "Modules/Canvas/Context2D/VLCanvasImageData.h"
#include "Modules/Canvas/Context2D/VLCanvasImageDataJSBinding.h"
#include "Modules/Canvas/Context2D/VLCanvasSpan.h"
#include "Modules/Canvas/GL/VLGLMultisampleResolve.h"
#include "Modules/Canvas/GL/VLGLPixelPacker.h"
#include "Modules/Canvas/GL/VLGLTexture.h"
#include "Modules/Canvas/GL/VLGLTexturePixels.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

namespace {

constexpr int32_t kCopyOperation = 9;

// RGBA bytes of the bound framebuffer's rectangle. A BGRA buffer is read as it is stored and its red and
// blue swapped here, which costs a fraction of GL's own conversion.
void readRGBAPixels(GLint x, GLint y, GLsizei columns, GLsizei rows, uint8_t* destination) {
    GLint format = GL_RGBA;
    GLint type = GL_UNSIGNED_BYTE;
    glGetIntegerv(GL_IMPLEMENTATION_COLOR_READ_FORMAT, &format);
    glGetIntegerv(GL_IMPLEMENTATION_COLOR_READ_TYPE, &type);
    const bool bgra = format == GL_BGRA_EXT && type == GL_UNSIGNED_BYTE;
    glReadPixels(x, y, columns, rows, bgra ? GL_BGRA_EXT : GL_RGBA, GL_UNSIGNED_BYTE, destination);
    if (bgra)
        VLGLSwapRedAndBlue(destination, size_t(columns) * size_t(rows));
}

// The sides of a script's rectangle, |trunc(s)|, worked out in double so that any number reaches the
// checks: at least 1 each, within an ImageData's size.
bool imageDataSides(JSContextRef ctx, double sw, double sh, std::string_view zeroText,
                    std::string_view largeText, JSValueRef* exception, int32_t& width, int32_t& height) {
    const double columns = std::fabs(std::trunc(sw));
    const double rows = std::fabs(std::trunc(sh));
    if (!(columns >= 1) || !(rows >= 1)) {
        VLJSThrowException(ctx, exception, zeroText);
        return false;
    }
    if (!VLCanvasImageData::fitsSize(columns, rows)) {
        VLJSThrowException(ctx, exception, largeText);
        return false;
    }
    width = int32_t(columns);
    height = int32_t(rows);
    return true;
}

// An edge of a read rectangle: trunc(s) within ±(2^30 - 1), 0 when not finite, moved back by a negative
// side so that the rectangle ends at the given corner.
int32_t imageDataOrigin(double s, double side) {
    double origin = std::isfinite(s) ? std::clamp(std::trunc(s), -1073741823.0, 1073741823.0) : 0;
    if (side < 0)
        origin += std::trunc(side);
    return int32_t(origin);
}

// The part of an image of that size that a put draws: all of it, or the dirty rectangle with positive
// sides, cut to the image; none when that leaves nothing.
std::optional<VLCanvas2DRenderingContext::PixelRect>
putPart(const std::optional<VLCanvas2DRenderingContext::PixelRect>& dirty, int32_t width, int32_t height) {
    if (!dirty)
        return VLCanvas2DRenderingContext::PixelRect{0, 0, width, height};
    // In 64 bits: the script's sides may be as large as 32 bits hold.
    const auto span = [](int64_t start, int64_t length, int64_t size) {
        VLCanvasNormalizeSpan(start, length);
        const int64_t from = std::max<int64_t>(start, 0);
        return std::pair{from, std::min(start + length, size) - from};
    };
    const auto [x, columns] = span(dirty->x, dirty->width, width);
    const auto [y, rows] = span(dirty->y, dirty->height, height);
    if (columns <= 0 || rows <= 0)
        return std::nullopt;
    return VLCanvas2DRenderingContext::PixelRect{int32_t(x), int32_t(y), int32_t(columns), int32_t(rows)};
}

} // namespace

JSValueRef VLCanvas2DRenderingContext::getImageData(JSContextRef ctx, double sx, double sy, double sw,
                                                    double sh, JSValueRef* exception) {
    int32_t width = 0;
    int32_t height = 0;
    if (!imageDataSides(ctx, sw, sh, "IndexSizeError: getImageData width and height must not be zero",
                        "RangeError: getImageData size is too large", exception, width, height))
        return nullptr;
    makeContextCurrent();
    std::shared_ptr<VLCanvasImageData> imageData;
    try {
        imageData = imageDataWithSx(imageDataOrigin(sx, sw), imageDataOrigin(sy, sh), width, height);
    } catch (const std::bad_alloc&) {
        VLJSThrowException(ctx, exception, "RangeError: getImageData out of memory");
        return nullptr;
    }
    return VLCanvasImageDataJSBinding::makeJSObject(ctx, bindingContext(), std::move(imageData));
}

JSValueRef VLCanvas2DRenderingContext::createImageData(JSContextRef ctx, double sw, double sh,
                                                       JSValueRef imageRef, JSValueRef* exception) {
    int32_t width = 0;
    int32_t height = 0;
    if (!imageDataSides(ctx, sw, sh, "IndexSizeError: createImageData width and height must not be zero",
                        "RangeError: createImageData size is too large", exception, width, height))
        return nullptr;
    std::vector<uint8_t> block;
    try {
        block.resize(size_t(width) * size_t(height) * 4);
    } catch (const std::bad_alloc&) {
        VLJSThrowException(ctx, exception, "RangeError: createImageData out of memory");
        return nullptr;
    }
    if (imageRef && JSValueGetTypedArrayType(ctx, imageRef, nullptr) == kJSTypedArrayTypeUint8ClampedArray) {
        size_t byteLength = 0;
        const auto* bytes =
            static_cast<const uint8_t*>(VLJSValueGetTypedArrayPtr(ctx, imageRef, &byteLength));
        if (!bytes || byteLength != block.size()) {
            VLJSThrowException(ctx, exception,
                               "IndexSizeError: createImageData data must have width * height * 4 bytes");
            return nullptr;
        }
        VLGLTexturePremultiplyPixels(bytes, byteLength, GL_RGBA, block.data());
    }
    return VLCanvasImageDataJSBinding::makeJSObject(
        ctx, bindingContext(),
        std::make_shared<VLCanvasImageData>(uint32_t(width), uint32_t(height), std::move(block)));
}

void VLCanvas2DRenderingContext::putImageData(JSContextRef ctx, JSValueRef imageRef, float dx, float dy,
                                              JSValueRef* exception, const std::optional<PixelRect>& dirty) {
    VLCanvasImageDataJSBinding* binding = imageRef ? VLGetImageDataFromJSValue(ctx, imageRef) : nullptr;
    if (!binding) {
        VLJSThrowException(ctx, exception, "TypeError: putImageData needs an ImageData");
        return;
    }
    makeContextCurrent();
    const std::span<const uint8_t> straight = binding->dataBytes();
    if (straight.empty() || !_fastPathsEnabled) {
        drawPut(textureOfImageData(*binding->imageData()), dx, dy, dirty);
        return;
    }
    // The script's bytes premultiplied into room this context keeps: a new ImageData's own pixels would be
    // fresh memory on every put.
    _putPixels.resize(straight.size());
    VLGLTexturePremultiplyPixels(straight.data(), straight.size(), GL_RGBA, _putPixels.data());
    // The object's pixels may still be the last put's texture (read from the canvas it became), which the
    // put would then have to leave as it is.
    binding->letPictureGo();
    drawPut(textureOfPixels(_putPixels, binding->pixelWidth(), binding->pixelHeight(), nullptr), dx, dy,
            dirty);
    // Room for more than the canvas holds is let go.
    if (_putPixels.size() >
        size_t(std::max<int16_t>(_bufferWidth, 0)) * std::max<int16_t>(_bufferHeight, 0) * 4)
        std::vector<uint8_t>().swap(_putPixels);
}

void VLCanvas2DRenderingContext::setImageData(const VLCanvasImageData& imageData, float dx, float dy) {
    drawPut(textureOfImageData(imageData), dx, dy);
}

void VLCanvas2DRenderingContext::drawPut(std::shared_ptr<VLGLTexture> texture, float dx, float dy,
                                         const std::optional<PixelRect>& dirty) {
    // Texture 0 drawn under "copy" would paint opaque black where there is nothing to copy.
    if (!texture)
        return;
    const std::optional<PixelRect> part = putPart(dirty, texture->width(), texture->height());
    if (!part)
        return;
    setProgram(programTexture());
    // At whole pixels each pixel takes its texel as it is, which llvmpipe finds far cheaper unfiltered.
    const bool whole = _fastPathsEnabled && std::floor(dx) == dx && std::floor(dy) == dy;
    setTexture(texture, whole ? GLenum(GL_NEAREST) : _textureFilter);
    const int32_t operation = globalCompositeOperation();
    setGlobalCompositeOperation(kCopyOperation);
    const auto width = float(texture->width());
    const auto height = float(texture->height());
    pushTexturedRectX(dx + float(part->x), dy + float(part->y), float(part->width), float(part->height),
                      float(part->x) / width, float(part->y) / height, float(part->width) / width,
                      float(part->height) / height, VLColorRGBA(255, 255, 255, 255).packed(),
                      VLAffineTransform());
    // The pixels are replaced whatever the clip, whose depth test is off meanwhile.
    glDisable(GL_DEPTH_TEST);
    flushBuffers();
    useDepthTestForClip();
    setGlobalCompositeOperation(operation);
    // The texture is then the canvas's picture, until something else is drawn.
    if (dx == 0 && dy == 0 && part->width == _bufferWidth && part->height == _bufferHeight &&
        texture->width() == _bufferWidth && texture->height() == _bufferHeight)
        setCachedTexture(std::move(texture), _contentVersion);
}

std::shared_ptr<VLGLTexture>
VLCanvas2DRenderingContext::textureOfImageData(const VLCanvasImageData& imageData) {
    const std::shared_ptr<VLGLTexture>& picture = imageData.picture();
    return textureOfPixels(picture ? std::span<const uint8_t>() : imageData.pixels(), imageData.width(),
                           imageData.height(), picture);
}

std::shared_ptr<VLGLTexture>
VLCanvas2DRenderingContext::textureOfPixels(std::span<const uint8_t> pixels, uint32_t width, uint32_t height,
                                            const std::shared_ptr<VLGLTexture>& picture) {
    // A put draws over the canvas, so the picture kept of it goes stale anyway; letting it go now
    // leaves the texture to this context when no one else took the picture.
    std::shared_ptr<VLGLTexture> texture = std::move(_imageDataTexture);
    if (_cachedTexture == texture)
        _cachedTexture.reset();
    // Pixels that are still a picture draw from it, which nothing writes to while they hold it.
    if (picture && _fastPathsEnabled) {
        _imageDataTexture = picture;
        return picture;
    }
    // Quads queued from the texture sample it as it is now.
    if (texture && _currentTexture == texture)
        flushBuffers();
    // A copy of the texture shares its storage, which must not change under it either.
    const long ownReferences = 1 + (texture && _currentTexture == texture ? 1 : 0);
    if (_fastPathsEnabled && texture && texture.use_count() == ownReferences &&
        texture->textureStorage().use_count() == 1 && uint32_t(texture->width()) == width &&
        uint32_t(texture->height()) == height)
        texture->updateWithPixels(pixels, 0, 0, texture->width(), texture->height());
    else
        texture = picture ? picture : VLCanvasImageData::textureOfPixels(width, height, pixels);
    _imageDataTexture = texture;
    return texture;
}

void VLCanvas2DRenderingContext::setCachedTexture(std::shared_ptr<VLGLTexture> texture, uint64_t version) {
    _cachedTexture = std::move(texture);
    _cachedTextureVersion = version;
}

std::shared_ptr<VLCanvasImageData> VLCanvas2DRenderingContext::imageDataWithSx(int32_t sx, int32_t sy,
                                                                               int32_t sw, int32_t sh) {
    flushBuffers();
    // The kept picture of the whole canvas is the read-back, until a script wants its bytes.
    if (_fastPathsEnabled && sx == 0 && sy == 0 && sw == _bufferWidth && sh == _bufferHeight &&
        _cachedTexture && _cachedTextureVersion == _contentVersion)
        return std::make_shared<VLCanvasImageData>(_cachedTexture);
    const int64_t width = std::max<int64_t>(sw, 0);
    const int64_t height = std::max<int64_t>(sh, 0);
    std::vector<uint8_t> block(size_t(width * height * 4), 0);
    if (msaaEnabled()) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, _msaaFrameBuffer);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, _viewFrameBuffer);
        glResolveMultisampleFramebufferAPPLE();
        glBindFramebuffer(GL_FRAMEBUFFER, _viewFrameBuffer);
        readPixelsInto(block, sx, sy, width, height);
        glBindFramebuffer(GL_FRAMEBUFFER, _msaaFrameBuffer);
    } else {
        readPixelsInto(block, sx, sy, width, height);
    }
    if (_upsideDown)
        VLGLTextureFlipPixelsY(block.data(), size_t(width * 4), size_t(height));
    return std::make_shared<VLCanvasImageData>(uint32_t(width), uint32_t(height), std::move(block));
}

void VLCanvas2DRenderingContext::readPixelsInto(std::vector<uint8_t>& block, int64_t sx, int64_t sy,
                                                int64_t sw, int64_t sh) const {
    // Only the part inside the buffer is read (GL leaves the rest undefined): it lands at its place in
    // the block, whose rows are in GL's order until the caller flips them.
    const int64_t left = std::max<int64_t>(sx, 0);
    const int64_t right = std::min<int64_t>(sx + sw, _bufferWidth);
    const int64_t readTop = _upsideDown ? int64_t(_bufferHeight) - (sy + sh) : sy;
    const int64_t bottom = std::min<int64_t>(readTop + sh, _bufferHeight);
    const int64_t top = std::max<int64_t>(readTop, 0);
    if (left >= right || top >= bottom)
        return;
    const int64_t columns = right - left;
    const int64_t rows = bottom - top;
    const size_t blockRowBytes = size_t(sw * 4);
    uint8_t* first = block.data() + size_t(top - readTop) * blockRowBytes + size_t(left - sx) * 4;
    if (columns == sw) {
        readRGBAPixels(GLint(left), GLint(top), GLsizei(columns), GLsizei(rows), first);
        return;
    }
    std::vector<uint8_t> part(size_t(columns * rows * 4));
    readRGBAPixels(GLint(left), GLint(top), GLsizei(columns), GLsizei(rows), part.data());
    for (int64_t row = 0; row < rows; ++row)
        std::memcpy(first + size_t(row) * blockRowBytes, part.data() + size_t(row * columns * 4),
                    size_t(columns * 4));
}
