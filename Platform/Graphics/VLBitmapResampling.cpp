#include "Platform/Graphics/VLBitmapResampling.h"

#include "Platform/Graphics/VLPixmanImage.h"

#include <pixman.h>

#include <algorithm>
#include <cstdlib>

namespace {

// pixman's fixed point, for a scale of source pixels per destination pixel.
pixman_fixed_t fixedScale(double scale) {
    return pixman_double_to_fixed(scale);
}

} // namespace

void VLBitmapResample(const VLPixels& source, const VLMutablePixels& destination, bool pixelated) {
    VLPixmanImage from = VLPixmanImage::wrap(source);
    VLPixmanImage to = VLPixmanImage::wrap(destination);
    if (!from || !to)
        return;
    const double scaleX = double(source.width) / destination.width;
    const double scaleY = double(source.height) / destination.height;
    pixman_transform_t transform;
    pixman_transform_init_scale(&transform, fixedScale(scaleX), fixedScale(scaleY));
    pixman_image_set_transform(from.get(), &transform);
    // A uniform picture stays uniform out to its corners.
    pixman_image_set_repeat(from.get(), PIXMAN_REPEAT_PAD);
    if (pixelated) {
        pixman_image_set_filter(from.get(), PIXMAN_FILTER_NEAREST, nullptr, 0);
    } else {
        // A linear reconstruction smooths an enlargement; a box as wide as the pixels a destination
        // pixel covers (at least one) averages them when shrinking.
        int count = 0;
        pixman_fixed_t* parameters = pixman_filter_create_separable_convolution(
            &count, fixedScale(std::max(scaleX, 1.0)), fixedScale(std::max(scaleY, 1.0)),
            PIXMAN_KERNEL_LINEAR, PIXMAN_KERNEL_LINEAR, PIXMAN_KERNEL_BOX, PIXMAN_KERNEL_BOX, 4, 4);
        if (!parameters)
            return;
        pixman_image_set_filter(from.get(), PIXMAN_FILTER_SEPARABLE_CONVOLUTION, parameters, count);
        std::free(parameters);
    }
    pixman_image_composite32(PIXMAN_OP_SRC, from.get(), nullptr, to.get(), 0, 0, 0, 0, 0, 0,
                             int(destination.width), int(destination.height));
}
