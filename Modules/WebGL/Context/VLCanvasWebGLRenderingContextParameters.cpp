// getParameter: GL's state as WebGL answers it, by name.

#include "Modules/WebGL/Context/VLCanvasWebGLRenderingContext.h"

#include "Core/Engine/JS/VLJSValueBridge.h"
#include "Modules/WebGL/Context/VLWebGLJSValues.h"
#include "Platform/Foundation/VLStringWithFormat.h"

#include <algorithm>
#include <array>

namespace {

// Texture-unit counts reported to scripts are clamped to this: a driver reporting 16 answers 16,
// and one reporting 96 answers 32.
constexpr GLint kWebGLMaxTextureUnits = 32;

// A null result from glGetString, as GL gives on error, becomes an empty string, so the callers'
// formatting never receives a null pointer.
std::string webGLString(GLenum name) {
    const auto* text = reinterpret_cast<const char*>(glGetString(name));
    return text ? std::string(text) : std::string();
}

} // namespace

// Reads the GL name bound at pname as an integer and hands it with the table to
// VLWebGLObjectOrNull. The script then gets back what the table holds for that name, or a null
// value, in place of the bare number.
JSValueRef VLCanvasWebGLRenderingContext::getParameterBinding(JSContextRef ctx, GLenum pname,
                                                              const VLWebGLObjectTable& table) {
    GLint name = 0;
    glGetIntegerv(pname, &name);
    return VLWebGLObjectOrNull(ctx, table, GLuint(name));
}

JSValueRef VLCanvasWebGLRenderingContext::getParameter(JSContextRef ctx, GLenum pname) {
    // Every branch below queries GL, so this context has to be current first.
    makeCurrent();
    switch (pname) {
    case GL_VERSION:
        // Any _version other than 2 reports 1.0. With _version 2 and a driver string "OpenGL ES
        // 3.0 X", the answer is "WebGL 2.0 (OpenGL ES 3.0 X)".
        return VLJSValueFromNSString(
            ctx, VLStringWithFormat("WebGL %@ (%@)", _version == 2 ? "2.0" : "1.0", webGLString(GL_VERSION)));
    case GL_SHADING_LANGUAGE_VERSION:
        // Same shape as the version: GLSL ES 3.00 for version 2, 1.0 otherwise, with the driver's
        // own string in parentheses.
        return VLJSValueFromNSString(ctx, VLStringWithFormat("WebGL GLSL ES %@ (%@)",
                                                             _version == 2 ? "3.00" : "1.0",
                                                             webGLString(GL_SHADING_LANGUAGE_VERSION)));
    case GL_VENDOR:
    case GL_RENDERER:
        // Vendor and renderer are passed through from the driver unchanged.
        return VLJSValueFromNSString(ctx, webGLString(pname));
    case GL_ARRAY_BUFFER_BINDING:
    case GL_ELEMENT_ARRAY_BUFFER_BINDING:
        return getParameterBinding(ctx, pname, _buffers);
    case GL_CURRENT_PROGRAM:
        return getParameterBinding(ctx, pname, _programs);
    case GL_FRAMEBUFFER_BINDING:
        return getParameterBinding(ctx, pname, _framebuffers);
    case GL_RENDERBUFFER_BINDING:
        return getParameterBinding(ctx, pname, _renderbuffers);
    // OES_vertex_array_object's binding, in version 1 too: the object, not its GL name.
    case GL_VERTEX_ARRAY_BINDING:
        return getParameterBinding(ctx, pname, _vertexArrays);
    case GL_TEXTURE_BINDING_2D:
    case GL_TEXTURE_BINDING_CUBE_MAP:
        return getParameterBinding(ctx, pname, _textures);
    case GL_MAX_TEXTURE_IMAGE_UNITS:
    case GL_MAX_VERTEX_TEXTURE_IMAGE_UNITS:
    case GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS: {
        GLint units = 0;
        glGetIntegerv(pname, &units);
        // std::min caps the driver's count at kWebGLMaxTextureUnits, so smaller counts pass
        // through as they are.
        return JSValueMakeNumber(ctx, std::min(units, kWebGLMaxTextureUnits));
    }
    // The unpack flags live in context fields set by pixelStorei and never reach GL, so they are
    // answered from those fields as booleans.
    case kVLWebGLUnpackFlipY:
        return JSValueMakeBoolean(ctx, _unpackFlipY != 0);
    case kVLWebGLUnpackPremultiplyAlpha:
        return JSValueMakeBoolean(ctx, _premultiplyAlpha != 0);
    // pixelStorei stores nothing for colorspace conversion, so it is always reported off.
    case kVLWebGLUnpackColorspaceConversion:
        return JSValueMakeBoolean(ctx, false);
    case GL_COMPRESSED_TEXTURE_FORMATS:
        // An empty Float32Array: no compressed formats are listed.
        return VLWebGLMakeTypedArray<GLfloat>(ctx, kJSTypedArrayTypeFloat32Array, nullptr, 0);
    case GL_ALIASED_POINT_SIZE_RANGE:
    case GL_ALIASED_LINE_WIDTH_RANGE:
    case GL_DEPTH_RANGE:
    case GL_COLOR_CLEAR_VALUE:
    case GL_BLEND_COLOR: {
        // Four zeroed slots cover the largest of these answers. The range queries fill two, and
        // pair limits the returned array to 2 elements for them and 4 for the two colours.
        std::array<GLfloat, 4> values{};
        glGetFloatv(pname, values.data());
        const bool pair = pname != GL_COLOR_CLEAR_VALUE && pname != GL_BLEND_COLOR;
        return VLWebGLMakeTypedArray(ctx, kJSTypedArrayTypeFloat32Array, values.data(), pair ? 2 : 4);
    }
    case GL_VIEWPORT:
    case GL_SCISSOR_BOX:
    case GL_MAX_VIEWPORT_DIMS: {
        std::array<GLint, 4> values{};
        // GL_MAX_VIEWPORT_DIMS yields a width and a height; the other two yield x, y, width and
        // height.
        glGetIntegerv(pname, values.data());
        return VLWebGLMakeTypedArray(ctx, kJSTypedArrayTypeInt32Array, values.data(),
                                     pname == GL_MAX_VIEWPORT_DIMS ? 2 : 4);
    }
    case GL_COLOR_WRITEMASK: {
        std::array<GLboolean, 4> mask{};
        glGetBooleanv(pname, mask.data());
        // All four channel flags, red to alpha, become one boolean array.
        return VLWebGLMakeBooleanArray(ctx, mask.data(), mask.size());
    }
    case GL_CULL_FACE:
    case GL_DEPTH_TEST:
    case GL_DEPTH_WRITEMASK:
    case GL_STENCIL_TEST:
    case GL_DITHER:
    case GL_BLEND:
    case GL_SCISSOR_TEST:
    case GL_POLYGON_OFFSET_FILL:
    case GL_SAMPLE_ALPHA_TO_COVERAGE:
    case GL_SAMPLE_COVERAGE:
    case GL_SAMPLE_COVERAGE_INVERT:
        // These enable flags are read as one integer through _scratch.integer, whose lambda does
        // the GL read, and any nonzero value answers true.
        return JSValueMakeBoolean(
            ctx, _scratch.integer([pname](GLint* values) { glGetIntegerv(pname, values); }) != 0);
    case GL_LINE_WIDTH:
    case GL_DEPTH_CLEAR_VALUE:
    case GL_POLYGON_OFFSET_UNITS:
    case GL_POLYGON_OFFSET_FACTOR:
    case GL_SAMPLE_COVERAGE_VALUE:
        // Single float values, through the same scratch reader in its float form.
        return JSValueMakeNumber(ctx,
                                 _scratch.real([pname](GLfloat* values) { glGetFloatv(pname, values); }));
    // Every other name, including any GL does not know, is read as a single integer and answered
    // as a number.
    default:
        return JSValueMakeNumber(ctx,
                                 _scratch.integer([pname](GLint* values) { glGetIntegerv(pname, values); }));
    }
}

