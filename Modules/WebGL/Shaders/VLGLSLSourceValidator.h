#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// What a WebGL shader's source may be before the driver compiles it: a bounded length, identifiers WebGL
// allows, the GLSL ES versions and extension of the context's WebGL version, bounded macro expansion,
// nesting, inlined calls and declared storage. Accepted, it answers the preprocessed text the driver
// compiles; refused, why. Pure: callable on any thread.
class VLGLSLSourceValidator {
public:
    struct Result {
        bool accepted = false;
        // The text for the driver when accepted; the reason when refused.
        std::string text;
    };

    static Result validate(std::string_view source, uint64_t webGLVersion, bool fragment);
};
