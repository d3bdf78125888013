#pragma once

#include "Platform/Graphics/VLGLFunctions.h"

// An array buffer that successive draws of one GL context write front to back: each write lands after
// the one before, and a write that would pass the end gives the buffer fresh storage (the draws still
// queued keep the old) and starts again at its front. The driver copies each vertex once, into memory
// that no queued draw reads, and nothing is allocated per draw.
//
// Made, used and deleted on the thread of its GL context, with that context current.
class VLGLStreamBuffer {
public:
    static constexpr GLsizeiptr kDefaultCapacity = 128 * 1024;

    explicit VLGLStreamBuffer(GLsizeiptr capacity = kDefaultCapacity);
    ~VLGLStreamBuffer();
    VLGLStreamBuffer(const VLGLStreamBuffer&) = delete;
    VLGLStreamBuffer& operator=(const VLGLStreamBuffer&) = delete;

    GLuint buffer() const { return _buffer; }
    GLsizeiptr capacity() const { return _capacity; }
    // Binds it as the array buffer.
    void bind() const;
    // Copies the bytes in at the next offset that is a multiple of `alignment` (the array buffer is then
    // this one) and returns that offset. Bytes beyond the capacity grow the storage to hold them.
    GLintptr write(const void* bytes, GLsizeiptr size, GLsizeiptr alignment);

private:
    // Fresh storage of the capacity, bound; the next write goes to its front.
    void orphan();

    GLuint _buffer = 0;
    GLsizeiptr _capacity;
    GLintptr _end = 0;
};

// A buffer offset in the form the attribute pointers take it.
inline const void* VLGLBufferOffset(GLintptr offset) {
    return reinterpret_cast<const void*>(offset);
}
