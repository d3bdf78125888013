#include "Modules/Canvas/Context2D/VLCanvasShadowBlur.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kVLShadowBlurLargest = 511;
constexpr int32_t kVLShadowBlurLargestRadius = 32;
constexpr double kVLShadowBlurMostWork = 268435456; // 2^28
constexpr int32_t kVLShadowBlurLastScale = 512;
// How far an edge must lie from a centre for the rasteriser's rounding (fixed point of 1/256 texel, and
// the shader's single precision) to leave the centre on the side it lies on.
constexpr double kVLShadowBlurEdgeClearance = 1.0 / 64;

// At least 1: an empty side or a radius of 0 still makes a framebuffer and a kernel.
int32_t VLShadowBlurAtLeastOne(double value) {
    return value < 2 ? 1 : int32_t(value);
}

// A pass's sum as the byte a framebuffer stores.
uint8_t VLShadowBlurByte(float value) {
    return uint8_t(std::clamp(value, 0.0f, 1.0f) * 255 + 0.5f);
}

// The texels [first, end) of a row or column of `size` whose centres lie strictly between the edges;
// false when an edge is not finite or too near a centre to tell.
bool VLShadowBlurCoveredSpan(double low, double high, int32_t size, int32_t& first, int32_t& end) {
    for (const double edge : {low, high}) {
        // NaN for an edge that is not finite.
        const double fromCentre = edge - 0.5 - std::round(edge - 0.5);
        if (!(std::fabs(fromCentre) >= kVLShadowBlurEdgeClearance))
            return false;
    }
    first = int32_t(std::clamp(std::ceil(low - 0.5), 0.0, double(size)));
    end = std::max(first, int32_t(std::clamp(std::ceil(high - 0.5), 0.0, double(size))));
    return true;
}

// One output row of a pass: out[x] = v0[x] w0 + the sum over i of (v+i[x] + v-i[x]) wi, where tap(i, after)
// gives the row of values v+i (after) or v-i, or nullptr for a row of zeros. Each sum runs in the kernel's
// order; the terms of zero rows are left out, which changes no sum, since adding zero keeps a value. The
// loops run along the row so that they vectorise.
template <typename Tap>
void VLShadowBlurRow(std::span<const float> weights, std::span<float> out, Tap tap) {
    const float* centre = tap(0, false);
    for (size_t x = 0; x < out.size(); ++x)
        out[x] = centre ? centre[x] * weights[0] : 0;
    for (size_t i = 1; i < weights.size(); ++i) {
        const float* after = tap(i, true);
        const float* before = tap(i, false);
        const float weight = weights[i];
        if (after && before) {
            for (size_t x = 0; x < out.size(); ++x)
                out[x] += (after[x] + before[x]) * weight;
        } else if (after || before) {
            const float* row = after ? after : before;
            for (size_t x = 0; x < out.size(); ++x)
                out[x] += row[x] * weight;
        }
    }
}

} // namespace

VLCanvasShadowBlur VLCanvasShadowBlur::forBlur(float blur, int32_t bufferWidth, int32_t bufferHeight) {
    VLCanvasShadowBlur result;
    // fmin takes the number over NaN: a NaN blur blurs like the largest.
    result.sigma = std::fmin(double(blur), kVLShadowBlurLargest) * 0.5;
    const double fullRadius = double(VLShadowBlurAtLeastOne(std::ceil(3 * result.sigma)));
    double radius = 0;
    double width = 0;
    double height = 0;
    int32_t scale = 1;
    for (;; scale *= 2) {
        radius = std::ceil(fullRadius / scale);
        width = std::ceil(double(bufferWidth) / scale);
        height = std::ceil(double(bufferHeight) / scale);
        const double work = (2 * radius + 1) * (2 * radius + width) * (2 * radius + height);
        // Past the last scale tried, the next one is taken whatever it costs.
        if (scale > kVLShadowBlurLastScale ||
            (radius <= kVLShadowBlurLargestRadius && work <= kVLShadowBlurMostWork))
            break;
    }
    result.scale = scale;
    result.radius = VLShadowBlurAtLeastOne(radius);
    result.width = VLShadowBlurAtLeastOne(width) + 2 * result.radius;
    result.height = VLShadowBlurAtLeastOne(height) + 2 * result.radius;
    return result;
}

std::vector<float> VLCanvasShadowBlur::weights(int32_t radius, double sigma) {
    std::vector<double> exact(size_t(radius) + 1);
    double sum = 0;
    for (int32_t i = 0; i <= radius; ++i) {
        exact[size_t(i)] = std::exp(-double(i) * i / (2 * sigma * sigma));
        sum += i == 0 ? exact[size_t(i)] : 2 * exact[size_t(i)];
    }
    std::vector<float> weights(exact.size());
    for (size_t i = 0; i < exact.size(); ++i)
        weights[i] = float(float(exact[i]) / sum);
    return weights;
}

