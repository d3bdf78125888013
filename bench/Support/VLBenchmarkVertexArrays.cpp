#include "bench/Support/VLBenchmarkVertexArrays.h"

#include <cstddef>
#include <cstdint>

void VLBenchmarkVertexArraysAt(const void* base) {
    // As numbers: an offset into a buffer is no pointer to step from.
    const auto start = reinterpret_cast<uintptr_t>(base);
    const auto at = [start](size_t offset) { return reinterpret_cast<const void*>(start + offset); };
    constexpr GLsizei stride = sizeof(VLCanvas2DVertex);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, at(offsetof(VLCanvas2DVertex, x)));
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, at(offsetof(VLCanvas2DVertex, u)));
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, at(offsetof(VLCanvas2DVertex, color)));
}
