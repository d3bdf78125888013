#pragma once

#include "Modules/Canvas/Bitmap/VLBitmapProcess.h"
#include "Modules/Canvas/Bitmap/VLBitmapRequest.h"

#include <cstdint>
#include <span>

// Decodes the first picture in the bytes (PNG, JPEG, GIF or WebP), turned upright as its EXIF
// orientation says, premultiplied, then processes it as the request says. A picture beyond the image
// bitmap's limits is refused from its header, before its pixels take memory. Any thread.
VLBitmapOutcome VLBitmapDecode(std::span<const uint8_t> bytes, const VLBitmapRequest& request);
