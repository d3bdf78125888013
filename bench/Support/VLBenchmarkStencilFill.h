#pragma once

#include "Modules/Canvas/Context2D/VLCanvas2DRenderingContext.h"

#include <cstddef>

// What a 2D context's fill of one polygon does, as plain GL calls, for floors: the stencil cleared under
// the cover's rectangle, the polygon's fan counted up and down (nonzero), and the cover drawn where the
// count is not zero, from client arrays. The context's target, program and stencil buffer must be
// bound; its vertex arrays are pointed at its batch again afterwards.
void VLBenchmarkStencilFill(VLCanvas2DRenderingContext& context, const float* points, size_t pointCount,
                            const VLCanvas2DVertex cover[6]);
