#include "Modules/WebGL/Shaders/VLGLSLSourceValidator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A lygia file with what it includes inlined, each file once (their guards make that the same).
void appendWithIncludes(const fs::path& file, std::set<fs::path>& included, std::string& text) {
    const fs::path path = fs::weakly_canonical(file);
    if (!included.insert(path).second)
        return;
    std::ifstream stream(path);
    for (std::string line; std::getline(stream, line);) {
        const size_t open = line.find('"');
        const size_t close = line.rfind('"');
        if (line.starts_with("#include") && open != std::string::npos && close > open) {
            appendWithIncludes(path.parent_path() / line.substr(open + 1, close - open - 1), included, text);
            continue;
        }
        text += line + "\n";
    }
}

std::string wrapped(const fs::path& file, uint64_t webGLVersion) {
    std::string text = webGLVersion == 2 ? "#version 300 es\nprecision highp float;\nprecision highp int;\n"
                                         : "precision highp float;\n";
    std::set<fs::path> included;
    appendWithIncludes(file, included, text);
    return text + "void main() {}\n";
}

// What GLSL ES itself refuses in a file taken alone: names it uses without including them, loops and
// suffixes GLSL ES 1.00 does not have, words 3.00 reserves, built-ins redefined.
constexpr const char* kLanguageErrors[] = {
    "undeclared identifier",    "syntax error",          "no matching overloaded function found",
    "inductive-loop",           "while loops",           "Reserved word",
    "redefinition of built-in", "floating-point suffix", "required extension not requested",
    "l-value required",         "cannot convert",
};

struct Refused {
    const char* file;
    uint64_t webGLVersion;
    const char* reason;
};

} // namespace

// lygia's 657 files, each with its includes inlined and wrapped in an empty main, as WebGL 1 and WebGL 2
// fragment shaders: overloads, guards and constants compile, and every file refused is refused for the
// language's reasons, never for one of the front end's bounds (whose token checks once refused 260 of them
// as recursion). A few of the refusals, with their reasons, as the table of what browsers refuse too.
TEST(VLGLSLLibraryShaderTest, LygiaFilesCompileUnlessTheLanguageRefusesThem) {
    const fs::path root = VELTO_LYGIA_DIR;
    std::vector<fs::path> files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
        if (entry.path().extension() == ".glsl")
            files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    ASSERT_GT(files.size(), 600u);
    std::set<std::pair<std::string, uint64_t>> refused;
    for (const fs::path& file : files) {
        for (uint64_t webGLVersion : {1, 2}) {
            const VLGLSLSourceValidator::Result result =
                VLGLSLSourceValidator::validate(wrapped(file, webGLVersion), webGLVersion, true);
            if (result.accepted)
                continue;
            const std::string name = fs::relative(file, root).string();
            refused.emplace(name, webGLVersion);
            const bool language =
                std::any_of(std::begin(kLanguageErrors), std::end(kLanguageErrors),
                            [&](const char* error) { return result.text.find(error) != std::string::npos; });
            EXPECT_TRUE(language) << name << " in WebGL " << webGLVersion << ": " << result.text;
        }
    }
    for (const char* accepted : {"color/luma.glsl", "math/saturate.glsl", "color/blend.glsl", "sdf.glsl",
                                 "lighting/pbr.glsl", "generative/snoise.glsl"}) {
        EXPECT_FALSE(refused.contains({accepted, 1})) << accepted;
        EXPECT_FALSE(refused.contains({accepted, 2})) << accepted;
    }
    const Refused table[] = {
        {"math/round.glsl", 2, "'redefinition of built-in function' : not supported with this profile: es"},
        {"geometry/aabb/centroid.glsl", 2, "unexpected CENTROID"},
        {"filter/jointBilateral.glsl", 2, "'sample' : Reserved word."},
        {"lighting/specular/gaussian.glsl", 1, "syntax error"},
        {"color/hueShift.glsl", 2, "'TAU' : undeclared identifier"},
        {"geometry/triangle/barycentric.glsl", 1, "'floating-point suffix' : not supported for this version"},
    };
    for (const Refused& expected : table) {
        SCOPED_TRACE(expected.file);
        const VLGLSLSourceValidator::Result result = VLGLSLSourceValidator::validate(
            wrapped(root / expected.file, expected.webGLVersion), expected.webGLVersion, true);
        EXPECT_FALSE(result.accepted);
        EXPECT_NE(result.text.find(expected.reason), std::string::npos) << result.text;
    }
}
