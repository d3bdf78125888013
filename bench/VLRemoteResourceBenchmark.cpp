// Downloading a 256 MiB body from a loopback server through the remote session, against libcurl in this
// process keeping the same body in memory, as the download must hand it back. Both are timed on the wall
// clock (the transfer runs on other threads). Prints the medians and the throughput ratio. Goal: at least
// 0.8 of libcurl's throughput. Beside it, the curl tool fetching the URL to /dev/null (keeping nothing)
// and into a tmpfs file (the kernel's pages, never mapped into a process). Both in-process sides start
// each turn on the same kind of fresh pages (touchBodyPages).

#include "Core/Runtime/VLRemoteResource.h"
#include "Platform/Foundation/VLHugePages.h"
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
// More turns than other programs: the machine's load moves single turns of 256 MiB a long way.
constexpr int kTurns = 15;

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

// Fills a body's worth of huge pages and frees them, off the clock. This machine hands memory that stays
// free for a moment back to its host, and a body that lands on such pages costs up to ten times more in
// the kernel; after this, the turn's body lands on pages the host still backs, whichever side takes it.
// The kernel still clears them afresh.
void touchBodyPages(benchmark::State& state) {
    state.PauseTiming();
    VLData pages;
    VLReserveInHugePages(pages, kBodySize);
    pages.resize(kBodySize);
    benchmark::DoNotOptimize(pages.data());
    pages = VLData();
    state.ResumeTiming();
}

void BM_RemoteDownload(benchmark::State& state) {
    const VLURL url(server().url("/body"));
    for (auto _ : state) {
        touchBodyPages(state);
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
    ->Repetitions(kTurns);

// The floors: each fetches the whole body once per iteration and answers whether it arrived.
struct Floor {
    const char* name;
    bool (*fetch)(const std::string& url);
    const char* failure;
    bool keepsBodyInProcess = false;
};
const Floor kFloors[] = {
    {"BM_Curl", [](const std::string& url) { return VLBenchmarkRunCurl(url); }, "curl failed"},
    {"BM_CurlIntoMemory", &VLBenchmarkRunCurlIntoMemory, "curl failed"},
    // libcurl keeping the body in a buffer of this process, as the download does.
    {"BM_CurlIntoBuffer", [](const std::string& url) { return VLBenchmarkCurlIntoBuffer(url) == kBodySize; },
     "libcurl failed", true},
};

void measureFloor(benchmark::State& state, const Floor& floor) {
    const std::string url = server().url("/body");
    for (auto _ : state) {
        if (floor.keepsBodyInProcess)
            touchBodyPages(state);
        if (!floor.fetch(url)) {
            state.SkipWithError(floor.failure);
            break;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations() * kBodySize));
}

} // namespace

int main(int argc, char** argv) {
    // The subject's repetitions take turns with the floors', so that a busy moment weighs on both alike.
    for (const Floor& floor : kFloors)
        benchmark::RegisterBenchmark(floor.name, measureFloor, floor)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(1)
            ->Repetitions(kTurns);
    VLBenchmarkInitializeInterleaved(argc, argv);
    VLBenchmarkReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const std::optional<double> ours = reporter.median("BM_RemoteDownload", true);
    const std::optional<double> buffered = reporter.median("BM_CurlIntoBuffer", true);
    const double mebibytes = double(kBodySize) / 1048576.0;
    if (ours && buffered)
        std::printf("256 MiB downloaded: %.0f MiB/s (%.1f ms), libcurl keeping the body in memory %.0f MiB/s "
                    "(%.1f ms): %.2fx its throughput (goal >= 0.8x)\n",
                    mebibytes / (*ours / 1e9), *ours / 1e6, mebibytes / (*buffered / 1e9), *buffered / 1e6,
                    *buffered / *ours);
    // The curl tool keeps nothing with /dev/null, and only the kernel's pages with a tmpfs file: neither
    // pays for a process's fresh memory as the download does.
    for (const auto& [name, kind] :
         {std::pair{"BM_Curl", "to /dev/null"}, {"BM_CurlIntoMemory", "into tmpfs"}}) {
        if (const std::optional<double> curl = reporter.median(name, true); ours && curl)
            std::printf("against the curl tool %s: curl %.1f ms, %.2fx its throughput\n", kind, *curl / 1e6,
                        *curl / *ours);
    }
    benchmark::Shutdown();
    return 0;
}
