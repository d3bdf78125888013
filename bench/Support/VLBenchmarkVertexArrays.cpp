/*
 * Points the three attributes of the 2D vertices at one layout: attribute 0 from x as two floats,
 * 1 from u as two floats, 2 from color as four normalized unsigned bytes, all with a stride of one
 * vertex. VLBenchmarkDrawnVertices reads back the vertices a draw would use by asking GL where
 * attribute 0 points and in which buffer.
 */
#include "bench/Support/VLBenchmarkVertexArrays.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

void VLBenchmarkVertexArraysAt(const void* base) {
    // As numbers: an offset into a buffer is no pointer to step from.
    const auto start = reinterpret_cast<uintptr_t>(base);
    // Each field is found by integer addition, so the same code serves a buffer offset starting at
    // 0 and a client address.
    const auto at = [start](size_t offset) { return reinterpret_cast<const void*>(start + offset); };
    constexpr GLsizei stride = sizeof(VLCanvas2DVertex);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, at(offsetof(VLCanvas2DVertex, x)));
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, at(offsetof(VLCanvas2DVertex, u)));
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, at(offsetof(VLCanvas2DVertex, color)));
}

void VLBenchmarkClientVertexArraysAt(const void* vertices) {
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    VLBenchmarkVertexArraysAt(vertices);
}

std::vector<VLCanvas2DVertex> VLBenchmarkDrawnVertices(GLint first, GLsizei count) {
    void* pointer = nullptr;
    // This is a client address when no buffer was bound for attribute 0, and an offset into that
    // buffer otherwise.
    glGetVertexAttribPointerv(0, GL_VERTEX_ATTRIB_ARRAY_POINTER, &pointer);
    GLint buffer = 0;
    glGetVertexAttribiv(0, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING, &buffer);
    // Skips `first` whole vertices: with first = 3 the copy starts three vertex sizes past the
    // attribute's pointer.
    const auto start = reinterpret_cast<uintptr_t>(pointer) + size_t(first) * sizeof(VLCanvas2DVertex);
    const size_t bytes = size_t(count) * sizeof(VLCanvas2DVertex);
    // Value-initialised, so if mapping fails the caller gets `count` zeroed vertices.
    std::vector<VLCanvas2DVertex> vertices(static_cast<size_t>(count));
    // Buffer 0 means the pointer is a client address and the vertices can be copied straight from
    // it.
    if (!buffer) {
        std::copy_n(reinterpret_cast<const VLCanvas2DVertex*>(start), count, vertices.begin());
        return vertices;
    }
    GLint bound = 0;
    // The array buffer binding is saved and restored, so mapping the attribute's buffer leaves the
    // caller's binding as it was.
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
    glBindBuffer(GL_ARRAY_BUFFER, GLuint(buffer));
    if (const void* mapped =
            glMapBufferRange(GL_ARRAY_BUFFER, GLintptr(start), GLsizeiptr(bytes), GL_MAP_READ_BIT)) {
        std::copy_n(static_cast<const VLCanvas2DVertex*>(mapped), count, vertices.begin());
        glUnmapBuffer(GL_ARRAY_BUFFER);
    }
    glBindBuffer(GL_ARRAY_BUFFER, GLuint(bound));
    return vertices;
}
