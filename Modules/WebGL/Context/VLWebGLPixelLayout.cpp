/*
 * Computes one row's bytes, the aligned row-to-row stride and the total bytes of a width × height
 * block, giving all zeros for no pixels and nothing on 64-bit overflow.
 */
#include "Modules/WebGL/Context/VLWebGLPixelLayout.h"

#include <algorithm>

std::optional<VLWebGLPixelLayout> VLWebGLPixelLayoutMake(int64_t width, int64_t height,
                                                         uint32_t bytesPerPixel, int32_t alignment) {
    VLWebGLPixelLayout layout;
    if (width < 1 || height < 1)
        return layout;
    const uint64_t align = uint64_t(std::max(alignment, 1));
    if (__builtin_mul_overflow(uint64_t(width), uint64_t(bytesPerPixel), &layout.rowBytes) ||
        __builtin_add_overflow(layout.rowBytes, align - 1, &layout.stride))
        return std::nullopt;
    // Rounds down to a multiple of align, e.g. 12 row bytes at alignment 8: 12 + 7 = 19, stride
    // 16.
    layout.stride -= layout.stride % align;
    uint64_t rows = 0;
    if (__builtin_mul_overflow(uint64_t(height - 1), layout.stride, &rows) ||
        __builtin_add_overflow(rows, layout.rowBytes, &layout.size))
        return std::nullopt;
    return layout;
}
