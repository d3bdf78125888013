// Version 2 objects: queries, samplers, fences, transform feedback, indexed buffer bindings and
// uniform blocks. What GL holds bound of them is kept from the collector under its retained key.

#include "Modules/WebGL/Context/VLCanvasWebGLRenderingContext.h"

#include "Core/Engine/JS/VLJSValueBridge.h"
#include "Modules/WebGL/Context/VLGLString.h"
#include "Modules/WebGL/Context/VLWebGL2Arguments.h"
#include "Modules/WebGL/Context/VLWebGLJSValues.h"
#include "Modules/WebGL/Objects/VLWebGLSyncJSBinding.h"
#include "Platform/Foundation/VLStringWithFormat.h"

namespace {

// The pname that getSamplerParameter reads as a float, together with the two LOD limits.
constexpr GLenum kWebGL2MaxAnisotropy = 0x84FE;
// What getUniformBlockIndex returns when the name cannot be read as a string.
constexpr double kWebGL2InvalidIndex = 4294967295.0;

// GL's view of a list of strings, which stay owned by the list.
std::vector<const GLchar*> webGL2CStrings(const std::vector<std::string>& strings) {
    // The pointers are valid only while strings stays alive and unchanged. Callers keep their
    // vector in scope through the GL call.
    std::vector<const GLchar*> pointers;
    pointers.reserve(strings.size());
    for (const std::string& string : strings)
        pointers.push_back(string.c_str());
    return pointers;
}

// A new array of the values as numbers, or as booleans.
template <typename Value>
JSValueRef webGL2Array(JSContextRef ctx, const std::vector<Value>& values, bool booleans) {
    std::vector<JSValueRef> elements;
    elements.reserve(values.size());
    for (Value value : values)
        elements.push_back(booleans ? JSValueMakeBoolean(ctx, value != 0)
                                    : JSValueMakeNumber(ctx, double(value)));
    return JSObjectMakeArray(ctx, elements.size(), elements.data(), nullptr);
}

} // namespace

GLsync VLCanvasWebGLRenderingContext::ownSync(JSContextRef ctx, JSValueRef syncRef) {
    // A null ref, or a value ownObject does not resolve, gives a null GLsync. Callers treat that
    // as failure before making the context current.
    VLWebGLSyncJSBinding* wrapper = syncRef ? ownObject<VLWebGLSyncJSBinding>(ctx, syncRef) : nullptr;
    return wrapper ? wrapper->sync() : nullptr;
}

void VLCanvasWebGLRenderingContext::beginQuery(JSContextRef ctx, GLenum target, JSValueRef queryRef) {
    makeCurrent();
    glBeginQuery(target, objectName2(ctx, queryRef));
    // One retained key per target, so queries on different targets are kept alive independently
    // until endQuery clears that target's key with nullptr.
    _retainBinding(VLStringWithFormat("query:%u", target), queryRef, ctx);
}

void VLCanvasWebGLRenderingContext::endQuery(JSContextRef ctx, GLenum target) {
    makeCurrent();
    glEndQuery(target);
    _retainBinding(VLStringWithFormat("query:%u", target), nullptr, ctx);
}

JSValueRef VLCanvasWebGLRenderingContext::getQuery(JSContextRef ctx, GLenum target, GLenum pname) {
    if (pname != GL_CURRENT_QUERY)
        return JSValueMakeNull(ctx);
    makeCurrent();
    // The GL name of the active query is mapped back to its wrapper through _queries by
    // VLWebGLObjectOrNull.
    const GLint name = _scratch.integer([&](GLint* values) { glGetQueryiv(target, pname, values); });
    return VLWebGLObjectOrNull(ctx, _queries, GLuint(name));
}

JSValueRef VLCanvasWebGLRenderingContext::getQueryParameter(JSContextRef ctx, JSValueRef queryRef,
                                                            GLenum pname) {
    makeCurrent();
    const GLuint query = objectName2(ctx, queryRef);
    const auto value = GLuint(_scratch.integer(
        [&](GLint* values) { glGetQueryObjectuiv(query, pname, reinterpret_cast<GLuint*>(values)); }));
    // RESULT_AVAILABLE is returned as a boolean; every other pname, including the result itself,
    // is returned as a number.
    if (pname == GL_QUERY_RESULT_AVAILABLE)
        return JSValueMakeBoolean(ctx, value != 0);
    return JSValueMakeNumber(ctx, value);
}

