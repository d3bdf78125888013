/*
 * Turns source pixels into an image bitmap in a fixed order: crop into a transparent bitmap of the
 * rectangle's size, resize to the target, check the final size, copy if the pixels are still not
 * in a bitmap held here, then flip in place. `current` tracks the bitmap behind the `pixels` view,
 * and is null while that view is the caller's and nothing was adopted; each step replaces both
 * together. Each size is checked with VLBitmapSizeAllowed before a bitmap of that size is made.
 */
#include "Modules/Canvas/Bitmap/VLBitmapProcess.h"

#include "Modules/Canvas/GL/VLGLTexturePixels.h"
#include "Platform/Graphics/VLBitmapResampling.h"
#include "Platform/Image/VLImageDecoding.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr const char* kZeroRectangle = "RangeError: the width and height of the rectangle must not be 0";
constexpr const char* kTooLarge = "InvalidStateError: the bitmap is too large";

// The uint32_t casts rely on callers passing sizes already checked by VLBitmapSizeAllowed; each
// caller reports a null result as kTooLarge.
std::shared_ptr<VLBitmap> makeBitmap(int64_t width, int64_t height, VLBitmapContents contents) {
    return VLBitmap::make(uint32_t(width), uint32_t(height), VLBitmapByteOrder::RGBA,
                          VLBitmapAlpha::Premultiplied, contents);
}

// The part of the source inside the rectangle, at its place in a transparent bitmap of the rectangle's
// size. The rectangle is allowed.
std::shared_ptr<VLBitmap> cropped(const VLPixels& source, const VLBitmapRequest& request) {
    std::shared_ptr<VLBitmap> result = makeBitmap(request.sw, request.sh, VLBitmapContents::Transparent);
    if (!result)
        return nullptr;
    // The copied span is the rectangle clamped to the source. Example: a 100×50 source and sx=-10,
    // sw=30, sy=40, sh=20 copy columns 0..20 and rows 40..50, placed at column 10 and row 0 of the
    // 30×20 result; the rest stays transparent.
    const int64_t sx = request.sx, sy = request.sy;
    const int64_t firstColumn = std::max<int64_t>(sx, 0);
    const int64_t endColumn = std::min<int64_t>(sx + request.sw, source.width);
    const int64_t firstRow = std::max<int64_t>(sy, 0);
    const int64_t endRow = std::min<int64_t>(sy + request.sh, source.height);
    // A rectangle wholly outside the source returns the transparent bitmap untouched.
    if (firstColumn >= endColumn || firstRow >= endRow)
        return result;
    const size_t rowLength = size_t(endColumn - firstColumn) * 4;
    // Source rows are read at the source's own stride, which may differ from the result's.
    for (int64_t row = firstRow; row < endRow; ++row) {
        const uint8_t* from = source.bytes + size_t(row) * source.rowBytes + size_t(firstColumn) * 4;
        std::memcpy(result->mutableRow(uint32_t(row - sy)) + size_t(firstColumn - sx) * 4, from, rowLength);
    }
    return result;
}

// The resize target: a side not given follows the other in proportion, rounded up.
void resizeTarget(const VLBitmapRequest& request, int64_t width, int64_t height, int64_t& targetWidth,
                  int64_t& targetHeight) {
    targetWidth = request.resizeWidth;
    targetHeight = request.resizeHeight;
    // Example: a 300×200 source with resizeWidth 100 gives height (200·100+299)/300 = 67, the
    // ceiling of 66.67; the divisor is at least 1 so a zero side can't divide by zero. When both
    // sides are given, or neither, they are used as they are.
    if (targetWidth > 0 && targetHeight == 0) {
        const int64_t divisor = std::max<int64_t>(width, 1);
        targetHeight = (height * targetWidth + divisor - 1) / divisor;
    } else if (targetHeight > 0 && targetWidth == 0) {
        const int64_t divisor = std::max<int64_t>(height, 1);
        targetWidth = (width * targetHeight + divisor - 1) / divisor;
    }
}

std::shared_ptr<VLBitmap> copied(const VLPixels& source) {
    std::shared_ptr<VLBitmap> result = makeBitmap(source.width, source.height, VLBitmapContents::Unset);
    if (!result)
        return nullptr;
    // Each row copies the new bitmap's row length, reading the source at its own stride.
    for (uint32_t row = 0; row < source.height; ++row)
        std::memcpy(result->mutableRow(row), source.bytes + size_t(row) * source.rowBytes,
                    result->rowBytes());
    return result;
}

} // namespace

bool VLBitmapSizeAllowed(int64_t width, int64_t height) {
    // Negative sides are refused first, so the uint32_t casts handed to limit.allows only see
    // values within maximumSide.
    const VLImageSizeLimit limit;
    return width >= 0 && height >= 0 && width <= limit.maximumSide && height <= limit.maximumSide &&
           limit.allows(uint32_t(width), uint32_t(height));
}

VLBitmapOutcome VLBitmapProcess(const VLPixels& source, std::shared_ptr<VLBitmap> adoptable,
                                const VLBitmapRequest& request) {
    std::shared_ptr<VLBitmap> current = std::move(adoptable);
    VLPixels pixels = source;
    if (request.crop) {
        // A zero side is a RangeError of its own, even though the size check would allow it.
        if (request.sw == 0 || request.sh == 0)
            return {nullptr, kZeroRectangle};
        if (!VLBitmapSizeAllowed(request.sw, request.sh))
            return {nullptr, kTooLarge};
        current = cropped(pixels, request);
        if (!current)
            return {nullptr, kTooLarge};
        pixels = current->pixels();
    }

    int64_t targetWidth = 0, targetHeight = 0;
    resizeTarget(request, pixels.width, pixels.height, targetWidth, targetHeight);
    // With no resize asked, both targets stay 0, which passes this check and skips resampling
    // below.
    if (!VLBitmapSizeAllowed(targetWidth, targetHeight))
        return {nullptr, kTooLarge};
    // Resampling runs only when the target differs from the current size; an equal target keeps
    // the current bitmap and its pixels.
    if (targetWidth > 0 && targetHeight > 0 &&
        (targetWidth != pixels.width || targetHeight != pixels.height)) {
        std::shared_ptr<VLBitmap> resized =
            makeBitmap(targetWidth, targetHeight, VLBitmapContents::Transparent);
        if (!resized)
            return {nullptr, kTooLarge};
        VLBitmapResample(pixels, resized->mutablePixels(), request.pixelated);
        current = std::move(resized);
        pixels = current->pixels();
    }

    // Needed for a source that was neither cropped nor resized, whose size nothing above has
    // checked.
    if (!VLBitmapSizeAllowed(pixels.width, pixels.height))
        return {nullptr, kTooLarge};
    // Nothing asked of the caller's pixels that it keeps: they are copied.
    if (!current || current->bytes() != pixels.bytes) {
        current = copied(pixels);
        if (!current)
            return {nullptr, kTooLarge};
    }
    // The flip runs on the result, after any copy, so pixels the caller keeps are never changed.
    if (request.flipY)
        VLGLTextureFlipPixelsY(current->mutableBytes(), current->rowBytes(), current->height());
    return {std::move(current), {}};
}
