// Downloading a 256 MiB body from a loopback server through the remote session, against the curl tool
// fetching the same URL to /dev/null. Both are timed on the wall clock (the transfer runs on other
// threads, and curl in its own process). Prints the medians and the throughput ratio. Goal: at least
// 0.8 of curl's throughput. Beside it, curl keeping the body in memory (a tmpfs file), which pays the
// fresh pages that the download's own buffer pays.

#include "Core/Runtime/VLRemoteResource.h"
#include "Tests/Support/VLHTTPTestServer.h"
#include "bench/Support/VLBenchmarkCurl.h"
#include "bench/Support/VLBenchmarkInterleaving.h"
#include "bench/Support/VLBenchmarkReporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

constexpr uint64_t kBodySize = 256u << 20;

VLHTTPTestServer& server() {
    static VLHTTPTestServer* shared = [] {
        auto* made = new VLHTTPTestServer();
        VLHTTPTestServer::Response body;
        body.generatedLength = kBodySize;
        made->route("/body", body);
        return made;
    }();
    return *shared;
}

void BM_RemoteDownload(benchmark::State& state) {
    const VLURL url(server().url("/body"));
    for (auto _ : state) {
        VLErrorRef error;
        std::optional<VLData> data =
            VLRemoteResource::dataWithContentsOfURL(url, VLRemoteCheck(), kBodySize, &error);
        if (!data || data->size() != kBodySize) {
            state.SkipWithError("the download failed");
            break;
        }
        benchmark::DoNotOptimize(data->data());
    }
    state.SetBytesProcessed(int64_t(state.iterations() * kBodySize));
}
BENCHMARK(BM_RemoteDownload)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(VLBenchmarkReporter::kRepetitions);

void BM_Curl(benchmark::State& state) {
    const std::string url = server().url("/body");
    for (auto _ : state) {
        if (!VLBenchmarkRunCurl(url)) {
            state.SkipWithError("curl failed");
            break;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations() * kBodySize));
}
BENCHMARK(BM_Curl)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(VLBenchmarkReporter::kRepetitions);

// curl keeping the body in memory as the download does.
void BM_CurlIntoMemory(benchmark::State& state) {
    const std::string url = server().url("/body");
    for (auto _ : state) {
        if (!VLBenchmarkRunCurlIntoMemory(url)) {
            state.SkipWithError("curl failed");
            break;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations() * kBodySize));
}
BENCHMARK(BM_CurlIntoMemory)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(VLBenchmarkReporter::kRepetitions);

} // namespace

int main(int argc, char** argv) {
    // The subject's repetitions take turns with the floors', so that a busy moment weighs on both alike.
    VLBenchmarkInitializeInterleaved(argc, argv);
    VLBenchmarkReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const std::optional<double> ours = reporter.median("BM_RemoteDownload", true);
    const std::optional<double> curl = reporter.median("BM_Curl", true);
    if (ours && curl) {
        const double mebibytes = double(kBodySize) / 1048576.0;
        std::printf(
            "256 MiB downloaded: %.0f MiB/s (%.1f ms), curl %.0f MiB/s (%.1f ms): %.2fx curl's throughput "
            "(goal >= 0.8x)\n",
            mebibytes / (*ours / 1e9), *ours / 1e6, mebibytes / (*curl / 1e9), *curl / 1e6, *curl / *ours);
    }
    // The download hands back the body in memory, whose fresh pages the kernel clears: curl does the same
    // work only when it keeps the body too.
    const std::optional<double> kept = reporter.median("BM_CurlIntoMemory", true);
    if (ours && kept)
        std::printf("against curl keeping the body in memory (tmpfs): curl %.1f ms, %.2fx its throughput\n",
                    *kept / 1e6, *kept / *ours);
    benchmark::Shutdown();
    return 0;
}
