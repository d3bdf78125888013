// Version 2 uniforms and integer vertex attributes: unsigned scalars, the 21 array calls with a source
// offset and length, and the attribute calls that take integers.

#include "Modules/WebGL/Context/VLCanvasWebGLRenderingContext.h"

#include "Core/Engine/JS/VLJSValueBridge.h"
#include "Modules/WebGL/Context/VLWebGL2Arguments.h"

#include <string>
#include <type_traits>

namespace {

// One of the array calls: its scalar kind and components, and the GL entry point it makes (a matrix
// call takes transpose).
struct WebGL2UniformCall {
    VLWebGLScalarKind kind;
    uint8_t components;
    PFNGLUNIFORM1FVPROC* floats = nullptr;
    PFNGLUNIFORM1IVPROC* ints = nullptr;
    PFNGLUNIFORM1UIVPROC* uints = nullptr;
    PFNGLUNIFORMMATRIX2FVPROC* matrix = nullptr;
};

constexpr auto kWebGL2Float = VLWebGLScalarKind::Float;
constexpr auto kWebGL2Int = VLWebGLScalarKind::Int;
constexpr auto kWebGL2Uint = VLWebGLScalarKind::Uint;

// By the call's index.
const WebGL2UniformCall kWebGL2UniformCalls[] = {
    {kWebGL2Float, 1, &glUniform1fv},
    {kWebGL2Float, 2, &glUniform2fv},
    {kWebGL2Float, 3, &glUniform3fv},
    {kWebGL2Float, 4, &glUniform4fv},
    {kWebGL2Int, 1, nullptr, &glUniform1iv},
    {kWebGL2Int, 2, nullptr, &glUniform2iv},
    {kWebGL2Int, 3, nullptr, &glUniform3iv},
    {kWebGL2Int, 4, nullptr, &glUniform4iv},
    {kWebGL2Uint, 1, nullptr, nullptr, &glUniform1uiv},
    {kWebGL2Uint, 2, nullptr, nullptr, &glUniform2uiv},
    {kWebGL2Uint, 3, nullptr, nullptr, &glUniform3uiv},
    {kWebGL2Uint, 4, nullptr, nullptr, &glUniform4uiv},
    {kWebGL2Float, 4, nullptr, nullptr, nullptr, &glUniformMatrix2fv},
    {kWebGL2Float, 9, nullptr, nullptr, nullptr, &glUniformMatrix3fv},
    {kWebGL2Float, 16, nullptr, nullptr, nullptr, &glUniformMatrix4fv},
    {kWebGL2Float, 6, nullptr, nullptr, nullptr, &glUniformMatrix2x3fv},
    {kWebGL2Float, 8, nullptr, nullptr, nullptr, &glUniformMatrix2x4fv},
    {kWebGL2Float, 6, nullptr, nullptr, nullptr, &glUniformMatrix3x2fv},
    {kWebGL2Float, 12, nullptr, nullptr, nullptr, &glUniformMatrix3x4fv},
    {kWebGL2Float, 8, nullptr, nullptr, nullptr, &glUniformMatrix4x2fv},
    {kWebGL2Float, 12, nullptr, nullptr, nullptr, &glUniformMatrix4x3fv},
};

} // namespace

// Sets a uint, uvec2, uvec3 or uvec4 uniform on the current program. A components value outside
// 1..4 is ignored without recording an error, and trailing arguments past components are dropped.
void VLCanvasWebGLRenderingContext::uniformui(JSContextRef ctx, GLuint components, JSValueRef locationRef,
                                              GLuint x, GLuint y, GLuint z, GLuint w) {
    if (components < 1 || components > 4)
        return;
    // The context is made current before the location lookup and the GL call so that both act on
    // this context; a location that can't be resolved ends the call quietly.
    makeCurrent();
    const std::optional<GLint> location = uniformLocation(ctx, locationRef, _programLinks.currentLink());
    if (!location)
        return;
    // A components value of 4 falls to default, since the range check above leaves only 1 to 4.
    switch (components) {
    case 1:
        glUniform1ui(*location, x);
        break;
    case 2:
        glUniform2ui(*location, x, y);
        break;
    case 3:
        glUniform3ui(*location, x, y, z);
        break;
    default:
        glUniform4ui(*location, x, y, z, w);
        break;
    }
}

