#include "Modules/WebGL/Shaders/VLWebGLShaderCompiler.h"

#include "Modules/WebGL/Context/VLGLString.h"
#include "Modules/WebGL/Shaders/VLGLSLSourceValidator.h"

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
    const std::string source =
        VLGLString(shaderInteger(shader, GL_SHADER_SOURCE_LENGTH), [&](GLsizei size, GLchar* buffer) {
            GLsizei written = 0;
            glGetShaderSource(shader, size, &written, buffer);
            return written;
        });
    const bool fragment = shaderInteger(shader, GL_SHADER_TYPE) == GL_FRAGMENT_SHADER;
    const VLGLSLSourceValidator::Result result =
        VLGLSLSourceValidator::validate(source, webGLVersion, fragment);
    setSource(shader, result.accepted ? result.text : "#error " + result.text + "\n");
    glCompileShader(shader);
    setSource(shader, source);
}
