#include "Modules/WebGL/Shaders/VLWebGLShaderCompiler.h"

#include "Modules/WebGL/Shaders/VLGLSLSourceValidator.h"

#include <algorithm>
#include <array>
#include <sstream>
#include <string>

namespace {

GLint shaderInteger(GLuint shader, GLenum pname) {
    std::array<GLint, 4> values{};
    glGetShaderiv(shader, pname, values.data());
    return values[0];
}

GLint contextInteger(GLenum pname) {
    std::array<GLint, 4> values{};
    glGetIntegerv(pname, values.data());
    return values[0];
}

// The limits the shading language's built-in constants take, as the context reports them.
VLGLSLResourceLimits contextLimits(uint64_t webGLVersion) {
    VLGLSLResourceLimits limits;
    limits.maxVertexAttribs = contextInteger(GL_MAX_VERTEX_ATTRIBS);
    limits.maxVertexUniformVectors = contextInteger(GL_MAX_VERTEX_UNIFORM_VECTORS);
    limits.maxVaryingVectors = contextInteger(GL_MAX_VARYING_VECTORS);
    limits.maxVertexTextureImageUnits = contextInteger(GL_MAX_VERTEX_TEXTURE_IMAGE_UNITS);
    limits.maxCombinedTextureImageUnits = contextInteger(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS);
    limits.maxTextureImageUnits = contextInteger(GL_MAX_TEXTURE_IMAGE_UNITS);
    limits.maxFragmentUniformVectors = contextInteger(GL_MAX_FRAGMENT_UNIFORM_VECTORS);
    // WebGL 1 offers no draw buffers extension: one colour output.
    limits.maxDrawBuffers = webGLVersion >= 2 ? contextInteger(GL_MAX_DRAW_BUFFERS) : 1;
    limits.minProgramTexelOffset = contextInteger(GL_MIN_PROGRAM_TEXEL_OFFSET);
    limits.maxProgramTexelOffset = contextInteger(GL_MAX_PROGRAM_TEXEL_OFFSET);
    return limits;
}

// A text the driver refuses with the reason: each line of it an #error.
std::string refusal(const std::string& reason) {
    std::istringstream lines(reason);
    std::string text;
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("ERROR: 0:"))
            text += "#error " + line + "\n";
    }
    return text.empty() ? "#error " + reason + "\n" : text;
}

void setSource(GLuint shader, const std::string& text) {
    const GLchar* pointer = text.c_str();
    glShaderSource(shader, 1, &pointer, nullptr);
}

} // namespace

void VLWebGLShaderCompiler::compile(GLuint shader, uint64_t webGLVersion) {
    // What is not a shader gets the driver's error, as before.
    if (!glIsShader(shader)) {
        glCompileShader(shader);
        return;
    }
    // The bytes as they are: the script's source goes back to the shader unchanged.
    std::string source(size_t(std::max(shaderInteger(shader, GL_SHADER_SOURCE_LENGTH), 1)), '\0');
    GLsizei written = 0;
    glGetShaderSource(shader, GLsizei(source.size()), &written, source.data());
    source.resize(size_t(std::clamp(written, 0, GLsizei(source.size()) - 1)));
    const bool fragment = shaderInteger(shader, GL_SHADER_TYPE) == GL_FRAGMENT_SHADER;
    const VLGLSLSourceValidator::Result result =
        VLGLSLSourceValidator::validate(source, webGLVersion, fragment, contextLimits(webGLVersion));
    setSource(shader, result.accepted ? result.text : refusal(result.text));
    glCompileShader(shader);
    setSource(shader, source);
}
