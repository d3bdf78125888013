#include "Modules/WebGL/Shaders/VLGLSLSourceValidator.h"
#include "Tests/Support/VLLygiaShaders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// What GLSL ES itself refuses in a file taken alone: names it uses without including them, loops and
// suffixes GLSL ES 1.00 does not have, words 3.00 reserves, built-ins redefined.
constexpr const char* kLanguageErrors[] = {
    "undeclared identifier",    "syntax error",          "no matching overloaded function found",
    "inductive-loop",           "while loops",           "Reserved word",
    "redefinition of built-in", "floating-point suffix", "required extension not requested",
    "l-value required",         "cannot convert",
};

// Under the sanitizers every file costs ten times as much: a fixed quarter of them keeps the test near
// 3 s there.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr size_t kFileStride = 4;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr size_t kFileStride = 4;
#else
constexpr size_t kFileStride = 1;
#endif
#else
constexpr size_t kFileStride = 1;
#endif

struct Refused {
    const char* file;
    uint64_t webGLVersion;
    const char* reason;
};

} // namespace

// lygia's 657 files (a quarter of them under the sanitizers), each with its includes inlined and wrapped in
// an empty main, as WebGL 1 and WebGL 2 fragment shaders: overloads, guards and constants compile, and every
// file refused is refused for the language's reasons, never for one of the front end's bounds (whose token
// checks once refused 260 of them as recursion). A few of the refusals, with their reasons, as the table of
// what browsers refuse too.
TEST(VLGLSLLibraryShaderTest, LygiaFilesCompileUnlessTheLanguageRefusesThem) {
    const std::filesystem::path root = VLLygiaShaders::root();
    const std::vector<std::filesystem::path> files = VLLygiaShaders::files();
    ASSERT_GT(files.size(), 600u);
    for (size_t index = 0; index < files.size(); index += kFileStride) {
        const std::filesystem::path& file = files[index];
        for (uint64_t webGLVersion : {1, 2}) {
            const VLGLSLSourceValidator::Result result = VLGLSLSourceValidator::validate(
                VLLygiaShaders::shader(file, webGLVersion), webGLVersion, true);
            if (result.accepted)
                continue;
            const std::string name = std::filesystem::relative(file, root).string();
            const bool language =
                std::any_of(std::begin(kLanguageErrors), std::end(kLanguageErrors),
                            [&](const char* error) { return result.text.find(error) != std::string::npos; });
            EXPECT_TRUE(language) << name << " in WebGL " << webGLVersion << ": " << result.text;
        }
    }
    for (const char* accepted : {"color/luma.glsl", "math/saturate.glsl", "color/blend.glsl", "sdf.glsl",
                                 "lighting/pbr.glsl", "generative/snoise.glsl"}) {
        for (uint64_t webGLVersion : {1, 2})
            EXPECT_TRUE(VLGLSLSourceValidator::validate(VLLygiaShaders::shader(root / accepted, webGLVersion),
                                                        webGLVersion, true)
                            .accepted)
                << accepted << " in WebGL " << webGLVersion;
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
            VLLygiaShaders::shader(root / expected.file, expected.webGLVersion), expected.webGLVersion, true);
        EXPECT_FALSE(result.accepted);
        EXPECT_NE(result.text.find(expected.reason), std::string::npos) << result.text;
    }
}
