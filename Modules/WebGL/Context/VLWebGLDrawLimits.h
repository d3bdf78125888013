#pragma once

#include "Platform/Graphics/VLGLFunctions.h"

#include <cstdint>
#include <map>
#include <optional>
#include <tuple>
#include <unordered_map>
#include <vector>

// Whether a WebGL draw reads only buffers, and what the buffers bound for it hold, so that a draw reading
// past them is refused with INVALID_OPERATION instead of reaching the driver: how many vertices and
// instances the enabled attributes that the current program consumes can give, and the largest index of a
// range of an element buffer, kept from a copy of the data scripts give element buffers. All are cached:
// what each attribute gives until the vertex state or a buffer's size changes, the attributes each program
// consumes until it links again, the counts until either or the program changes, and each range's largest
// index until its buffer's data changes. Owned by one context and used with it current, on its JavaScript
// thread.
class VLWebGLDrawLimits {
public:
    // What the context's draws are checked against: its GL's attribute count.
    void configure(GLint maxVertexAttribs) {
        _maxVertexAttribs = maxVertexAttribs;
        vertexStateDidChange();
    }
    GLint maxVertexAttribs() const { return _maxVertexAttribs; }
    // Forgets what was read of the vertex state.
    void vertexStateDidChange() {
        _buffered = Buffered::Unknown;
        attributesDidChange();
    }
    // Forgets what the attributes give (their buffers' sizes or their divisors changed), not which have
    // buffers.
    void attributesDidChange() {
        _attributes.reset();
        _vertices.reset();
    }
    // Forgets only the counts of vertices and instances: the program decides which attributes limit them,
    // while what each attribute gives depends on none.
    void vertexCountsDidChange() { _vertices.reset(); }
    // The attributes the program consumes may have moved.
    void programDidLink(GLuint program) {
        _consumed.erase(program);
        _vertices.reset();
    }
    // The data given to the buffer bound to the target (nullptr for zeros), after GL took it; an element
    // buffer keeps a copy of it.
    void bufferDataDidChange(GLenum target, GLenum usage, const void* data, int64_t size);
    void bufferSubDataDidChange(GLenum target, int64_t offset, const void* data, int64_t size);
    // After GL copied the range into the buffer bound to the target: a copy kept of it reads it back.
    void bufferCopyDidChange(GLenum target, int64_t offset, int64_t size);
    void bufferDidDelete(GLuint buffer);

    // The error of a draw, GL_NO_ERROR when it may run: INVALID_OPERATION when an enabled attribute has
    // no buffer (no draw reads client memory) or an element draw no element buffer. Arguments that GL
    // itself refuses (a mode, a negative count) pass.
    GLenum bufferedError(bool elements) {
        if (_buffered == Buffered::Unknown)
            _buffered = readBuffered();
        const bool buffered = _buffered == Buffered::All || (_buffered == Buffered::ArraysOnly && !elements);
        return buffered ? GL_NO_ERROR : GL_INVALID_OPERATION;
    }
    // Of `count` vertices from `first`, `instances` times, with the program (0 for none, which draws
    // nothing: INVALID_OPERATION); also INVALID_OPERATION for a draw past the data. Array draws' checks
    // are defined here, as every array draw of a script asks them.
    GLenum arraysError(GLuint program, GLenum mode, GLint first, GLsizei count, GLsizei instances) {
        if (const GLenum error = drawError(program, false); error != GL_NO_ERROR)
            return error;
        // OpenGL ES takes a negative first, and reads before the buffers.
        if (first < 0)
            return GL_INVALID_VALUE;
        if (!isDrawMode(mode) || count <= 0 || instances <= 0)
            return GL_NO_ERROR;
        const Vertices& limits = vertices(program);
        const bool fits =
            uint64_t(first) + uint64_t(count) <= limits.vertices && uint64_t(instances) <= limits.instances;
        return fits ? GL_NO_ERROR : GL_INVALID_OPERATION;
    }
    // Of `count` indices of the type at the offset into the bound element buffer.
    GLenum elementsError(GLuint program, GLenum mode, GLsizei count, GLenum type, int64_t offset,
                         GLsizei instances);

private:
    // Whether every enabled attribute has a buffer, and whether an element buffer is bound, as last read.
    enum class Buffered : uint8_t { Unknown, Refused, ArraysOnly, All };
    Buffered readBuffered();
    GLenum drawError(GLuint program, bool elements) {
        return program != 0 ? bufferedError(elements) : GL_INVALID_OPERATION;
    }
    // What an attribute location gives a draw: all it may where it reads no buffer.
    struct Attribute {
        bool enabled = false;
        GLuint buffer = 0;
        uint64_t vertices = UINT64_MAX;
        uint64_t divisor = 0;
    };
    const std::vector<Attribute>& attributes();
    // How many vertices the attributes without a divisor give, and how many instances those with one
    // give; all of them where no attribute limits.
    struct Vertices {
        uint64_t vertices = UINT64_MAX;
        uint64_t instances = UINT64_MAX;
    };
    static bool isDrawMode(GLenum mode) { return mode <= GL_TRIANGLE_FAN; }
    const Vertices& vertices(GLuint program) {
        if (!_vertices)
            _vertices = countVertices(program);
        return *_vertices;
    }
    Vertices countVertices(GLuint program);
    // The largest index of the range, or nothing when the range is not within the element buffer's data.
    std::optional<uint32_t> maxIndex(GLenum type, uint64_t offset, uint64_t count);
    // The copy kept for the buffer bound to the target, or nullptr.
    struct Shadow;
    Shadow* boundShadow(GLenum target);

    struct Shadow {
        std::vector<uint8_t> bytes;
        // Type, offset and count of a range → its largest index.
        std::map<std::tuple<GLenum, uint64_t, uint64_t>, uint32_t> maxIndices;
    };
    GLint _maxVertexAttribs = 0;
    Buffered _buffered = Buffered::Unknown;
    std::optional<std::vector<Attribute>> _attributes;
    // Program → the attribute locations its active attributes take.
    std::unordered_map<GLuint, std::vector<bool>> _consumed;
    std::optional<Vertices> _vertices;
    std::unordered_map<GLuint, Shadow> _shadows;
};
