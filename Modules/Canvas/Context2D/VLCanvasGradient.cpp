/*
 * Holds a gradient's geometry and colour stops, and turns the stops into float arrays for the GPU
 * gradient programs. addStopWithColor appends each stop with its insertion index and drops the
 * cached sorted copy. sortedColorStops sorts that copy by position, then by index.
 * stopArraysWithGlobalAlpha folds stops at one position into a hard step and resamples down to
 * VLGLGradientMaxStops when there are more. tint gives every stop a shadow colour's RGB and scales
 * its alpha.
 */
#include "Modules/Canvas/Context2D/VLCanvasGradient.h"

#include "Modules/Canvas/Context2D/VLGLProgram2DGradient.h"

#include <algorithm>

namespace {

using VLGradientColor = std::array<float, 4>;

VLGradientColor gradientColor(VLColorRGBA color, float globalAlpha) {
    return {float(color.red) / 255, float(color.green) / 255, float(color.blue) / 255,
            float(color.alpha) / 255 * globalAlpha};
}

VLGradientColor mixColors(const VLGradientColor& from, const VLGradientColor& to, float t) {
    VLGradientColor mixed;
    for (size_t i = 0; i < mixed.size(); ++i)
        mixed[i] = from[i] * (1 - t) + to[i] * t;
    return mixed;
}

// Evenly spaced samples from the first position to the last, each the colour between the stops around
// it; the end entries keep the end colours exactly, hard steps included.
VLCanvasGradientStopArrays resampled(const VLCanvasGradientStopArrays& stops, int32_t count) {
    const std::vector<float>& positions = stops.positions;
    // The caller passes more than VLGLGradientMaxStops stops, so last - 1 does not wrap, and count
    // - 1 divides the span.
    const size_t last = positions.size() - 1;
    const float first = positions.front();
    const float span = positions.back() - first;
    VLCanvasGradientStopArrays samples;
    samples.positions.reserve(size_t(count));
    samples.colorsBefore.reserve(size_t(count));
    samples.colors.reserve(size_t(count));
    size_t segment = 0;
    for (int32_t i = 0; i < count; ++i) {
        // For positions 0..1 and a count of 5, the samples fall at 0, 0.25, 0.5, 0.75 and 1.
        const float position = first + float(i) * span / float(count - 1);
        // Samples rise, so the segment only moves forward and stops at the last one.
        while (segment < last - 1 && !(position < positions[segment + 1]))
            ++segment;
        // Merged positions are distinct, so the divisor is never zero; the clamp holds t to 0..1
        // against float error.
        const float t = std::clamp(
            (position - positions[segment]) / (positions[segment + 1] - positions[segment]), 0.0f, 1.0f);
        // A segment runs from the colour a stop leaves with to the colour the next stop is reached
        // with.
        const VLGradientColor color = mixColors(stops.colors[segment], stops.colorsBefore[segment + 1], t);
        samples.positions.push_back(position);
        samples.colorsBefore.push_back(color);
        samples.colors.push_back(color);
    }
    samples.colorsBefore.front() = stops.colorsBefore.front();
    samples.colors.front() = stops.colors.front();
    samples.colorsBefore.back() = stops.colorsBefore.back();
    samples.colors.back() = stops.colors.back();
    // The last position is set exactly because the float sum can fall short of it after rounding.
    samples.positions.back() = positions.back();
    return samples;
}

} // namespace

VLCanvasGradient::VLCanvasGradient(Type type, VLVector2 p1, float r1, VLVector2 p2, float r2)
    : _type(type), _r1(r1), _r2(r2), _p1(p1), _p2(p2) {
    _colorStops.reserve(4);
}

std::shared_ptr<VLCanvasGradient> VLCanvasGradient::initLinearGradientWithP1(VLVector2 p1, VLVector2 p2) {
    return std::shared_ptr<VLCanvasGradient>(new VLCanvasGradient(Linear, p1, 0, p2, 0));
}

std::shared_ptr<VLCanvasGradient> VLCanvasGradient::initRadialGradientWithP1(VLVector2 p1, float r1,
                                                                             VLVector2 p2, float r2) {
    return std::shared_ptr<VLCanvasGradient>(new VLCanvasGradient(Radial, p1, r1, p2, r2));
}

std::shared_ptr<VLCanvasGradient> VLCanvasGradient::initConicGradientWithStartAngle(float startAngle,
                                                                                    VLVector2 center) {
    // A conic gradient keeps its centre in p1 and its start angle in r1.
    return std::shared_ptr<VLCanvasGradient>(new VLCanvasGradient(Conic, center, startAngle, {}, 0));
}

void VLCanvasGradient::addStopWithColor(VLColorRGBA color, float position) {
    // The index records insertion order for breaking ties in the sort.
    _colorStops.push_back({position, uint32_t(_colorStops.size()), color});
    _sortedColorStops.reset();
}

const std::vector<VLCanvasGradientStop>& VLCanvasGradient::sortedColorStops() {
    if (!_sortedColorStops) {
        _sortedColorStops = _colorStops;
        std::sort(_sortedColorStops->begin(), _sortedColorStops->end(),
                  [](const VLCanvasGradientStop& a, const VLCanvasGradientStop& b) {
                      // std::sort is not stable, so the index keeps stops at one position in the
                      // order they were added.
                      return a.position != b.position ? a.position < b.position : a.index < b.index;
                  });
    }
    return *_sortedColorStops;
}

void VLCanvasGradientStopArrays::tint(VLColorRGBA color) {
    // Alpha multiplies: a stop alpha of 0.5 under a shadow alpha of 0.4 gives 0.2, and the RGB
    // becomes the shadow's.
    const VLGradientColor tinted = gradientColor(color, 1);
    for (std::vector<VLGradientColor>* list : {&colorsBefore, &colors})
        for (VLGradientColor& each : *list)
            each = {tinted[0], tinted[1], tinted[2], each[3] * tinted[3]};
}

VLCanvasGradientStopArrays VLCanvasGradient::stopArraysWithGlobalAlpha(float globalAlpha) {
    VLCanvasGradientStopArrays stops;
    for (const VLCanvasGradientStop& stop : sortedColorStops()) {
        const VLGradientColor color = gradientColor(stop.color, globalAlpha);
        // Stops at one position make a hard step: the first colour is reached, the last one left with.
        if (!stops.positions.empty() && stop.position == stops.positions.back()) {
            // Red then blue at 0.5 give one entry, reached red and left blue; a third stop, green,
            // at 0.5 makes it left green.
            stops.colors.back() = color;
            continue;
        }
        stops.positions.push_back(stop.position);
        stops.colorsBefore.push_back(color);
        stops.colors.push_back(color);
    }
    if (stops.count() > VLGLGradientMaxStops)
        return resampled(stops, VLGLGradientMaxStops);
    return stops;
}
