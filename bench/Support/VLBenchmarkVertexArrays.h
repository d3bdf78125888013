#pragma once

#include "Modules/Canvas/Context2D/VLCanvas2DRenderingContext.h"

#include <vector>

// Points the 2D programs' three attributes at 2D vertices starting at `base`: an offset into the array
// buffer bound (nullptr for its start).
void VLBenchmarkVertexArraysAt(const void* base);
// The same for vertices in client memory: the array buffer is unbound first.
void VLBenchmarkClientVertexArraysAt(const void* vertices);
// The 2D vertices a glDrawArrays(mode, first, count) of the arrays as bound now reads, wherever attribute
// 0 finds them: in client memory or in a buffer object.
std::vector<VLCanvas2DVertex> VLBenchmarkDrawnVertices(GLint first, GLsizei count);
