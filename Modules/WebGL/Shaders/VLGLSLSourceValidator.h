#pragma once

#include "Modules/WebGL/Shaders/VLGLSLResourceLimits.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// What a WebGL shader's source may be before the driver compiles it: a bounded length, the GLSL ES
// versions and extensions of the context's WebGL version, bounded macro expansion, identifiers WebGL
// allows, bounded nesting and structures, then glslang's parse and type check and the bounds measured on
// its tree. Accepted, it answers the preprocessed text the driver compiles, the very text glslang
// checked; refused, why. Pure: callable on any thread.
class VLGLSLSourceValidator {
public:
    struct Result {
        bool accepted = false;
        // The text for the driver when accepted; the reason when refused, "ERROR: 0:LINE: message".
        std::string text;
        // What the shader does that does not fail it, "WARNING: 0:LINE: message".
        std::vector<std::string> warnings;
    };

    static Result validate(std::string_view source, uint64_t webGLVersion, bool fragment,
                           const VLGLSLResourceLimits& limits = {});
};
