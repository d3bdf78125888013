#pragma once

#include "Modules/Canvas/Bitmap/VLBitmapRequest.h"
#include "Platform/Graphics/VLBitmap.h"

#include <cstdint>
#include <memory>
#include <string>

// A new image bitmap's pixels, or the error that refused them ("InvalidStateError: ..."; the name picks
// the script's error type).
struct VLBitmapOutcome {
    std::shared_ptr<VLBitmap> bitmap;
    std::string error;
};

// The largest image bitmap: 16384 a side and 2^26 pixels, for crops, resize targets, decoded images and
// results. Sizes are 64-bit so that any request compares without overflowing.
bool VLBitmapSizeAllowed(int64_t width, int64_t height);

// Crops (transparent black outside the source), resizes and flips RGBA pixels, premultiplied, rows top
// to bottom, as the request says. The result is a bitmap of its own: `adoptable`, the bitmap behind
// `source` when the caller gives it up, is taken as it is when nothing else is asked; otherwise the
// pixels are copied. A refused size is refused before any memory is taken for it. Any thread.
VLBitmapOutcome VLBitmapProcess(const VLPixels& source, std::shared_ptr<VLBitmap> adoptable,
                                const VLBitmapRequest& request);
