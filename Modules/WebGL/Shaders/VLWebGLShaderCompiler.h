#pragma once

#include "Platform/Graphics/VLGLFunctions.h"

#include <cstdint>

// Compiles a WebGL shader: the driver compiles the validated, preprocessed text of the script's source,
// or, when the source is refused, a text that fails with the reason; either way the shader keeps the
// script's source. On the thread whose GL context is current.
class VLWebGLShaderCompiler {
public:
    static void compile(GLuint shader, uint64_t webGLVersion);
};
