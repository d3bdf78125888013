// Shaders and programs of a WebGL context: sources, compiling and linking, what GL tells of them, and
// the value of a uniform by its type.

#include "Modules/WebGL/Context/VLCanvasWebGLRenderingContext.h"

#include "Core/Engine/JS/VLJSValueBridge.h"
#include "Modules/WebGL/Context/VLGLString.h"
#include "Modules/WebGL/Context/VLWebGLJSValues.h"
#include "Modules/WebGL/Objects/VLWebGLActiveInfoJSBinding.h"
#include "Modules/WebGL/Objects/VLWebGLNamedObjectJSBinding.h"
#include "Modules/WebGL/Objects/VLWebGLShaderPrecisionFormatJSBinding.h"
#include "Modules/WebGL/Objects/VLWebGLUniformLocationJSBinding.h"
#include "Platform/Foundation/VLStringWithFormat.h"

#include <array>
#include <optional>
#include <utility>

// A non-string source does nothing. The text goes to GL, and a copy is kept by _shaderCompiler,
// which getShaderSource answers from first.
void VLCanvasWebGLRenderingContext::shaderSource(JSContextRef ctx, JSValueRef shaderRef,
                                                 JSValueRef sourceRef) {
    std::optional<std::string> source = VLJSValueToNSString(ctx, sourceRef);
    if (!source)
        return;
    makeCurrent();
    const GLuint shader = objectName(ctx, shaderRef);
    const GLchar* text = source->c_str();
    glShaderSource(shader, 1, &text, nullptr);
    // setSource has to come after glShaderSource, because moving *source first would empty the
    // string that text points into.
    _shaderCompiler.setSource(shader, std::move(*source));
}

void VLCanvasWebGLRenderingContext::compileShader(JSContextRef ctx, JSValueRef shaderRef) {
    makeCurrent();
    // Compiling goes through _shaderCompiler, given the context's version, not straight to
    // glCompileShader.
    _shaderCompiler.compile(objectName(ctx, shaderRef), _version);
}

void VLCanvasWebGLRenderingContext::linkProgram(JSContextRef ctx, JSValueRef programRef) {
    makeCurrent();
    const GLuint program = objectName(ctx, programRef);
    glLinkProgram(program);
    // Its uniform locations are good no more, and the attributes a draw reads may have moved.
    if (_programs.contains(program))
        _programLinks.programDidLink(program);
    // _drawLimits hears of every link, while _programLinks only hears of programs in the context's
    // table.
    _drawLimits.programDidLink(program);
}

void VLCanvasWebGLRenderingContext::useProgram(JSContextRef ctx, JSValueRef programRef) {
    makeCurrent();
    glUseProgram(objectName(ctx, programRef));
    // GL keeps the program it had when it refuses the call.
    GLint current = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    // Whatever program GL reports becomes current for _programLinks, and _drawLimits is told
    // vertex counts changed, even when glUseProgram failed.
    _programLinks.programDidBecomeCurrent(GLuint(current));
    _drawLimits.vertexCountsDidChange();
}

void VLCanvasWebGLRenderingContext::validateProgram(JSContextRef ctx, JSValueRef programRef) {
    makeCurrent();
    glValidateProgram(objectName(ctx, programRef));
}

void VLCanvasWebGLRenderingContext::attachShader(JSContextRef ctx, JSValueRef programRef,
                                                 JSValueRef shaderRef) {
    makeCurrent();
    glAttachShader(objectName(ctx, programRef), objectName(ctx, shaderRef));
}

void VLCanvasWebGLRenderingContext::detachShader(JSContextRef ctx, JSValueRef programRef,
                                                 JSValueRef shaderRef) {
    makeCurrent();
    glDetachShader(objectName(ctx, programRef), objectName(ctx, shaderRef));
}

JSValueRef VLCanvasWebGLRenderingContext::getShaderParameter(JSContextRef ctx, JSValueRef shaderRef,
                                                             GLenum pname) {
    makeCurrent();
    const GLuint shader = objectName(ctx, shaderRef);
    // Read once as an integer. DELETE_STATUS and COMPILE_STATUS become booleans, and every other
    // name, such as GL_SHADER_TYPE, a number.
    const GLint value = _scratch.integer([&](GLint* values) { glGetShaderiv(shader, pname, values); });
    if (pname == GL_DELETE_STATUS || pname == GL_COMPILE_STATUS)
        return JSValueMakeBoolean(ctx, value != 0);
    return JSValueMakeNumber(ctx, value);
}

