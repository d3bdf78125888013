/*
 * Checks element draws against buffer contents and attribute state so that out-of-range reads are
 * refused before GL sees them. A shadow copy of each buffer's bytes is kept up to date by the
 * data, sub-data and copy notifications, so the largest index in a range can be found without
 * reading GL. attributes() caches each attribute's enabled state, buffer, vertex count and
 * divisor. countVertices combines these with the locations of a program's active attributes,
 * cached per program, into the limits that elementsError checks. Largest-index results are cached
 * per range in the shadow and cleared on each data change.
 */
#include "Modules/WebGL/Context/VLWebGLDrawLimits.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// When the 65th distinct range arrives, the whole cache is emptied rather than evicting one entry.
constexpr size_t kMaxCachedRanges = 64;

bool isBufferUsage(GLenum usage) {
    switch (usage) {
    case GL_STREAM_DRAW:
    case GL_STATIC_DRAW:
    case GL_DYNAMIC_DRAW:
    case GL_STREAM_READ:
    case GL_STATIC_READ:
    case GL_DYNAMIC_READ:
    case GL_STREAM_COPY:
    case GL_STATIC_COPY:
    case GL_DYNAMIC_COPY:
        return true;
    default:
        return false;
    }
}

// Any other type gives 0, and elementsError leaves that draw to GL.
uint64_t indexBytes(GLenum type) {
    switch (type) {
    case GL_UNSIGNED_BYTE:
        return 1;
    case GL_UNSIGNED_SHORT:
        return 2;
    case GL_UNSIGNED_INT:
        return 4;
    default:
        return 0;
    }
}

// The bytes of one vertex of an attribute of the component count and type.
uint64_t attributeBytes(GLint components, GLenum type) {
    // The packed types take 4 bytes for all components. Every type not listed here is counted at 4
    // bytes a component.
    switch (type) {
    case GL_INT_2_10_10_10_REV:
    case GL_UNSIGNED_INT_2_10_10_10_REV:
        return 4;
    case GL_BYTE:
    case GL_UNSIGNED_BYTE:
        return uint64_t(components);
    case GL_SHORT:
    case GL_UNSIGNED_SHORT:
    case GL_HALF_FLOAT:
    case GL_HALF_FLOAT_OES:
        return uint64_t(components) * 2;
    default:
        return uint64_t(components) * 4;
    }
}

// The attribute locations a matrix of the type takes: one per column.
GLint locationsOf(GLenum type) {
    switch (type) {
    case GL_FLOAT_MAT2:
    case GL_FLOAT_MAT2x3:
    case GL_FLOAT_MAT2x4:
        return 2;
    case GL_FLOAT_MAT3:
    case GL_FLOAT_MAT3x2:
    case GL_FLOAT_MAT3x4:
        return 3;
    case GL_FLOAT_MAT4:
    case GL_FLOAT_MAT4x2:
    case GL_FLOAT_MAT4x3:
        return 4;
    default:
        return 1;
    }
}

// Which attribute locations the program's active attributes take.
std::vector<bool> consumedLocations(GLuint program, GLint maxVertexAttribs) {
    // For example, a mat4 array of size 2 at location 3 takes locations 3 to 10, clipped at
    // maxVertexAttribs.
    std::vector<bool> consumed(size_t(std::max(maxVertexAttribs, 0)), false);
    GLint count = 0;
    GLint nameLength = 0;
    glGetProgramiv(program, GL_ACTIVE_ATTRIBUTES, &count);
    glGetProgramiv(program, GL_ACTIVE_ATTRIBUTE_MAX_LENGTH, &nameLength);
    // The buffer is one longer than the longest name, and at least 2, so the terminator fits.
    std::vector<GLchar> name(size_t(std::max(nameLength, 1)) + 1, 0);
    for (GLint index = 0; index < count; ++index) {
        GLint size = 0;
        GLenum type = 0;
        glGetActiveAttrib(program, GLuint(index), GLsizei(name.size()), nullptr, &size, &type, name.data());
        // Built-in attributes have no location (-1) and take none.
        const GLint location = glGetAttribLocation(program, name.data());
        if (location < 0)
            continue;
        const GLint end = location + locationsOf(type) * std::max(size, 1);
        for (GLint taken = location; taken < std::min(end, maxVertexAttribs); ++taken)
            consumed[size_t(taken)] = true;
    }
    return consumed;
}

