/*
 * Reads GL's pack or unpack pixel-store state, sizes the client memory an image needs under such a
 * store, and copies a region of a tightly packed RGBA source into a new tightly packed buffer. The
 * copy applies the store's skips and image height to pick source rows and columns, and leaves
 * zeros wherever the source runs out. Pack state has no image height or image skip, so those are 0
 * when it is read.
 */
#include "Modules/WebGL/Context/VLWebGLPixelStore.h"

#include "Platform/Graphics/VLGLFunctions.h"

#include <algorithm>
#include <cstring>

namespace {

int32_t webGLPixelStoreInteger(GLenum pname) {
    // Starts at 0 so that a query GL refuses, which writes nothing, reads as 0.
    GLint value = 0;
    glGetIntegerv(pname, &value);
    return value;
}

} // namespace

void VLWebGLGetPixelStore(VLWebGLPixelStore* store, bool pack) {
    if (pack) {
        *store = {webGLPixelStoreInteger(GL_PACK_ALIGNMENT),   webGLPixelStoreInteger(GL_PACK_ROW_LENGTH), 0,
                  webGLPixelStoreInteger(GL_PACK_SKIP_PIXELS), webGLPixelStoreInteger(GL_PACK_SKIP_ROWS),  0};
        return;
    }
    *store = {webGLPixelStoreInteger(GL_UNPACK_ALIGNMENT),    webGLPixelStoreInteger(GL_UNPACK_ROW_LENGTH),
              webGLPixelStoreInteger(GL_UNPACK_IMAGE_HEIGHT), webGLPixelStoreInteger(GL_UNPACK_SKIP_PIXELS),
              webGLPixelStoreInteger(GL_UNPACK_SKIP_ROWS),    webGLPixelStoreInteger(GL_UNPACK_SKIP_IMAGES)};
}

std::optional<uint64_t> VLWebGLGetImageByteSize(int64_t width, int64_t height, int64_t depth,
                                                uint32_t bytesPerPixel, const VLWebGLPixelStore& store,
                                                uint64_t* stride) {
    *stride = 0;
    // GL keeps the store's values at 0 or above; a negative one counts as 0 here.
    const auto positive = [](int64_t value) { return uint64_t(std::max<int64_t>(value, 0)); };
    const uint64_t align = positive(std::max(store.alignment, 1));
    // A row length of 0 means rows are width pixels long.
    const uint64_t rowPixels = store.rowLength > 0 ? uint64_t(store.rowLength) : positive(width);
    uint64_t rowBytes = 0;
    if (__builtin_mul_overflow(rowPixels, uint64_t(bytesPerPixel), &rowBytes) ||
        __builtin_add_overflow(rowBytes, align - 1, stride))
        return std::nullopt;
    *stride -= *stride % align;
    // The stride is set before this check, so a caller gets it even for an empty image, whose size
    // is 0.
    if (width < 1 || height < 1 || depth < 1)
        return 0;
    const uint64_t imageRows = store.imageHeight > 0 ? uint64_t(store.imageHeight) : uint64_t(height);
    uint64_t layerRows = 0;
    uint64_t rows = 0;
    uint64_t lastRow = 0;
    uint64_t size = 0;
    // Skipped and earlier layers take imageRows rows each, earlier rows a full stride, and the
    // last row only its skipped and used pixels: width 2, height 3, 4 bytes, alignment 4, skipRows
    // 1, skipPixels 1 gives 3 rows × 8 + 3 × 4 = 36.
    if (__builtin_mul_overflow(uint64_t(depth) + positive(store.skipImages) - 1, imageRows, &layerRows) ||
        __builtin_add_overflow(uint64_t(height) + positive(store.skipRows) - 1, layerRows, &rows) ||
        __builtin_mul_overflow(rows, *stride, &size) ||
        __builtin_mul_overflow(uint64_t(width) + positive(store.skipPixels), uint64_t(bytesPerPixel),
                               &lastRow) ||
        __builtin_add_overflow(size, lastRow, &size))
        return std::nullopt;
    return size;
}

std::vector<uint8_t> VLWebGLCopyImageRegion(std::span<const uint8_t> rgba, int32_t sourceWidth,
                                            int32_t sourceHeight, int32_t width, int32_t height,
                                            int32_t depth, const VLWebGLPixelStore& store) {
    // A depth of 0 or less copies one layer, ignoring skipped images and image height.
    const size_t layers = size_t(std::max(depth, 1));
    const size_t rowBytes = size_t(std::max(width, 0)) * 4;
    const size_t rowCount = size_t(std::max(height, 0));
    std::vector<uint8_t> region(rowBytes * rowCount * layers, 0);
    const int64_t skipPixels = std::max(store.skipPixels, 0);
    // Nothing to copy when the skip passes the source's right edge, so the region stays zeros.
    if (skipPixels >= sourceWidth || rowBytes == 0)
        return region;
    const size_t copied = size_t(std::min<int64_t>(sourceWidth - skipPixels, width)) * 4;
    const int64_t firstImage = depth > 0 ? std::max(store.skipImages, 0) : 0;
    const int64_t layerRows = depth > 0 && store.imageHeight > 0 ? store.imageHeight : height;
    const size_t sourceRowBytes = size_t(sourceWidth) * 4;
    for (size_t layer = 0; layer < layers; ++layer) {
        // E.g. imageHeight 4, skipImages 1, skipRows 1: layer 0 starts at source row 5, layer 1 at
        // row 9.
        const int64_t firstRow = (firstImage + int64_t(layer)) * layerRows + std::max(store.skipRows, 0);
        for (size_t row = 0; row < rowCount; ++row) {
            const int64_t sourceRow = firstRow + int64_t(row);
            // Rows past the source's bottom, or past the span, stay zero for the rest of this
            // layer.
            if (sourceRow >= sourceHeight)
                break;
            const size_t from = size_t(sourceRow) * sourceRowBytes + size_t(skipPixels) * 4;
            if (from + copied > rgba.size())
                break;
            std::memcpy(region.data() + (layer * rowCount + row) * rowBytes, rgba.data() + from, copied);
        }
    }
    return region;
}