void VLCanvasWebGLRenderingContext::bindSampler(JSContextRef ctx, GLuint unit, JSValueRef samplerRef) {
    makeCurrent();
    glBindSampler(unit, objectName2(ctx, samplerRef));
    // One retained key per texture unit, so rebinding a unit replaces only that unit's retained
    // sampler.
    _retainBinding(VLStringWithFormat("sampler:%u", unit), samplerRef, ctx);
}

void VLCanvasWebGLRenderingContext::samplerParameteri(JSContextRef ctx, JSValueRef samplerRef, GLenum pname,
                                                      GLint param) {
    makeCurrent();
    glSamplerParameteri(objectName2(ctx, samplerRef), pname, param);
}

void VLCanvasWebGLRenderingContext::samplerParameterf(JSContextRef ctx, JSValueRef samplerRef, GLenum pname,
                                                      GLfloat param) {
    makeCurrent();
    glSamplerParameterf(objectName2(ctx, samplerRef), pname, param);
}

JSValueRef VLCanvasWebGLRenderingContext::getSamplerParameter(JSContextRef ctx, JSValueRef samplerRef,
                                                              GLenum pname) {
    makeCurrent();
    const GLuint sampler = objectName2(ctx, samplerRef);
    // TEXTURE_BORDER_COLOR writes four values: the scratch holds them.
    if (pname == GL_TEXTURE_MIN_LOD || pname == GL_TEXTURE_MAX_LOD || pname == kWebGL2MaxAnisotropy)
        return JSValueMakeNumber(
            ctx, _scratch.real([&](GLfloat* values) { glGetSamplerParameterfv(sampler, pname, values); }));
    return JSValueMakeNumber(
        ctx, _scratch.integer([&](GLint* values) { glGetSamplerParameteriv(sampler, pname, values); }));
}

JSValueRef VLCanvasWebGLRenderingContext::clientWaitSync(JSContextRef ctx, JSValueRef syncRef,
                                                         GLbitfield flags, uint64_t timeout) {
    GLsync sync = ownSync(ctx, syncRef);
    // An unresolved sync reports WAIT_FAILED as a number without calling GL.
    if (!sync)
        return JSValueMakeNumber(ctx, GL_WAIT_FAILED);
    makeCurrent();
    return JSValueMakeNumber(ctx, glClientWaitSync(sync, flags, timeout));
}

void VLCanvasWebGLRenderingContext::waitSync(JSContextRef ctx, JSValueRef syncRef, GLbitfield flags) {
    GLsync sync = ownSync(ctx, syncRef);
    if (!sync)
        return;
    makeCurrent();
    // GL_TIMEOUT_IGNORED is the only timeout glWaitSync accepts, so no timeout is taken from the
    // caller.
    glWaitSync(sync, flags, GL_TIMEOUT_IGNORED);
}

JSValueRef VLCanvasWebGLRenderingContext::getSyncParameter(JSContextRef ctx, JSValueRef syncRef,
                                                           GLenum pname) {
    GLsync sync = ownSync(ctx, syncRef);
    if (!sync)
        return JSValueMakeNull(ctx);
    makeCurrent();
    // Only the first value is read; no length is asked for.
    return JSValueMakeNumber(
        ctx, _scratch.integer([&](GLint* values) { glGetSynciv(sync, pname, 1, nullptr, values); }));
}

void VLCanvasWebGLRenderingContext::bindTransformFeedback(JSContextRef ctx, GLenum target,
                                                          JSValueRef transformFeedbackRef) {
    makeCurrent();
    glBindTransformFeedback(target, objectName2(ctx, transformFeedbackRef));
    // A single key, so each bind replaces the previously retained transform feedback object.
    _retainBinding("transformFeedback", transformFeedbackRef, ctx);
}

