// The WebGL shader front end on lygia's 657 files, each with its includes inlined and wrapped in an
// empty main as a WebGL 2 fragment shader, as a widget waits for it: compileShader whole (the front end,
// then the driver's compile of the text it validated) against the driver's compile of those same
// validated texts alone, the floor no front end goes below (goal: within 1.5x). The front end alone is
// also set against what is left of the token front end that glslang replaced, the preprocessor and the
// nesting check. Mesa's shader cache is off, so that the driver compiles every time. Prints CPU medians
// against the floors at the end, the repetitions taking turns.
// Run pinned: taskset -c 2 VLGLSLFrontEndBenchmark.

#include "Modules/Canvas/GL/VLEGLContext.h"
#include "Modules/WebGL/Shaders/VLGLSLNestingChecker.h"
#include "Modules/WebGL/Shaders/VLGLSLPreprocessor.h"
#include "Modules/WebGL/Shaders/VLGLSLSourceValidator.h"
#include "Modules/WebGL/Shaders/VLWebGLShaderCompiler.h"
#include "Tests/Support/VLLygiaShaders.h"
#include "bench/Support/VLBenchmarkInterleaving.h"
#include "bench/Support/VLBenchmarkReporter.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

const std::vector<std::string>& shaders() {
    static const std::vector<std::string> shaders = [] {
        std::vector<std::string> made;
        for (const std::filesystem::path& file : VLLygiaShaders::files())
            made.push_back(VLLygiaShaders::shader(file, 2));
        return made;
    }();
    return shaders;
}

// The texts the front end hands the driver, for the shaders it accepts.
const std::vector<std::string>& validatedTexts() {
    static const std::vector<std::string> texts = [] {
        std::vector<std::string> made;
        for (const std::string& shader : shaders()) {
            VLGLSLSourceValidator::Result result = VLGLSLSourceValidator::validate(shader, 2, true);
            if (result.accepted)
                made.push_back(std::move(result.text));
        }
        return made;
    }();
    return texts;
}

void BM_CompileShader(benchmark::State& state) {
    const GLuint shader = glCreateShader(GL_FRAGMENT_SHADER);
    VLWebGLShaderCompiler compiler;
    for (auto _ : state) {
        for (const std::string& source : shaders()) {
            compiler.setSource(shader, source);
            compiler.compile(shader, 2);
        }
    }
    glDeleteShader(shader);
}

void BM_DriverCompile(benchmark::State& state) {
    const GLuint shader = glCreateShader(GL_FRAGMENT_SHADER);
    for (auto _ : state) {
        for (const std::string& text : validatedTexts()) {
            const GLchar* pointer = text.c_str();
            glShaderSource(shader, 1, &pointer, nullptr);
            glCompileShader(shader);
        }
    }
    glDeleteShader(shader);
}

void BM_FrontEnd(benchmark::State& state) {
    for (auto _ : state) {
        size_t accepted = 0;
        for (const std::string& shader : shaders())
            accepted += VLGLSLSourceValidator::validate(shader, 2, true).accepted ? 1 : 0;
        benchmark::DoNotOptimize(accepted);
    }
}

void BM_PreprocessorAndNesting(benchmark::State& state) {
    for (auto _ : state) {
        size_t refused = 0;
        for (const std::string& shader : shaders()) {
            const VLGLSLPreprocessor::Result result = VLGLSLPreprocessor::run(shader, 2, true);
            refused += result.error.empty() && VLGLSLNestingChecker::check(result.tokens).empty() ? 0 : 1;
        }
        benchmark::DoNotOptimize(refused);
    }
}

} // namespace

int main(int argc, char** argv) {
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
    std::shared_ptr<VLEGLContext> context = VLEGLContext::create(2);
    if (!VLEGLContext::setCurrentContext(context)) {
        std::fprintf(stderr, "no GL context\n");
        return 1;
    }
    VLBenchmarkInitializeInterleaved(argc, argv);
    VLBenchmarkReporter::registerRepeated("BM_CompileShader", BM_CompileShader);
    VLBenchmarkReporter::registerRepeated("BM_DriverCompile", BM_DriverCompile);
    VLBenchmarkReporter::registerRepeated("BM_FrontEnd", BM_FrontEnd);
    VLBenchmarkReporter::registerRepeated("BM_PreprocessorAndNesting", BM_PreprocessorAndNesting);
    std::printf("%zu lygia shaders, %zu accepted\n", shaders().size(), validatedTexts().size());
    VLBenchmarkReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatio("compileShader on lygia's files, against the driver's compile alone",
                        "BM_CompileShader", "BM_DriverCompile", 1.5);
    reporter.printRatio("the shader front end on lygia's files", "BM_FrontEnd", "BM_PreprocessorAndNesting",
                        1.5);
    benchmark::Shutdown();
    VLEGLContext::setCurrentContext(nullptr);
    return 0;
}
