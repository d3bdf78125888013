/*
 * Builds the sum form of a gradient's colour from its stop arrays. The colour below the first stop
 * is the base; each stop then adds one term for its jump from before colour to after colour, and
 * one for the blend to the next stop. isOpaque then checks only the base alpha and each change's
 * alpha.
 */
#include "Modules/Canvas/Context2D/VLCanvasGradientRamp.h"

#include <algorithm>

namespace {

using VLRampColor = std::array<float, 4>;

// So steep that any t below the step, however close, lands below 0: the step is exact.
constexpr float kVLRampStepScale = 1e38f;

VLRampColor difference(const VLRampColor& to, const VLRampColor& from) {
    return {to[0] - from[0], to[1] - from[1], to[2] - from[2], to[3] - from[3]};
}

bool changesNothing(const VLRampColor& change) {
    return std::all_of(change.begin(), change.end(), [](float c) { return c == 0; });
}

void addTerm(VLCanvasGradientRamp& ramp, float start, float scale, float lift, const VLRampColor& change) {
    if (changesNothing(change))
        return;
    ramp.terms.push_back({start, scale, lift});
    ramp.changes.push_back(change);
}

} // namespace

bool VLCanvasGradientRamp::isOpaque() const {
    return base[3] == 1 && std::all_of(changes.begin(), changes.end(),
                                       [](const VLRampColor& change) { return change[3] == 0; });
}

VLCanvasGradientRamp VLCanvasGradientRamp::fromStops(const VLCanvasGradientStopArrays& stops) {
    VLCanvasGradientRamp ramp;
    const int32_t count = stops.count();
    if (count == 0)
        return ramp;
    ramp.base = stops.colorsBefore.front();
    for (int32_t i = 0; i < count; ++i) {
        const float position = stops.positions[size_t(i)];
        // Step term: at t = p, (t - p) * 1e38 + 1 is exactly 1; at t = p - 1e-7 it is about -1e31,
        // clamped to 0.
        addTerm(ramp, position, kVLRampStepScale, 1,
                difference(stops.colors[size_t(i)], stops.colorsBefore[size_t(i)]));
        if (i + 1 == count)
            break;
        // In double: stops a hair apart would overflow the reciprocal of their float distance.
        const double span = double(stops.positions[size_t(i) + 1]) - double(position);
        // Example: stops at 0.2 and 0.7 give scale 2, so the term climbs from 0 at t = 0.2 to 1 at
        // 0.7; tiny spans cap at the step scale.
        const float scale = float(std::min(1 / span, double(kVLRampStepScale)));
        addTerm(ramp, position, scale, 0,
                difference(stops.colorsBefore[size_t(i) + 1], stops.colors[size_t(i)]));
    }
    return ramp;
}
