#include "Modules/Canvas/Context2D/VLCanvasShadowBlur.h"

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