void VLCanvasWebGLRenderingContext::transformFeedbackVaryings(JSContextRef ctx, JSValueRef programRef,
                                                              JSValueRef varyingsRef, GLenum bufferMode) {
    const std::vector<std::string> varyings = VLWebGLGetStringArray(ctx, varyingsRef);
    // names points into varyings, which stays alive for the whole GL call.
    const std::vector<const GLchar*> names = webGL2CStrings(varyings);
    makeCurrent();
    glTransformFeedbackVaryings(objectName(ctx, programRef), GLsizei(names.size()), names.data(), bufferMode);
}

JSValueRef VLCanvasWebGLRenderingContext::getTransformFeedbackVarying(JSContextRef ctx, JSValueRef programRef,
                                                                      GLuint index) {
    makeCurrent();
    // _activeInfo is given the max-length pname to size its name buffer and the GL getter to call.
    return _activeInfo(ctx, objectName(ctx, programRef), index, GL_TRANSFORM_FEEDBACK_VARYING_MAX_LENGTH,
                       glGetTransformFeedbackVarying);
}

void VLCanvasWebGLRenderingContext::bindBufferBase(JSContextRef ctx, GLenum target, GLuint index,
                                                   JSValueRef bufferRef) {
    makeCurrent();
    glBindBufferBase(target, index, objectName2(ctx, bufferRef));
    // The key depends on both target and index and is shared with bindBufferRange. A base or range
    // bind at the same index replaces the other's retained buffer.
    _retainBinding(VLStringWithFormat("buffer:%u:%u", target, index), bufferRef, ctx);
}

void VLCanvasWebGLRenderingContext::bindBufferRange(JSContextRef ctx, GLenum target, GLuint index,
                                                    JSValueRef bufferRef, GLintptr offset, GLsizeiptr size) {
    makeCurrent();
    glBindBufferRange(target, index, objectName2(ctx, bufferRef), offset, size);
    _retainBinding(VLStringWithFormat("buffer:%u:%u", target, index), bufferRef, ctx);
}

JSValueRef VLCanvasWebGLRenderingContext::getIndexedParameter(JSContextRef ctx, GLenum target, GLuint index) {
    makeCurrent();
    // Binding targets map the GL name back through _buffers. Start and size targets are read as
    // 64-bit values and returned as doubles. Any other target gives null.
    switch (target) {
    case GL_UNIFORM_BUFFER_BINDING:
    case GL_TRANSFORM_FEEDBACK_BUFFER_BINDING:
        return VLWebGLObjectOrNull(ctx, _buffers, GLuint(_scratch.integer([&](GLint* values) {
                                       glGetIntegeri_v(target, index, values);
                                   })));
    case GL_UNIFORM_BUFFER_START:
    case GL_UNIFORM_BUFFER_SIZE:
    case GL_TRANSFORM_FEEDBACK_BUFFER_START:
    case GL_TRANSFORM_FEEDBACK_BUFFER_SIZE:
        return JSValueMakeNumber(ctx, double(_scratch.integer64([&](GLint64* values) {
                                     glGetInteger64i_v(target, index, values);
                                 })));
    default:
        return JSValueMakeNull(ctx);
    }
}

JSValueRef VLCanvasWebGLRenderingContext::getUniformIndices(JSContextRef ctx, JSValueRef programRef,
                                                            JSValueRef uniformNamesRef) {
    const std::vector<std::string> strings = VLWebGLGetStringArray(ctx, uniformNamesRef);
    const std::vector<const GLchar*> names = webGL2CStrings(strings);
    // Pre-filled with GL_INVALID_INDEX, so an entry GL leaves unwritten still reads as invalid.
    std::vector<GLuint> indices(names.size(), GL_INVALID_INDEX);
    makeCurrent();
    glGetUniformIndices(objectName(ctx, programRef), GLsizei(names.size()), names.data(), indices.data());
    return webGL2Array(ctx, indices, false);
}

JSValueRef VLCanvasWebGLRenderingContext::getActiveUniforms(JSContextRef ctx, JSValueRef programRef,
                                                            JSValueRef uniformIndicesRef, GLenum pname) {
    // The indices are read as an enum list, that is, as unsigned values. values is zero-filled so
    // every entry has a value before GL writes.
    const std::vector<GLenum> indices = VLWebGLGetEnumArray(ctx, uniformIndicesRef);
    std::vector<GLint> values(indices.size(), 0);
    makeCurrent();
    glGetActiveUniformsiv(objectName(ctx, programRef), GLsizei(indices.size()), indices.data(), pname,
                          values.data());
    return webGL2Array(ctx, values, pname == GL_UNIFORM_IS_ROW_MAJOR);
}