JSValueRef VLCanvasWebGLRenderingContext::getProgramParameter(JSContextRef ctx, JSValueRef programRef,
                                                              GLenum pname) {
    makeCurrent();
    const GLuint program = objectName(ctx, programRef);
    const GLint value = _scratch.integer([&](GLint* values) { glGetProgramiv(program, pname, values); });
    // The four status names answer booleans; counts such as GL_ATTACHED_SHADERS come back as
    // numbers.
    switch (pname) {
    case GL_DELETE_STATUS:
    case GL_LINK_STATUS:
    case GL_VALIDATE_STATUS:
    case GL_COMPLETION_STATUS_KHR:
        return JSValueMakeBoolean(ctx, value != 0);
    default:
        return JSValueMakeNumber(ctx, value);
    }
}

// Shared by the log and source getters. parameter reads the length GL reports for lengthName,
// VLGLString sizes its buffer from it, and text fills that buffer and returns the count written.
JSValueRef VLCanvasWebGLRenderingContext::objectText(JSContextRef ctx, GLuint object,
                                                     void (*parameter)(GLuint, GLenum, GLint*),
                                                     GLenum lengthName,
                                                     void (*text)(GLuint, GLsizei, GLsizei*, GLchar*)) {
    makeCurrent();
    const GLint length = _scratch.integer([&](GLint* values) { parameter(object, lengthName, values); });
    return VLJSValueFromNSString(ctx, VLGLString(length, [&](GLsizei size, GLchar* buffer) {
                                     GLsizei written = 0;
                                     text(object, size, &written, buffer);
                                     return written;
                                 }));
}

JSValueRef VLCanvasWebGLRenderingContext::getShaderInfoLog(JSContextRef ctx, JSValueRef shaderRef) {
    const GLuint shader = objectName(ctx, shaderRef);
    // A log held by _shaderCompiler takes precedence; GL's own log is read only when there is
    // none.
    if (const std::string* log = _shaderCompiler.infoLog(shader))
        return VLJSValueFromNSString(ctx, *log);
    return objectText(ctx, shader, glGetShaderiv, GL_INFO_LOG_LENGTH, glGetShaderInfoLog);
}

JSValueRef VLCanvasWebGLRenderingContext::getProgramInfoLog(JSContextRef ctx, JSValueRef programRef) {
    return objectText(ctx, objectName(ctx, programRef), glGetProgramiv, GL_INFO_LOG_LENGTH,
                      glGetProgramInfoLog);
}

JSValueRef VLCanvasWebGLRenderingContext::getShaderSource(JSContextRef ctx, JSValueRef shaderRef) {
    const GLuint shader = objectName(ctx, shaderRef);
    // Same order for the source: the copy kept by shaderSource first, GL's text otherwise.
    if (const std::string* source = _shaderCompiler.source(shader))
        return VLJSValueFromNSString(ctx, *source);
    return objectText(ctx, shader, glGetShaderiv, GL_SHADER_SOURCE_LENGTH, glGetShaderSource);
}

void VLCanvasWebGLRenderingContext::bindAttribLocation(JSContextRef ctx, JSValueRef programRef, GLuint index,
                                                       JSValueRef nameRef) {
    std::optional<std::string> name = VLJSValueToNSString(ctx, nameRef);
    if (!name)
        return;
    makeCurrent();
    // A non-string name is ignored above; in GL the binding takes effect only at the program's
    // next link.
    glBindAttribLocation(objectName(ctx, programRef), index, name->c_str());
}

JSValueRef VLCanvasWebGLRenderingContext::getAttribLocation(JSContextRef ctx, JSValueRef programRef,
                                                            JSValueRef nameRef) {
    std::optional<std::string> name = VLJSValueToNSString(ctx, nameRef);
    // -1 for a non-string name, the same value GL gives for a name it does not find.
    if (!name)
        return JSValueMakeNumber(ctx, -1);
    makeCurrent();
    return JSValueMakeNumber(ctx, glGetAttribLocation(objectName(ctx, programRef), name->c_str()));
}

