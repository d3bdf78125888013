#pragma once

#include <cstdint>
#include <vector>

// How a shadow's blur is done on a drawing buffer: the Gaussian's deviation, the framebuffer of reduced
// resolution the silhouette is blurred in, and the kernel's radius in that framebuffer's texels. The
// reduction keeps the radius at 32 texels or fewer and the work, (2r + 1) texels read per texel of the
// framebuffer, within 2^28. A plain value; any thread.
struct VLCanvasShadowBlur {
    // The deviation in canvas pixels: half the blur, which counts as 511 above that (and when NaN).
    double sigma = 0;
    // Canvas pixels per framebuffer texel: a power of two.
    int32_t scale = 1;
    // The kernel's radius in texels, at least 1.
    int32_t radius = 1;
    // The framebuffer: the buffer reduced by the scale, with the radius on every side.
    int32_t width = 0;
    int32_t height = 0;

    static VLCanvasShadowBlur forBlur(float blur, int32_t bufferWidth, int32_t bufferHeight);

    // The kernel's weights for offsets 0 to radius, normalised so that the whole kernel (each weight
    // but the centre's counted on both sides) sums to 1; summed in double precision.
    static std::vector<float> weights(int32_t radius, double sigma);
};
