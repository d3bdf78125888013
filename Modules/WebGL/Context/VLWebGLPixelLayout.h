#pragma once

#include <cstdint>
#include <optional>

// Where width × height pixels of bytesPerPixel bytes lie in client memory with rows aligned to
// `alignment` bytes: the bytes of one row, the distance from row to row, and the bytes an upload or a
// read needs (every row but the last at its stride). 0 for no rows or no columns; nothing when the
// count does not fit 64 bits. Any thread.
struct VLWebGLPixelLayout {
    uint64_t rowBytes = 0;
    uint64_t stride = 0;
    uint64_t size = 0;
};

std::optional<VLWebGLPixelLayout> VLWebGLPixelLayoutMake(int64_t width, int64_t height,
                                                         uint32_t bytesPerPixel, int32_t alignment);