JSValueRef VLCanvasWebGLRenderingContext::getUniformLocation(JSContextRef ctx, JSValueRef programRef,
                                                             JSValueRef nameRef) {
    std::optional<std::string> name = VLJSValueToNSString(ctx, nameRef);
    if (!name)
        return JSValueMakeNull(ctx);
    makeCurrent();
    const GLuint program = objectName(ctx, programRef);
    const GLint location = glGetUniformLocation(program, name->c_str());
    // A name GL does not find answers null instead of a wrapper.
    if (location < 0)
        return JSValueMakeNull(ctx);
    auto wrapper = std::make_shared<VLWebGLUniformLocationJSBinding>();
    wrapper->initWithRenderingContext(sharedWebGLFromThis(), GLuint(location));
    // The wrapper records the program's last link stamp, which uniformLocation later compares, so
    // a location taken before a relink is refused.
    wrapper->setLink(_programLinks.lastLink(program));
    JSValueRef object = scriptObject(ctx, wrapper);
    // A null value if no script object could be made for the wrapper.
    return object ? object : JSValueMakeNull(ctx);
}

// Three outcomes. A value that is not a recent location object answers -1 with no error. A
// matching nonzero link stamp answers the stored index. Any other stamp, including 0, records
// GL_INVALID_OPERATION and answers nullopt.
std::optional<GLint> VLCanvasWebGLRenderingContext::uniformLocation(JSContextRef ctx, JSValueRef locationRef,
                                                                    uint64_t link) {
    auto* location = recentObject<VLWebGLUniformLocationJSBinding>(ctx, locationRef, _recentLocations);
    if (!location)
        return -1;
    if (location->link() == link && link != 0)
        return GLint(location->index());
    recordError(GL_INVALID_OPERATION);
    return std::nullopt;
}

JSValueRef VLCanvasWebGLRenderingContext::_activeInfo(JSContextRef ctx, GLuint program, GLuint index,
                                                      GLenum maxLengthName,
                                                      void (*query)(GLuint, GLuint, GLsizei, GLsizei*, GLint*,
                                                                    GLenum*, GLchar*)) {
    // maxLength counts GL's terminator; below 2 the buffer is sized 1, which still leaves room for
    // it.
    const GLint maxLength =
        _scratch.integer([&](GLint* values) { glGetProgramiv(program, maxLengthName, values); });
    GLint size = 0;
    GLenum type = 0;
    std::string name = VLGLString(maxLength < 2 ? 1 : maxLength, [&](GLsizei bufferSize, GLchar* buffer) {
        GLsizei written = 0;
        query(program, index, bufferSize, &written, &size, &type, buffer);
        return written;
    });
    std::shared_ptr<VLJSBindingContext> bindingContext = this->bindingContext();
    // type stays 0 when GL writes nothing, as for an index out of range; that case, or a missing
    // binding context, answers null.
    if (type == 0 || !bindingContext)
        return JSValueMakeNull(ctx);
    auto info = std::make_shared<VLWebGLActiveInfoJSBinding>();
    info->initWithContext(ctx, size, type, std::move(name));
    return VLJSBindingBase::createJSObjectWithContext(ctx, bindingContext, info);
}

JSValueRef VLCanvasWebGLRenderingContext::getActiveAttrib(JSContextRef ctx, JSValueRef programRef,
                                                          GLuint index) {
    makeCurrent();
    return _activeInfo(ctx, objectName(ctx, programRef), index, GL_ACTIVE_ATTRIBUTE_MAX_LENGTH,
                       glGetActiveAttrib);
}

JSValueRef VLCanvasWebGLRenderingContext::getActiveUniform(JSContextRef ctx, JSValueRef programRef,
                                                           GLuint index) {
    makeCurrent();
    return _activeInfo(ctx, objectName(ctx, programRef), index, GL_ACTIVE_UNIFORM_MAX_LENGTH,
                       glGetActiveUniform);
}