// The binding that names the buffer of a target, or 0.
GLenum bindingOf(GLenum target) {
    switch (target) {
    case GL_ARRAY_BUFFER:
        return GL_ARRAY_BUFFER_BINDING;
    case GL_ELEMENT_ARRAY_BUFFER:
        return GL_ELEMENT_ARRAY_BUFFER_BINDING;
    case GL_COPY_READ_BUFFER:
        return GL_COPY_READ_BUFFER_BINDING;
    case GL_COPY_WRITE_BUFFER:
        return GL_COPY_WRITE_BUFFER_BINDING;
    case GL_PIXEL_PACK_BUFFER:
        return GL_PIXEL_PACK_BUFFER_BINDING;
    case GL_PIXEL_UNPACK_BUFFER:
        return GL_PIXEL_UNPACK_BUFFER_BINDING;
    case GL_TRANSFORM_FEEDBACK_BUFFER:
        return GL_TRANSFORM_FEEDBACK_BUFFER_BINDING;
    case GL_UNIFORM_BUFFER:
        return GL_UNIFORM_BUFFER_BINDING;
    default:
        return 0;
    }
}

GLint attributeInteger(GLuint index, GLenum pname) {
    GLint value = 0;
    glGetVertexAttribiv(index, pname, &value);
    return value;
}

// How many whole vertices the attribute at the index finds in its buffer.
uint64_t attributeVertices(GLuint index) {
    // For example, a 100-byte buffer with offset 8, 3 floats (12 bytes) and stride 16 gives (100 -
    // 8 - 12) / 16 + 1 = 6. Stride 0 means tightly packed, so the step is one vertex's bytes.
    const GLint buffer = attributeInteger(index, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING);
    const uint64_t bytes = attributeBytes(attributeInteger(index, GL_VERTEX_ATTRIB_ARRAY_SIZE),
                                          GLenum(attributeInteger(index, GL_VERTEX_ATTRIB_ARRAY_TYPE)));
    const GLint stride = attributeInteger(index, GL_VERTEX_ATTRIB_ARRAY_STRIDE);
    void* pointer = nullptr;
    glGetVertexAttribPointerv(index, GL_VERTEX_ATTRIB_ARRAY_POINTER, &pointer);
    const auto offset = uint64_t(reinterpret_cast<uintptr_t>(pointer));
    // This rebinds the array buffer to query its size; attributes() restores the binding
    // afterward.
    glBindBuffer(GL_ARRAY_BUFFER, GLuint(buffer));
    GLint size = 0;
    glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
    const uint64_t available = uint64_t(std::max(size, 0));
    // Gives 0 vertices when even the first vertex does not fit.
    if (bytes == 0 || available < offset || available - offset < bytes)
        return 0;
    return (available - offset - bytes) / (stride > 0 ? uint64_t(stride) : bytes) + 1;
}

} // namespace

void VLWebGLDrawLimits::bufferDataDidChange(GLenum target, GLenum usage, const void* data, int64_t size) {
    // New data changes buffer sizes, so the attribute counts are recomputed.
    attributesDidChange();
    Shadow* shadow = boundShadow(target);
    GLint buffer = 0;
    // A shadow is created only for data through the element target. For other targets, only a
    // buffer that already has a shadow is followed.
    if (!shadow && target == GL_ELEMENT_ARRAY_BUFFER) {
        glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &buffer);
        if (buffer != 0)
            shadow = &_shadows[GLuint(buffer)];
    }
    // GL keeps what it had for data it refuses.
    if (!shadow || size < 0 || !isBufferUsage(usage))
        return;
    // The cached maxima no longer match the new bytes.
    shadow->maxIndices.clear();
    try {
        if (data) {
            const auto* bytes = static_cast<const uint8_t*>(data);
            shadow->bytes.assign(bytes, bytes + size);
        } else {
            // Null data is shadowed as zeros.
            shadow->bytes.assign(size_t(size), 0);
        }
    } catch (const std::bad_alloc&) {
        // Without a copy the buffer's sizes differ, and its indices are refused.
        shadow->bytes.clear();
        // Also frees the memory.
        shadow->bytes.shrink_to_fit();
    }
}

