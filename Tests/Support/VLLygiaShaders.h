#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// lygia's GLSL files, fetched at set-up, as the WebGL shader front end's tests and benchmark take them:
// each file with what it includes inlined, wrapped as a fragment shader with an empty main.
class VLLygiaShaders {
public:
    static std::filesystem::path root();
    // Every .glsl file, in the order of their paths.
    static std::vector<std::filesystem::path> files();
    // The shader of a file for WebGL 1 (GLSL ES 1.00) or 2 (GLSL ES 3.00).
    static std::string shader(const std::filesystem::path& file, uint64_t webGLVersion);
};