// The precision figures are fixed here, not asked of GL: floats give range 127, 127 and precision
// 23, and integers give 31, 30 and 0. An unknown shader type, an unknown precision or no binding
// context answers a null reference.
JSValueRef VLCanvasWebGLRenderingContext::getShaderPrecisionFormat(JSContextRef ctx, GLenum shadertype,
                                                                   GLenum precisiontype) {
    std::shared_ptr<VLJSBindingContext> bindingContext = this->bindingContext();
    if ((shadertype != GL_FRAGMENT_SHADER && shadertype != GL_VERTEX_SHADER) || !bindingContext)
        return nullptr;
    std::array<int32_t, 3> format{};
    // The range tests rely on the three float precisions, and the three int precisions, having
    // consecutive enum values from low to high.
    if (precisiontype >= GL_LOW_FLOAT && precisiontype <= GL_HIGH_FLOAT)
        format = {127, 127, 23};
    else if (precisiontype >= GL_LOW_INT && precisiontype <= GL_HIGH_INT)
        format = {31, 30, 0};
    else
        return nullptr;
    auto record = std::make_shared<VLWebGLShaderPrecisionFormatJSBinding>();
    record->initWithContext(ctx, format[0], format[1], format[2]);
    return VLJSBindingBase::createJSObjectWithContext(ctx, bindingContext, record);
}

// Finds a uniform's type by scanning every active uniform and asking GL for the location of each
// name until one matches, answering 0 when none does. The cost grows with the number of uniforms
// and array elements.
GLenum VLCanvasWebGLRenderingContext::uniformType(GLuint program, GLint location) {
    // Uniforms of blocks have no location: -1 names none.
    if (location < 0)
        return 0;
    const GLint count =
        _scratch.integer([&](GLint* values) { glGetProgramiv(program, GL_ACTIVE_UNIFORMS, values); });
    const GLint maxLength = _scratch.integer(
        [&](GLint* values) { glGetProgramiv(program, GL_ACTIVE_UNIFORM_MAX_LENGTH, values); });
    // For example, with uniforms "color" and "lights[0]" of size 3, the location of lights[2] is
    // found at index 1 after lights[0] and lights[1] fail to match.
    for (GLint index = 0; index < count; ++index) {
        GLint size = 0;
        GLenum type = 0;
        const std::string name =
            VLGLString(maxLength < 2 ? 1 : maxLength, [&](GLsizei bufferSize, GLchar* buffer) {
                GLsizei written = 0;
                glGetActiveUniform(program, GLuint(index), bufferSize, &written, &size, &type, buffer);
                return written;
            });
        if (glGetUniformLocation(program, name.c_str()) == location)
            return type;
        // The elements after the first of an array uniform have locations of their own.
        if (size < 2 || !name.ends_with("[0]"))
            continue;
        // Dropping the three characters "[0]" leaves the base, so "lights[0]" gives "lights".
        const std::string base = name.substr(0, name.size() - 3);
        // Elements 1 to size − 1 are checked by name; element 0 was the reported name itself.
        for (GLint element = 1; element < size; ++element) {
            if (glGetUniformLocation(program, VLStringWithFormat("%@[%d]", base, element).c_str()) ==
                location)
                return type;
        }
    }
    return 0;
}