void VLWebGLDrawLimits::bufferSubDataDidChange(GLenum target, int64_t offset, const void* data,
                                               int64_t size) {
    Shadow* shadow = boundShadow(target);
    // A range outside the shadow leaves the shadow as it was.
    if (!shadow || !data || offset < 0 || size < 0 || uint64_t(offset) > shadow->bytes.size() ||
        shadow->bytes.size() - uint64_t(offset) < uint64_t(size))
        return;
    std::memcpy(shadow->bytes.data() + offset, data, size_t(size));
    shadow->maxIndices.clear();
}

void VLWebGLDrawLimits::bufferCopyDidChange(GLenum target, int64_t offset, int64_t size) {
    Shadow* shadow = boundShadow(target);
    if (!shadow || offset < 0 || size <= 0 || uint64_t(offset) > shadow->bytes.size() ||
        shadow->bytes.size() - uint64_t(offset) < uint64_t(size))
        return;
    shadow->maxIndices.clear();
    // The destination is read back after GL's copy. A size of 0 or less is rejected first, so no
    // empty range is mapped.
    const void* copied = glMapBufferRange(target, offset, size, GL_MAP_READ_BIT);
    if (copied) {
        std::memcpy(shadow->bytes.data() + offset, copied, size_t(size));
        glUnmapBuffer(target);
    } else {
        // Its indices are refused from now on, as its sizes differ.
        shadow->bytes.clear();
    }
}

void VLWebGLDrawLimits::bufferDidDelete(GLuint buffer) {
    // The shadow goes and the attribute counts are recomputed, since attributes may refer to the
    // deleted buffer.
    _shadows.erase(buffer);
    attributesDidChange();
}

GLenum VLWebGLDrawLimits::elementsError(GLuint program, GLenum mode, GLsizei count, GLenum type,
                                        int64_t offset, GLsizei instances) {
    // The checks shared by all draws run first.
    if (const GLenum error = drawError(program, true); error != GL_NO_ERROR)
        return error;
    const uint64_t bytes = indexBytes(type);
    if (offset < 0)
        return GL_INVALID_VALUE;
    // Bad modes, bad types and empty draws are not refused here and are left to GL.
    if (!isDrawMode(mode) || bytes == 0 || count <= 0 || instances <= 0)
        return GL_NO_ERROR;
    // For example, offset 3 with GL_UNSIGNED_SHORT indices is refused.
    if (uint64_t(offset) % bytes != 0)
        return GL_INVALID_OPERATION;
    // A buffer with no shadow, or a range past its end, is refused.
    const std::optional<uint32_t> largest = maxIndex(type, uint64_t(offset), uint64_t(count));
    if (!largest)
        return GL_INVALID_OPERATION;
    const Vertices& limits = vertices(program);
    // For example, a largest index of 5 fits a limit of 6 vertices. But 3 instances with one
    // divisor-1 attribute of 2 vertices exceed its instance limit of 2.
    const bool fits = uint64_t(*largest) < limits.vertices && uint64_t(instances) <= limits.instances;
    return fits ? GL_NO_ERROR : GL_INVALID_OPERATION;
}

VLWebGLDrawLimits::Buffered VLWebGLDrawLimits::readBuffered() {
    const std::vector<Attribute>& attributes = this->attributes();
    // An enabled attribute without a buffer refuses every draw. Otherwise, the element buffer
    // binding decides whether element draws can be checked too.
    const bool buffered = std::none_of(attributes.begin(), attributes.end(), [](const Attribute& attribute) {
        return attribute.enabled && attribute.buffer == 0;
    });
    GLint elementBuffer = 0;
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &elementBuffer);
    return !buffered ? Buffered::Refused : elementBuffer ? Buffered::All : Buffered::ArraysOnly;
}

