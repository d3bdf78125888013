#pragma once

#include <yoga/Yoga.h>

// What VLYGLayout's nodes share, for benchmarks whose floor builds trees with Yoga's C interface alone:
// the configuration (web defaults, points of half a pixel, no logging) and the measurement of a leaf
// without content.
YGConfigRef VLBenchmarkMakeYogaConfig();
YGSize VLBenchmarkMeasureNothing(YGNodeConstRef node, float width, YGMeasureMode widthMode, float height,
                                 YGMeasureMode heightMode);
