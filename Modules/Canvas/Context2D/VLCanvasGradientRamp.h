#pragma once

#include "Modules/Canvas/Context2D/VLCanvasGradient.h"

#include <array>
#include <cstdint>
#include <vector>

// A gradient's colour at its parameter t as a sum that needs no search among the stops: the colour
// before the first stop, plus for each term its colour change times
// clamp((t - start) * scale + lift, 0, 1). Between two stops a term rises from 0 to 1 across them;
// at a hard step it jumps from 0 to 1 where t reaches the step, so the step stays as sharp as a search
// would make it. Terms that change nothing are left out. Colours are straight-alpha floats.
// Made on the runtime's JavaScript thread for one draw.
struct VLCanvasGradientRamp {
    std::array<float, 4> base = {0, 0, 0, 0};
    // Per term: start, scale, lift.
    std::vector<std::array<float, 3>> terms;
    std::vector<std::array<float, 4>> changes;

    // The stops' colours, in order; no stops give transparent black.
    static VLCanvasGradientRamp fromStops(const VLCanvasGradientStopArrays& stops);

    int32_t count() const { return int32_t(terms.size()); }
    // Whether the alpha is 1 wherever t falls.
    bool isOpaque() const;
};