// Answers only the names WebGL 2 adds and hands everything else to getParameter, so names shared
// with version 1 are handled in one place.
JSValueRef VLCanvasWebGLRenderingContext::getParameter2(JSContextRef ctx, GLenum pname) {
    makeCurrent();
    switch (pname) {
    case GL_PIXEL_PACK_BUFFER_BINDING:
    case GL_PIXEL_UNPACK_BUFFER_BINDING:
    case GL_UNIFORM_BUFFER_BINDING:
    case GL_TRANSFORM_FEEDBACK_BUFFER_BINDING:
    case GL_COPY_READ_BUFFER_BINDING:
    case GL_COPY_WRITE_BUFFER_BINDING:
        // These extra buffer binding points all resolve through the same buffer table as the two
        // in getParameter.
        return getParameterBinding(ctx, pname, _buffers);
    case GL_TEXTURE_BINDING_3D:
    case GL_TEXTURE_BINDING_2D_ARRAY:
        return getParameterBinding(ctx, pname, _textures);
    case GL_SAMPLER_BINDING:
        return getParameterBinding(ctx, pname, _samplers);
    case GL_VERTEX_ARRAY_BINDING:
        return getParameterBinding(ctx, pname, _vertexArrays);
    // Only the read binding is listed. In GL ES 3, the draw framebuffer binding shares
    // GL_FRAMEBUFFER_BINDING's value, so it reaches getParameter's case.
    case GL_READ_FRAMEBUFFER_BINDING:
        return getParameterBinding(ctx, pname, _framebuffers);
    case GL_TRANSFORM_FEEDBACK_BINDING:
        return getParameterBinding(ctx, pname, _transformFeedbacks);
    case GL_RASTERIZER_DISCARD:
    case GL_TRANSFORM_FEEDBACK_PAUSED:
    case GL_TRANSFORM_FEEDBACK_ACTIVE:
        return JSValueMakeBoolean(
            ctx, _scratch.integer([pname](GLint* values) { glGetIntegerv(pname, values); }) != 0);
    case GL_MAX_TEXTURE_LOD_BIAS:
        return JSValueMakeNumber(ctx,
                                 _scratch.real([pname](GLfloat* values) { glGetFloatv(pname, values); }));
    case GL_MAX_UNIFORM_BLOCK_SIZE:
    case GL_MAX_COMBINED_VERTEX_UNIFORM_COMPONENTS:
    case GL_MAX_COMBINED_FRAGMENT_UNIFORM_COMPONENTS:
    case GL_MAX_ELEMENT_INDEX:
    case GL_MAX_SERVER_WAIT_TIMEOUT:
        // These limits can exceed 32 bits, so they are read as GLint64 and turned into a double. A
        // double holds them exactly up to 2^53, so for example 4294967295 for GL_MAX_ELEMENT_INDEX
        // comes through unchanged.
        return JSValueMakeNumber(
            ctx, double(_scratch.integer64([pname](GLint64* values) { glGetInteger64v(pname, values); })));
    case kVLWebGLMaxClientWaitTimeout:
        // Answered as 0 without asking GL.
        return JSValueMakeNumber(ctx, 0);
    default:
        return getParameter(ctx, pname);
    }
}
