#pragma once

#include "Platform/Foundation/VLRect.h"

#include <cstdint>
#include <optional>
#include <span>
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

    // A rectangle of framebuffer texels, rows counted as the framebuffer's.
    struct Texels {
        int32_t x = 0;
        int32_t y = 0;
        int32_t width = 0;
        int32_t height = 0;
        bool operator==(const Texels&) const = default;
    };

    // The texels that a rasteriser fills for a rectangle of canvas pixels drawn into the framebuffer with
    // the margin (radius × scale) on every side, those whose centres lie inside it, clipped to the
    // framebuffer; rows counted as the framebuffer's, from the canvas's last row when `upsideDown`.
    // Nothing when a side is not finite or an edge lies so near a row or column of centres that the
    // rasteriser's rounding decides.
    std::optional<Texels> coveredTexels(const VLRect& rect, int32_t bufferWidth, int32_t bufferHeight,
                                        bool upsideDown) const;

    // Whether the texels keep off the framebuffer's outermost ones, which the blur's taps past its edges
    // read: a silhouette within such texels blurs the same wherever it lies.
    bool clearOfEdges(const Texels& texels) const;

    // Both passes of the blur on the CPU, where llvmpipe's many texture reads per texel cost far more:
    // `silhouette` holds the RGBA texels of `read`, the silhouette's rows with every column a tap of
    // `texels` reaches; rows outside `read` count as transparent. Taps past the framebuffer's edges take
    // the edge texel, as a clamped texture does, and each pass rounds to bytes as drawing into a
    // framebuffer would. Gives the RGBA texels of `texels`: `red`, `green` and `blue` premultiplied by
    // the blurred alpha.
    std::vector<uint8_t> blurredTexels(std::span<const float> weights, std::span<const uint8_t> silhouette,
                                       const Texels& read, const Texels& texels, uint8_t red, uint8_t green,
                                       uint8_t blue) const;
};