// function indexes kWebGL2UniformCalls: 0–3 are float vectors, 4–7 int, 8–11 uint and 12–20
// matrices. transpose reaches only the matrix calls, and srcOffset and srcLength are handed to
// VLWebGLGetScalarArray to pick a range of the source.
void VLCanvasWebGLRenderingContext::uniformv(JSContextRef ctx, GLuint function, JSValueRef locationRef,
                                             GLboolean transpose, JSValueRef dataRef, uint64_t srcOffset,
                                             uint64_t srcLength) {
    // An out-of-range index returns before any conversion or GL work.
    if (function >= std::size(kWebGL2UniformCalls))
        return;
    const WebGL2UniformCall& call = kWebGL2UniformCalls[function];
    uint64_t count = 0;
    // storage stays in scope through the GL call, so anything VLWebGLGetScalarArray puts in it is
    // still alive while values is read.
    std::vector<uint32_t> storage;
    const void* values =
        VLWebGLGetScalarArray(ctx, dataRef, call.kind, srcOffset, srcLength, &count, &storage);
    // Rejects empty data and partial elements. For example, 7 floats for uniform2fv fail because 7
    // % 2 = 1, while 12 floats for uniformMatrix2x3fv make 2 matrices. The upper bound keeps the
    // element count inside GLsizei.
    if (!values || count == 0 || count % call.components != 0 ||
        count / call.components > uint64_t(INT32_MAX))
        return;
    makeCurrent();
    const std::optional<GLint> location = uniformLocation(ctx, locationRef, _programLinks.currentLink());
    if (!location)
        return;
    // For example, 12 uints for uniform4uiv give 3 groups.
    const auto groups = GLsizei(count / call.components);
    // Each table entry sets exactly one pointer, so the first non-null one chooses the GL call,
    // with matrix as the last case.
    if (call.floats)
        (*call.floats)(*location, groups, static_cast<const GLfloat*>(values));
    else if (call.ints)
        (*call.ints)(*location, groups, static_cast<const GLint*>(values));
    else if (call.uints)
        (*call.uints)(*location, groups, static_cast<const GLuint*>(values));
    else
        (*call.matrix)(*location, groups, transpose, static_cast<const GLfloat*>(values));
}

// Returns -1 without touching GL when the name can't be read as a string; otherwise returns what
// GL reports for that program and name.
JSValueRef VLCanvasWebGLRenderingContext::getFragDataLocation(JSContextRef ctx, JSValueRef programRef,
                                                              JSValueRef nameRef) {
    const std::optional<std::string> name = VLJSValueToNSString(ctx, nameRef);
    if (!name)
        return JSValueMakeNumber(ctx, -1);
    makeCurrent();
    return JSValueMakeNumber(ctx, glGetFragDataLocation(objectName(ctx, programRef), name->c_str()));
}

// Shared by vertexAttribI4iv and vertexAttribI4uiv. The signedness of Value picks Int or Uint
// data, and the source is read with 0 for both offset and length.
template <typename Value>
void VLCanvasWebGLRenderingContext::vertexAttribIVector(JSContextRef ctx, GLuint index, JSValueRef valuesRef,
                                                        void (*set)(GLuint, const Value*)) {
    constexpr auto kind = std::is_signed_v<Value> ? VLWebGLScalarKind::Int : VLWebGLScalarKind::Uint;
    uint64_t count = 0;
    std::vector<uint32_t> storage;
    const void* values = VLWebGLGetScalarArray(ctx, valuesRef, kind, 0, 0, &count, &storage);
    // GL reads four values through the pointer, so arrays shorter than 4 are dropped silently;
    // values past the fourth are ignored.
    if (!values || count < 4)
        return;
    makeCurrent();
    set(index, static_cast<const Value*>(values));
}

void VLCanvasWebGLRenderingContext::vertexAttribI4iv(JSContextRef ctx, GLuint index, JSValueRef valuesRef) {
    vertexAttribIVector<GLint>(ctx, index, valuesRef, glVertexAttribI4iv);
}

void VLCanvasWebGLRenderingContext::vertexAttribI4uiv(JSContextRef ctx, GLuint index, JSValueRef valuesRef) {
    vertexAttribIVector<GLuint>(ctx, index, valuesRef, glVertexAttribI4uiv);
}

// offset is a byte offset into the bound array buffer, handed to GL in a pointer.
// refusesClientPointer may turn the call down, and vertexStateDidChange runs only after GL has
// taken the pointer.
void VLCanvasWebGLRenderingContext::vertexAttribIPointer(GLuint index, GLint size, GLenum type,
                                                         GLsizei stride, GLintptr offset) {
    makeCurrent();
    if (refusesClientPointer(offset))
        return;
    glVertexAttribIPointer(index, size, type, stride, reinterpret_cast<const void*>(offset));
    vertexStateDidChange();
}
