/*
 * Writes vertex data into one array buffer in sequence. write() rounds the end of the last write
 * up to the alignment and copies there; data that would run past the capacity orphans the storage
 * and restarts at offset 0, and a write larger than the capacity first doubles it until it fits.
 */
#include "Modules/Canvas/GL/VLGLStreamBuffer.h"

#include "Modules/Canvas/GL/VLGLWrappers.h"

// A capacity of zero or less becomes 1, so doubling in write() can always grow it.
VLGLStreamBuffer::VLGLStreamBuffer(GLsizeiptr capacity) : _capacity(capacity > 0 ? capacity : 1) {
    glGenBuffers(1, &_buffer);
    orphan();
}

VLGLStreamBuffer::~VLGLStreamBuffer() {
    if (_buffer)
        VLGLDeleteBuffers(1, &_buffer);
}

void VLGLStreamBuffer::bind() const {
    glBindBuffer(GL_ARRAY_BUFFER, _buffer);
}

void VLGLStreamBuffer::orphan() {
    bind();
    VLGLBufferData(GL_ARRAY_BUFFER, _capacity, nullptr, GL_STREAM_DRAW);
    _end = 0;
}

GLintptr VLGLStreamBuffer::write(const void* bytes, GLsizeiptr size, GLsizeiptr alignment) {
    if (size <= 0)
        return 0;
    if (size > _capacity) {
        while (_capacity < size)
            _capacity *= 2;
        orphan();
    }
    const GLsizeiptr step = alignment > 0 ? alignment : 1;
    // Rounds _end up: an end of 10 with alignment 4 gives offset 12.
    GLintptr offset = (_end + step - 1) / step * step;
    if (offset + size > _capacity) {
        orphan();
        offset = 0;
    } else {
        bind();
    }
    glBufferSubData(GL_ARRAY_BUFFER, offset, size, bytes);
    _end = offset + size;
    return offset;
}
