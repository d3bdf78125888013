#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// The unpack (or pack) pixel store as GL holds it, for sizing and cutting client images. Any thread;
// VLWebGLGetPixelStore reads the current GL context.
struct VLWebGLPixelStore {
    int32_t alignment = 4;
    int32_t rowLength = 0;
    int32_t imageHeight = 0;
    int32_t skipPixels = 0;
    int32_t skipRows = 0;
    int32_t skipImages = 0;
};

// The six unpack values, or for packing the pack alignment, row length and skips (no images).
void VLWebGLGetPixelStore(VLWebGLPixelStore* store, bool pack);

// The bytes an image of the sizes takes in client memory under the store, and its row stride: 0 for
// a side below 1; nothing when the count does not fit 64 bits.
std::optional<uint64_t> VLWebGLGetImageByteSize(int64_t width, int64_t height, int64_t depth,
                                                uint32_t bytesPerPixel, const VLWebGLPixelStore& store,
                                                uint64_t* stride);

// The region of an RGBA source that the store's skips select, width × height × max(depth, 1) pixels,
// zero where the source has none; layers follow one another every image height (or height) rows. The
// caller keeps the sizes within the GL's maxima; an allocation failure throws std::bad_alloc.
std::vector<uint8_t> VLWebGLCopyImageRegion(std::span<const uint8_t> rgba, int32_t sourceWidth,
                                            int32_t sourceHeight, int32_t width, int32_t height,
                                            int32_t depth, const VLWebGLPixelStore& store);