JSValueRef VLCanvasWebGLRenderingContext::getUniformBlockIndex(JSContextRef ctx, JSValueRef programRef,
                                                               JSValueRef uniformBlockNameRef) {
    const std::optional<std::string> name = VLJSValueToNSString(ctx, uniformBlockNameRef);
    // An unreadable name returns the invalid index without calling GL.
    if (!name)
        return JSValueMakeNumber(ctx, kWebGL2InvalidIndex);
    makeCurrent();
    return JSValueMakeNumber(ctx, glGetUniformBlockIndex(objectName(ctx, programRef), name->c_str()));
}

JSValueRef VLCanvasWebGLRenderingContext::getActiveUniformBlockParameter(JSContextRef ctx,
                                                                         JSValueRef programRef,
                                                                         GLuint uniformBlockIndex,
                                                                         GLenum pname) {
    makeCurrent();
    const GLuint program = objectName(ctx, programRef);
    const auto parameter = [&](GLenum name) {
        return _scratch.integer(
            [&](GLint* values) { glGetActiveUniformBlockiv(program, uniformBlockIndex, name, values); });
    };
    // The REFERENCED_BY pnames give booleans. ACTIVE_UNIFORM_INDICES needs the count first and
    // gives a Uint32Array. Every other pname gives a number.
    switch (pname) {
    case GL_UNIFORM_BLOCK_REFERENCED_BY_VERTEX_SHADER:
    case GL_UNIFORM_BLOCK_REFERENCED_BY_FRAGMENT_SHADER:
        return JSValueMakeBoolean(ctx, parameter(pname) != 0);
    case GL_UNIFORM_BLOCK_ACTIVE_UNIFORM_INDICES: {
        // A block with 3 active uniforms gives a three-element vector, which GL fills and which is
        // returned as unsigned values. A count of zero or less returns an empty array without the
        // second query.
        std::vector<GLint> indices(size_t(std::max(parameter(GL_UNIFORM_BLOCK_ACTIVE_UNIFORMS), 0)));
        if (!indices.empty())
            glGetActiveUniformBlockiv(program, uniformBlockIndex, pname, indices.data());
        return VLWebGLMakeTypedArray(ctx, kJSTypedArrayTypeUint32Array,
                                     reinterpret_cast<const GLuint*>(indices.data()), indices.size());
    }
    default:
        return JSValueMakeNumber(ctx, parameter(pname));
    }
}

JSValueRef VLCanvasWebGLRenderingContext::getActiveUniformBlockName(JSContextRef ctx, JSValueRef programRef,
                                                                    GLuint uniformBlockIndex) {
    makeCurrent();
    const GLuint program = objectName(ctx, programRef);
    const GLint length = _scratch.integer([&](GLint* values) {
        glGetActiveUniformBlockiv(program, uniformBlockIndex, GL_UNIFORM_BLOCK_NAME_LENGTH, values);
    });
    // A zero or negative name length gives null, and no buffer is made.
    if (length <= 0)
        return JSValueMakeNull(ctx);
    // VLGLString sizes its buffer from length and passes that size to the lambda. The lambda
    // returns the count GL reports as written.
    return VLJSValueFromNSString(ctx, VLGLString(length, [&](GLsizei bufferSize, GLchar* buffer) {
                                     GLsizei written = 0;
                                     glGetActiveUniformBlockName(program, uniformBlockIndex, bufferSize,
                                                                 &written, buffer);
                                     return written;
                                 }));
}

void VLCanvasWebGLRenderingContext::uniformBlockBinding(JSContextRef ctx, JSValueRef programRef,
                                                        GLuint uniformBlockIndex,
                                                        GLuint uniformBlockBinding) {
    makeCurrent();
    glUniformBlockBinding(objectName(ctx, programRef), uniformBlockIndex, uniformBlockBinding);
}
