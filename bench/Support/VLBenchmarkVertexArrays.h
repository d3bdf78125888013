#pragma once

#include "Modules/Canvas/Context2D/VLCanvas2DRenderingContext.h"

// Points the 2D programs' three attributes at 2D vertices starting at `base`: client memory, or an offset
// into the array buffer bound (nullptr for its start).
void VLBenchmarkVertexArraysAt(const void* base);
