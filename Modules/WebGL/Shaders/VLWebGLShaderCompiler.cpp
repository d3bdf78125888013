/*
 * Keeps, for each shader name, the script's source and the log the script sees, and compiles in
 * the driver a text chosen by the front-end validator. setSource stores the source only for names
 * the driver knows as shaders; compile validates that stored source with the context's limits,
 * compiles either the validator's text or a line that fails, and then puts the script's source
 * back into the driver. The log is built from the validator's result, and the driver's own log is
 * appended only when there are warnings ahead of it. source and infoLog give null for names
 * without a record, and infoLog also gives null when no log was built.
 */
#include "Modules/WebGL/Shaders/VLWebGLShaderCompiler.h"

#include "Modules/WebGL/Shaders/VLGLSLSourceValidator.h"

#include <algorithm>
#include <array>
#include <string>

namespace {

// The four zeroed slots leave 0 as the result when GL writes nothing.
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

std::string driverLog(GLuint shader) {
    // At least one byte, so that a reported length of 0 still gives a valid buffer for GL to write
    // its terminating NUL into.
    std::string log(size_t(std::max(shaderInteger(shader, GL_INFO_LOG_LENGTH), 1)), '\0');
    GLsizei written = 0;
    glGetShaderInfoLog(shader, GLsizei(log.size()), &written, log.data());
    // The clamp drops the terminating NUL and guards against a written count outside the buffer:
    // with a length of 20 and 19 characters written, the log keeps 19.
    log.resize(size_t(std::clamp(written, 0, GLsizei(log.size()) - 1)));
    return log;
}

// With null lengths GL reads each string up to its first NUL, so a source holding NULs reaches the
// driver cut there.
void setDriverSource(GLuint shader, const std::string& text) {
    const GLchar* pointer = text.c_str();
    glShaderSource(shader, 1, &pointer, nullptr);
}

} // namespace

void VLWebGLShaderCompiler::setSource(GLuint shader, std::string source) {
    if (glIsShader(shader))
        _shaders[shader].source = std::move(source);
}

void VLWebGLShaderCompiler::compile(GLuint shader, uint64_t webGLVersion) {
    // What is not a shader gets the driver's error, as before.
    if (!glIsShader(shader)) {
        glCompileShader(shader);
        return;
    }
    // A shader whose source was never set gets an empty record here, and its empty source is what
    // is validated.
    Shader& record = _shaders[shader];
    const bool fragment = shaderInteger(shader, GL_SHADER_TYPE) == GL_FRAGMENT_SHADER;
    const VLGLSLSourceValidator::Result result =
        VLGLSLSourceValidator::validate(record.source, webGLVersion, fragment, contextLimits(webGLVersion));
    // A refused shader fails in the driver too, so that no program links with it.
    setDriverSource(shader, result.accepted ? result.text : "#error refused\n");
    // The driver compiles whatever source it holds at this call, so the validated text must be set
    // before and the script's source only after.
    glCompileShader(shader);
    // What calls GL directly finds the script's source again.
    setDriverSource(shader, record.source);
    // Left false for a clean compile, so infoLog returns null and the driver's log is the one
    // read.
    record.hasLog = !result.accepted || !result.warnings.empty();
    record.log.clear();
    if (!result.accepted) {
        record.log = result.text;
        // The refusal always ends in a newline, like each warning line.
        if (!record.log.ends_with('\n'))
            record.log += '\n';
        return;
    }
    for (const std::string& warning : result.warnings)
        record.log += warning + "\n";
    // The driver's log follows the warnings; with no warnings this point is never reached with
    // hasLog true.
    if (record.hasLog)
        record.log += driverLog(shader);
}

const std::string* VLWebGLShaderCompiler::source(GLuint shader) const {
    const auto found = _shaders.find(shader);
    return found == _shaders.end() ? nullptr : &found->second.source;
}

const std::string* VLWebGLShaderCompiler::infoLog(GLuint shader) const {
    const auto found = _shaders.find(shader);
    return found == _shaders.end() || !found->second.hasLog ? nullptr : &found->second.log;
}
