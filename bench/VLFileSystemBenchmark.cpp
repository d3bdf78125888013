// A script's require("fs").readFileSync of a 64 MiB sandbox file into bytes, against its floor:
// VLContentsOfFile reading the same file, in the same run. Both read from the page cache and count the
// CPU time of every thread of the process; neither counts giving the 64 MiB back (the script's buffer
// is collected between iterations, the floor's freed). Prints the medians against the goal at the end:
// within 1.3x the floor. Run pinned: taskset -c 2 VLFileSystemBenchmark.

#include "Core/Engine/JS/VLJSEngine.h"
#include "Core/Engine/JS/VLJSGarbageCollection.h"
#include "Core/Engine/RunLoop/VLRunLoop.h"
#include "Core/Engine/RunLoop/VLRunLoopThread.h"
#include "Core/Runtime/VLBundle.h"
#include "Core/Runtime/VLFileSystemManager.h"
#include "Core/Runtime/VLRuntime.h"
#include "Platform/Foundation/VLFileIO.h"
#include "bench/Support/VLBenchmarkInterleaving.h"
#include "bench/Support/VLBenchmarkReporter.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

constexpr size_t kFileSize = 64u << 20;

// A runtime over an empty package, with the file in its temporary sandbox root.
struct Fixture {
    std::filesystem::path package;
    std::shared_ptr<VLRuntime> runtime;
    std::string path;

    Fixture() {
        package =
            std::filesystem::temp_directory_path() / ("velto-fs-benchmark-" + std::to_string(::getpid()));
        std::filesystem::create_directories(package);
        std::ofstream(package / "index.js").flush();
        runtime = VLRuntime::create(std::make_shared<VLBundle>(package.string()));
        path = *runtime->fileSystemManager()->fileAtPath("vlfile://temp/big.bin").path;
        VLData chunk(1 << 20);
        uint32_t state = 2463534242u;
        std::ofstream file(path, std::ios::binary);
        for (size_t written = 0; written < kFileSize; written += chunk.size()) {
            for (uint8_t& byte : chunk) {
                state ^= state << 13, state ^= state >> 17, state ^= state << 5;
                byte = uint8_t(state);
            }
            file.write(reinterpret_cast<const char*>(chunk.data()), std::streamsize(chunk.size()));
        }
    }
    ~Fixture() {
        std::shared_ptr<VLRunLoopThread> thread = runtime->engine()->runLoop()->thread();
        runtime->terminate();
        runtime.reset();
        thread->waitUntilFinished(std::chrono::seconds(30));
        std::filesystem::remove_all(package);
    }

    void collectGarbage() {
        const std::shared_ptr<VLJSEngine>& engine = runtime->engine();
        engine->runLoop()->performBlockSync([&engine] {
            if (VLJSContext* context = engine->context())
                VLJSCollectGarbageNow(context->globalContext());
        });
    }
};

Fixture& fixture() {
    static Fixture shared;
    return shared;
}

void BM_ContentsOfFile(benchmark::State& state) {
    const std::string& path = fixture().path;
    for (auto _ : state) {
        std::optional<VLData> contents = VLContentsOfFile(path);
        if (!contents || contents->size() != kFileSize)
            state.SkipWithError("the file was not read");
        state.PauseTiming();
        contents.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations() * kFileSize));
}
BENCHMARK(BM_ContentsOfFile)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->Repetitions(VLBenchmarkReporter::kRepetitions)
    ->ReportAggregatesOnly(true);

void BM_ReadFileSyncFromAScript(benchmark::State& state) {
    Fixture& shared = fixture();
    const std::shared_ptr<VLJSEngine>& engine = shared.runtime->engine();
    for (auto _ : state) {
        const VLValue length =
            engine->evaluateScript("require('fs').readFileSync('vlfile://temp/big.bin').length", "bench.js");
        if (length != VLValue(uint64_t(kFileSize)))
            state.SkipWithError("the script did not read the file");
        state.PauseTiming();
        shared.collectGarbage();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations() * kFileSize));
}
BENCHMARK(BM_ReadFileSyncFromAScript)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->Repetitions(VLBenchmarkReporter::kRepetitions)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv) {
    // The script's repetitions take turns with the floor's, so that a busy moment weighs on both alike.
    VLBenchmarkInitializeInterleaved(argc, argv);
    VLBenchmarkReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatio("readFileSync of 64 MiB into bytes, CPU time", "BM_ReadFileSyncFromAScript",
                        "BM_ContentsOfFile", 1.3);
    benchmark::Shutdown();
    return 0;
}
