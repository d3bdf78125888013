#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// What a WebGL shader's source may be before the driver compiles it: a bounded length, identifiers WebGL
// allows, the GLSL ES versions and extension of the context's WebGL version, bounded macro expansion,
// nesting, inlined calls and declared storage. Accepted, it answers the preprocessed text the driver
// compiles; refused, why. Pure: callable on any thread.
class VLGLSLSourceValidator {
public:
    struct Result {
        bool accepted = false;
        // The text for the driver when accepted; the reason when refused, "ERROR: 0:LINE: message".
        std::string text;
        // What the shader does that does not fail it, "WARNING: 0:LINE: message".
        std::vector<std::string> warnings;
    };

    static Result validate(std::string_view source, uint64_t webGLVersion, bool fragment);
};
