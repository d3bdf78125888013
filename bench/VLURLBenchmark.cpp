// new URL() of 10,000 URLs in a widget's script, beside the same loop under node, whose own URL class is
// native: the engines differ, so the ratio is a figure to watch, not a goal. Both in CPU time, the
// median of their runs. Run pinned: taskset -c 2 VLURLBenchmark.

#include "Core/Engine/JS/VLJSEngine.h"
#include "bench/Support/VLBenchmarkNetworkRuntime.h"
#include "bench/Support/VLBenchmarkReporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <optional>
#include <string>
#include <unistd.h>

namespace {

// Makes `urls`, the 10,000 texts; `parseAll()` parses each, once.
constexpr const char* kURLLoop = R"(
globalThis.urls = Array.from({length: 10000}, (_, i) =>
    `https://example${i % 97}.com/path/${i}/file.html?q=${i}&r=é#part${i}`);
globalThis.parseAll = () => {
    let length = 0;
    for (const text of urls)
        length += new URL(text).href.length;
    return length;
};
)";

void BM_URLParsingInAWidget(benchmark::State& state) {
    const VLBenchmarkNetworkRuntime runtime("velto-url-benchmark");
    VLJSEngine& engine = runtime.engine();
    // The URL classes are made outside the measured loop, as a widget's first URL makes them.
    engine.evaluateScript(std::string(kURLLoop) + "parseAll();", "urls.js");
    for (auto _ : state) {
        if (engine.evaluateScript("parseAll()", "parse.js").doubleValue() <= 0) {
            state.SkipWithError("the URLs did not parse");
            break;
        }
    }
}
BENCHMARK(BM_URLParsingInAWidget)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Repetitions(VLBenchmarkReporter::kRepetitions)
    ->ReportAggregatesOnly(true);

// The median CPU time of the same loop under node, in milliseconds; nothing without node.
std::optional<double> nodeMilliseconds() {
    const std::string script = std::string(kURLLoop) + R"(
const times = [];
parseAll();
for (let run = 0; run < 9; ++run) {
    const start = process.cpuUsage();
    parseAll();
    const used = process.cpuUsage(start);
    times.push((used.user + used.system) / 1000);
}
times.sort((a, b) => a - b);
console.log(times[4]);
)";
    const std::string path = "/tmp/velto-url-benchmark-" + std::to_string(getpid()) + ".js";
    FILE* file = std::fopen(path.c_str(), "w");
    if (!file)
        return std::nullopt;
    std::fputs(script.c_str(), file);
    std::fclose(file);
    FILE* node = popen(("node " + path + " 2>/dev/null").c_str(), "r");
    double milliseconds = 0;
    const bool read = node && std::fscanf(node, "%lf", &milliseconds) == 1;
    const bool ended = node && pclose(node) == 0;
    std::remove(path.c_str());
    return read && ended ? std::optional<double>(milliseconds) : std::nullopt;
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    VLBenchmarkReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const std::optional<double> widget = reporter.median("BM_URLParsingInAWidget");
    const std::optional<double> node = nodeMilliseconds();
    if (widget && node)
        std::printf("new URL() of 10,000 URLs, CPU time: widget %.1f ms, node %.1f ms: %.1f× "
                    "(a figure to watch: node's URL is native)\n",
                    *widget / 1e6, *node, *widget / 1e6 / *node);
    else if (widget)
        std::printf("new URL() of 10,000 URLs, CPU time: widget %.1f ms (no node to compare with)\n",
                    *widget / 1e6);
    benchmark::Shutdown();
    return 0;
}
