#include "Modules/WebGL/Shaders/VLWebGLShaderCompiler.h"

#include "Modules/WebGL/Shaders/VLGLSLSourceValidator.h"

#include <algorithm>
#include <array>
#include <string>

namespace {

GLint shaderInteger(GLuint shader, GLenum pname) {
    std::array<GLint, 4> values{};
    glGetShaderiv(shader, pname, values.data());
    return values[0];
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
        VLGLSLSourceValidator::validate(source, webGLVersion, fragment);
    setSource(shader, result.accepted ? result.text : "#error " + result.text + "\n");
    glCompileShader(shader);
    setSource(shader, source);
}
