#include "Modules/Canvas/Context2D/VLCanvasShadowBlur.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kVLShadowBlurLargest = 511;
constexpr int32_t kVLShadowBlurLargestRadius = 32;
constexpr double kVLShadowBlurMostWork = 268435456; // 2^28
constexpr int32_t kVLShadowBlurLastScale = 512;

// At least 1: an empty side or a radius of 0 still makes a framebuffer and a kernel.
int32_t VLShadowBlurAtLeastOne(double value) {
    return value < 2 ? 1 : int32_t(value);
}

// A pass's sum as the byte a framebuffer stores.
uint8_t VLShadowBlurByte(float value) {
    return uint8_t(std::clamp(value, 0.0f, 1.0f) * 255 + 0.5f);
}

// One output row of a pass: out[x] = v0[x] w0 + the sum over i of (v+i[x] + v-i[x]) wi, where tap(i, after)
// gives the row of values v+i (after) or v-i. Each sum runs in the kernel's order, and the loops run along
// the row so that they vectorise.
template <typename Tap>
void VLShadowBlurRow(std::span<const float> weights, std::span<float> out, Tap tap) {
    const float* centre = tap(0, false);
    for (size_t x = 0; x < out.size(); ++x)
        out[x] = centre[x] * weights[0];
    for (size_t i = 1; i < weights.size(); ++i) {
        const float* after = tap(i, true);
        const float* before = tap(i, false);
        const float weight = weights[i];
        for (size_t x = 0; x < out.size(); ++x)
            out[x] += (after[x] + before[x]) * weight;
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

std::vector<uint8_t> VLCanvasShadowBlur::blurredTexels(std::span<const float> weights,
                                                       std::span<const uint8_t> silhouette,
                                                       const Texels& read, const Texels& texels, uint8_t red,
                                                       uint8_t green, uint8_t blue) const {
    const auto columns = size_t(std::max(texels.width, 0));
    const auto reach = int32_t(weights.size()) - 1;
    // Pass 1 across the silhouette's rows; each row's taps padded with the clamped edge texels.
    const size_t padded = columns + 2 * size_t(reach);
    std::vector<float> taps(padded);
    std::vector<float> across(size_t(std::max(read.height, 0)) * columns);
    for (int32_t row = 0; row < read.height; ++row) {
        for (size_t j = 0; j < padded; ++j) {
            const int32_t x = std::clamp(texels.x - reach + int32_t(j), 0, width - 1) - read.x;
            const bool inside = x >= 0 && x < read.width;
            taps[j] =
                inside ? float(silhouette[(size_t(row) * size_t(read.width) + size_t(x)) * 4 + 3]) / 255 : 0;
        }
        std::span<float> out(across.data() + size_t(row) * columns, columns);
        const float* centre = taps.data() + reach;
        VLShadowBlurRow(weights, out, [&](size_t i, bool after) { return after ? centre + i : centre - i; });
        for (float& value : out)
            value = float(VLShadowBlurByte(value)) / 255;
    }
    // Pass 2 down the columns, over the first pass's bytes; its rows outside the silhouette's are clear.
    const std::vector<float> clear(columns, 0.0f);
    const auto rowOf = [&](int32_t y) {
        const int32_t row = std::clamp(y, 0, height - 1) - read.y;
        return row >= 0 && row < read.height ? across.data() + size_t(row) * columns : clear.data();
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
