#pragma once

#include "Platform/Graphics/VLGLFunctions.h"

#include <cstdint>
#include <string>
#include <unordered_map>

// Compiles a context's WebGL shaders: the driver compiles the validated, preprocessed text of the
// script's source, or, when the source is refused, a text that fails. It keeps what the script sees of
// each shader: the source byte for byte (NULs included, which the driver's C strings would cut), and the
// front end's log, which stands for the driver's when the shader is refused and comes ahead of it when
// the shader has warnings. Owned by one context, on the thread whose GL context is current.
class VLWebGLShaderCompiler {
public:
    // The driver keeps its own copy, cut at the first NUL, for what calls GL directly.
    void setSource(GLuint shader, std::string source);
    void compile(GLuint shader, uint64_t webGLVersion);
    // The script's source and the log for it, or null where the driver's stand.
    const std::string* source(GLuint shader) const;
    const std::string* infoLog(GLuint shader) const;
    // A deleted name may come back for a new shader.
    void forget(GLuint shader) { _shaders.erase(shader); }

private:
    struct Shader {
        std::string source;
        bool hasLog = false;
        std::string log;
    };
    std::unordered_map<GLuint, Shader> _shaders;
};
