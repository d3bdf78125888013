// The WebGL shader front end on lygia's 657 files, each with its includes inlined and wrapped in an
// empty main as a WebGL 2 fragment shader: the whole front end (preprocessor, token bounds, glslang's
// parse and type check and the bounds on its tree), against what is left of the token front end that
// glslang replaced, the preprocessor and the nesting check, on the same sources (goal: within 1.5x).
// Prints CPU medians against that floor at the end, the repetitions taking turns.
// Run pinned: taskset -c 2 VLGLSLFrontEndBenchmark.

#include "Modules/WebGL/Shaders/VLGLSLNestingChecker.h"
#include "Modules/WebGL/Shaders/VLGLSLPreprocessor.h"
#include "Modules/WebGL/Shaders/VLGLSLSourceValidator.h"
#include "Tests/Support/VLLygiaShaders.h"
#include "bench/Support/VLBenchmarkInterleaving.h"
#include "bench/Support/VLBenchmarkReporter.h"

#include <cstdio>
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
    VLBenchmarkInitializeInterleaved(argc, argv);
    VLBenchmarkReporter::registerRepeated("BM_FrontEnd", BM_FrontEnd);
    VLBenchmarkReporter::registerRepeated("BM_PreprocessorAndNesting", BM_PreprocessorAndNesting);
    std::printf("%zu lygia shaders\n", shaders().size());
    VLBenchmarkReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatio("the shader front end on lygia's files", "BM_FrontEnd", "BM_PreprocessorAndNesting",
                        1.5);
    benchmark::Shutdown();
    return 0;
}