// Reads the value at location as type. Scalars become numbers or booleans, and vectors and
// matrices become typed arrays with as many elements as the type holds. A type it does not handle
// answers a null reference.
JSValueRef VLCanvasWebGLRenderingContext::uniformValue(JSContextRef ctx, GLuint program, GLint location,
                                                       GLenum type) {
    // The most any uniform holds: a 4 × 4 matrix.
    std::array<GLfloat, 16> floats{};
    std::array<GLint, 16> integers{};
    std::array<GLuint, 16> unsignedIntegers{};
    const auto floatArray = [&](size_t count) {
        // Each helper reads every value into its zeroed array, then passes only count of them to
        // the script. The boolean helper reads integers and lets VLWebGLMakeBooleanArray turn them
        // into booleans.
        glGetUniformfv(program, location, floats.data());
        return VLWebGLMakeTypedArray(ctx, kJSTypedArrayTypeFloat32Array, floats.data(), count);
    };
    const auto intArray = [&](size_t count) {
        glGetUniformiv(program, location, integers.data());
        return VLWebGLMakeTypedArray(ctx, kJSTypedArrayTypeInt32Array, integers.data(), count);
    };
    const auto boolArray = [&](size_t count) {
        glGetUniformiv(program, location, integers.data());
        return VLWebGLMakeBooleanArray(ctx, integers.data(), count);
    };
    switch (type) {
    case GL_FLOAT:
        glGetUniformfv(program, location, floats.data());
        return JSValueMakeNumber(ctx, floats[0]);
    case GL_INT:
        glGetUniformiv(program, location, integers.data());
        return JSValueMakeNumber(ctx, integers[0]);
    case GL_BOOL:
        glGetUniformiv(program, location, integers.data());
        return JSValueMakeBoolean(ctx, integers[0] != 0);
    case GL_FLOAT_VEC2:
        return floatArray(2);
    case GL_FLOAT_VEC3:
        return floatArray(3);
    case GL_FLOAT_VEC4:
    // A 2 × 2 matrix has four floats, the same count as a vec4.
    case GL_FLOAT_MAT2:
        return floatArray(4);
    case GL_FLOAT_MAT3:
        return floatArray(9);
    case GL_FLOAT_MAT4:
        return floatArray(16);
    case GL_INT_VEC2:
        return intArray(2);
    case GL_INT_VEC3:
        return intArray(3);
    case GL_INT_VEC4:
        return intArray(4);
    case GL_BOOL_VEC2:
        return boolArray(2);
    case GL_BOOL_VEC3:
        return boolArray(3);
    case GL_BOOL_VEC4:
        return boolArray(4);
    default:
        break;
    }
    // WebGL 1 stops here: the unsigned and non-square types below are only answered in version 2.
    if (_version != 2)
        return nullptr;
    const auto uintArray = [&](size_t count) {
        glGetUniformuiv(program, location, unsignedIntegers.data());
        return VLWebGLMakeTypedArray(ctx, kJSTypedArrayTypeUint32Array, unsignedIntegers.data(), count);
    };
    switch (type) {
    case GL_UNSIGNED_INT:
        glGetUniformuiv(program, location, unsignedIntegers.data());
        return JSValueMakeNumber(ctx, unsignedIntegers[0]);
    case GL_FLOAT_MAT2x3:
    case GL_FLOAT_MAT3x2:
        // Non-square matrices hold columns × rows floats, so 2 × 3 and 3 × 2 both give 6.
        return floatArray(6);
    case GL_FLOAT_MAT2x4:
    case GL_FLOAT_MAT4x2:
        return floatArray(8);
    case GL_FLOAT_MAT3x4:
    case GL_FLOAT_MAT4x3:
        return floatArray(12);
    case GL_UNSIGNED_INT_VEC2:
        return uintArray(2);
    case GL_UNSIGNED_INT_VEC3:
        return uintArray(3);
    case GL_UNSIGNED_INT_VEC4:
        return uintArray(4);
    default:
        return nullptr;
    }
}

// Chains uniformLocation, uniformType and uniformValue. It answers a null reference when the
// location is refused or unmatched, or the type is not handled.
JSValueRef VLCanvasWebGLRenderingContext::getUniform(JSContextRef ctx, JSValueRef programRef,
                                                     JSValueRef uniformRef) {
    makeCurrent();
    const GLuint program = objectName(ctx, programRef);
    const std::optional<GLint> location = uniformLocation(ctx, uniformRef, _programLinks.lastLink(program));
    const GLenum type = location ? uniformType(program, *location) : 0;
    return type ? uniformValue(ctx, program, *location, type) : nullptr;
}

// Unlike getUniform, a failed lookup answers JavaScript null here, and types uniformValue does not
// handle fall back to the first integer.
JSValueRef VLCanvasWebGLRenderingContext::getUniform2(JSContextRef ctx, JSValueRef programRef,
                                                      JSValueRef uniformRef) {
    makeCurrent();
    const GLuint program = objectName(ctx, programRef);
    const std::optional<GLint> location = uniformLocation(ctx, uniformRef, _programLinks.lastLink(program));
    const GLenum type = location ? uniformType(program, *location) : 0;
    if (type == 0)
        return JSValueMakeNull(ctx);
    if (JSValueRef value = uniformValue(ctx, program, *location, type))
        return value;
    // Samplers and the other types answer their integer: a sampler its unit.
    std::array<GLint, 16> integers{};
    glGetUniformiv(program, *location, integers.data());
    return JSValueMakeNumber(ctx, integers[0]);
}
