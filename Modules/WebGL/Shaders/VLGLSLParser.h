#pragma once

#include "Modules/WebGL/Shaders/VLGLSLResourceLimits.h"

#include <string>
#include <string_view>

// Parses and type-checks a preprocessed WebGL shader with glslang, as GLSL ES 1.00 unless its #version
// says 3.00, with the context's limits, and measures on its syntax tree what the driver would pay for it
// (VLGLSLTreeMeasure). The text's expressions and statements must already be known to nest within
// bounds: glslang walks its tree by recursion. Callable on any thread; compiles on one thread at a time
// each.
class VLGLSLParser {
public:
    // Why the shader is refused, glslang's "ERROR: 0:LINE: message" lines; empty when it is not.
    // `version` is the text's GLSL ES version, 100 or 300.
    static std::string check(std::string_view text, int version, bool fragment,
                             const VLGLSLResourceLimits& limits);
};