std::optional<VLCanvasShadowBlur::Texels> VLCanvasShadowBlur::coveredTexels(const VLRect& rect,
                                                                            int32_t bufferWidth,
                                                                            int32_t bufferHeight,
                                                                            bool upsideDown) const {
    // The canvas grown by the margin spans the framebuffer.
    const double margin = double(radius) * scale;
    const double scaleX = width / (bufferWidth + 2 * margin);
    const double scaleY = height / (bufferHeight + 2 * margin);
    double bottom = (rect.minY() + margin) * scaleY;
    double top = (rect.maxY() + margin) * scaleY;
    if (upsideDown) {
        const double flippedBottom = height - top;
        top = height - bottom;
        bottom = flippedBottom;
    }
    Texels texels;
    int32_t right = 0;
    int32_t end = 0;
    if (!VLShadowBlurCoveredSpan((rect.minX() + margin) * scaleX, (rect.maxX() + margin) * scaleX, width,
                                 texels.x, right) ||
        !VLShadowBlurCoveredSpan(bottom, top, height, texels.y, end))
        return std::nullopt;
    texels.width = right - texels.x;
    texels.height = end - texels.y;
    return texels;
}

bool VLCanvasShadowBlur::clearOfEdges(const Texels& texels) const {
    return texels.x > 0 && texels.y > 0 && texels.x + texels.width < width &&
           texels.y + texels.height < height;
}

std::vector<uint8_t> VLCanvasShadowBlur::blurredTexels(std::span<const float> weights,
                                                       std::span<const uint8_t> silhouette,
                                                       const Texels& read, const Texels& texels, uint8_t red,
                                                       uint8_t green, uint8_t blue) const {
    const auto columns = size_t(std::max(texels.width, 0));
    const auto reach = int32_t(weights.size()) - 1;
    // Pass 1 across the silhouette's rows; each row's taps padded with the clamped edge texels.
    const size_t padded = columns + 2 * size_t(reach);
    std::vector<float> taps(padded);
    std::vector<float> lastTaps;
    std::vector<float> across(size_t(std::max(read.height, 0)) * columns);
    for (int32_t row = 0; row < read.height; ++row) {
        for (size_t j = 0; j < padded; ++j) {
            const int32_t x = std::clamp(texels.x - reach + int32_t(j), 0, width - 1) - read.x;
            const bool inside = x >= 0 && x < read.width;
            taps[j] =
                inside ? float(silhouette[(size_t(row) * size_t(read.width) + size_t(x)) * 4 + 3]) / 255 : 0;
        }
        std::span<float> out(across.data() + size_t(row) * columns, columns);
        // A row like the last one blurs like it: a filled shape's rows mostly repeat.
        if (row > 0 && taps == lastTaps) {
            std::copy_n(out.data() - columns, columns, out.data());
            continue;
        }
        lastTaps = taps;
        const float* centre = taps.data() + reach;
        VLShadowBlurRow(weights, out, [&](size_t i, bool after) { return after ? centre + i : centre - i; });
        for (float& value : out)
            value = float(VLShadowBlurByte(value)) / 255;
    }
    // Pass 2 down the columns, over the first pass's bytes; its rows outside the silhouette's are clear.
    const auto rowOf = [&](int32_t y) -> const float* {
        const int32_t row = std::clamp(y, 0, height - 1) - read.y;
        return row >= 0 && row < read.height ? across.data() + size_t(row) * columns : nullptr;
    };
    std::vector<float> down(columns);
    std::vector<uint8_t> pixels(size_t(std::max(texels.height, 0)) * columns * 4);
    for (int32_t y = 0; y < texels.height; ++y) {
        const int32_t centre = texels.y + y;
        VLShadowBlurRow(weights, down, [&](size_t i, bool after) {
            return rowOf(after ? centre + int32_t(i) : centre - int32_t(i));
        });
        uint8_t* pixel = pixels.data() + size_t(y) * columns * 4;
        for (size_t x = 0; x < columns; ++x, pixel += 4) {
            const float alpha = down[x];
            pixel[0] = VLShadowBlurByte(float(red) / 255 * alpha);
            pixel[1] = VLShadowBlurByte(float(green) / 255 * alpha);
            pixel[2] = VLShadowBlurByte(float(blue) / 255 * alpha);
            pixel[3] = VLShadowBlurByte(alpha);
        }
    }
    return pixels;
}