const std::vector<VLWebGLDrawLimits::Attribute>& VLWebGLDrawLimits::attributes() {
    if (_attributes)
        return *_attributes;
    // Built once and then returned from _attributes, with one entry per attribute index.
    std::vector<Attribute> attributes(size_t(std::max(_maxVertexAttribs, 0)));
    GLint arrayBuffer = 0;
    // Saved because attributeVertices rebinds the array buffer.
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer);
    for (GLuint index = 0; index < attributes.size(); ++index) {
        Attribute& attribute = attributes[index];
        attribute.enabled = attributeInteger(index, GL_VERTEX_ATTRIB_ARRAY_ENABLED) != 0;
        // A disabled attribute reads its constant value.
        if (!attribute.enabled)
            continue;
        attribute.buffer = GLuint(attributeInteger(index, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING));
        if (attribute.buffer == 0)
            continue;
        attribute.vertices = attributeVertices(index);
        // A negative divisor is treated as 0.
        attribute.divisor = uint64_t(std::max(attributeInteger(index, GL_VERTEX_ATTRIB_ARRAY_DIVISOR), 0));
    }
    glBindBuffer(GL_ARRAY_BUFFER, GLuint(arrayBuffer));
    return *(_attributes = std::move(attributes));
}

VLWebGLDrawLimits::Vertices VLWebGLDrawLimits::countVertices(GLuint program) {
    Vertices limits;
    auto consumed = _consumed.find(program);
    // The locations each program takes are computed once and kept.
    if (consumed == _consumed.end())
        consumed = _consumed.emplace(program, consumedLocations(program, _maxVertexAttribs)).first;
    const std::vector<Attribute>& attributes = this->attributes();
    for (size_t index = 0; index < attributes.size() && index < consumed->second.size(); ++index) {
        // Attributes without a buffer are refused before this.
        const Attribute& attribute = attributes[index];
        if (!consumed->second[index] || attribute.buffer == 0)
            continue;
        // A divisor of d lets N vertices serve N times d instances, saturating at UINT64_MAX. For
        // example, 4 vertices with divisor 2 serve 8 instances.
        if (attribute.divisor == 0)
            limits.vertices = std::min(limits.vertices, attribute.vertices);
        else
            limits.instances = std::min(limits.instances, attribute.vertices > UINT64_MAX / attribute.divisor
                                                              ? UINT64_MAX
                                                              : attribute.vertices * attribute.divisor);
    }
    return limits;
}

std::optional<uint32_t> VLWebGLDrawLimits::maxIndex(GLenum type, uint64_t offset, uint64_t count) {
    Shadow* shadow = boundShadow(GL_ELEMENT_ARRAY_BUFFER);
    // A buffer whose data never came through the element target has no copy; neither has one whose
    // size GL no longer agrees with.
    GLint size = 0;
    if (shadow)
        glGetBufferParameteriv(GL_ELEMENT_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
    const uint64_t bytes = indexBytes(type);
    // A shadow whose size differs from GL's is refused. The division keeps the range check from
    // overflowing: 10 bytes left as shorts hold 5 indices, so a count of 6 is refused.
    if (!shadow || uint64_t(std::max(size, 0)) != shadow->bytes.size() || offset > shadow->bytes.size() ||
        (shadow->bytes.size() - offset) / bytes < count)
        return std::nullopt;
    const auto key = std::tuple{type, offset, count};
    if (auto cached = shadow->maxIndices.find(key); cached != shadow->maxIndices.end())
        return cached->second;
    uint32_t largest = 0;
    const uint8_t* indices = shadow->bytes.data() + offset;
    for (uint64_t index = 0; index < count; ++index) {
        uint32_t value = 0;
        // The indices are read in native byte order; memcpy tolerates unaligned offsets.
        if (bytes == 1) {
            value = indices[index];
        } else if (bytes == 2) {
            uint16_t half = 0;
            std::memcpy(&half, indices + index * 2, 2);
            value = half;
        } else {
            std::memcpy(&value, indices + index * 4, 4);
        }
        largest = std::max(largest, value);
    }
    if (shadow->maxIndices.size() >= kMaxCachedRanges)
        shadow->maxIndices.clear();
    shadow->maxIndices.emplace(key, largest);
    return largest;
}

VLWebGLDrawLimits::Shadow* VLWebGLDrawLimits::boundShadow(GLenum target) {
    const GLenum binding = bindingOf(target);
    if (binding == 0)
        return nullptr;
    GLint buffer = 0;
    glGetIntegerv(binding, &buffer);
    // Binding 0 never has a shadow.
    auto found = buffer != 0 ? _shadows.find(GLuint(buffer)) : _shadows.end();
    return found != _shadows.end() ? &found->second : nullptr;
}
