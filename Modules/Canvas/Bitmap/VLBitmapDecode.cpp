/*
 * Decodes the bytes into a bitmap and passes it to VLBitmapProcess as adoptable, so a result with
 * no crop, resize or flip can keep the decoded bitmap itself; a decode failure becomes an
 * InvalidStateError message.
 */
#include "Modules/Canvas/Bitmap/VLBitmapDecode.h"

#include "Platform/Image/VLImageDecoder.h"

#include <utility>

VLBitmapOutcome VLBitmapDecode(std::span<const uint8_t> bytes, const VLBitmapRequest& request) {
    VLErrorRef error;
    // The decoder's default limit is the bitmap's own: 16384 a side and 2^26 pixels.
    std::shared_ptr<VLBitmap> picture = VLImageDecoder::decode(bytes, {}, &error);
    if (!picture) {
        // Only the decoder's too-large code gets its own message; any other failure, or no error
        // at all, reads as undecodable data.
        const bool tooLarge = error && error->code() == VLImageDecoderErrorTooLarge;
        return {nullptr, tooLarge ? "InvalidStateError: the image is too large"
                                  : "InvalidStateError: the data isn't an image this Mac can decode"};
    }
    const VLPixels pixels = picture->pixels();
    return VLBitmapProcess(pixels, std::move(picture), request);
}
