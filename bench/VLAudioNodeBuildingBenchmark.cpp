// Building and dropping audio nodes through the Web Audio classes: a widget builds 1,000 and then 10,000
// nodes on a long-lived OfflineAudioContext, buffer sources each connected through a gain to the
// destination, and drops them; the garbage collection and the finalizers that release the nodes to the
// graph are measured with the building (the sources are not started: a started source stays until it
// ends, as a browser keeps it). Prints the medians of the process CPU time of both sizes and their ratio,
// the 10,000 nodes against the 1,000. Goal: ≤ 12× (ten times the nodes at a cost that grows with their
// number). Run pinned: taskset -c 2 VLAudioNodeBuildingBenchmark.

#include "Platform/Foundation/VLMainQueue.h"
#include "Tests/Support/VLTestWidget.h"
#include "bench/Support/VLBenchmarkInterleaving.h"
#include "bench/Support/VLBenchmarkRegistration.h"
#include "bench/Support/VLBenchmarkReporter.h"

#include <benchmark/benchmark.h>

#include <map>
#include <string>

namespace {

// `build(count)` makes `count` nodes and drops them; once the last one's finalizer has run, "dropped" is
// posted. The context lives as long as the widget, so each node is released on its own.
constexpr const char* kScript = R"(
globalThis.context = new OfflineAudioContext(1, 128, 48000);
const buffer = new AudioBuffer({length: 128, sampleRate: 48000});
let pending = 0;
const dropped = new FinalizationRegistry(() => {
    if (--pending === 0)
        postMessage('dropped', 0);
});
globalThis.build = count => {
    pending += count;
    for (let i = 0; i < count; i += 2) {
        const source = new AudioBufferSourceNode(context, {buffer}), gain = new GainNode(context);
        source.connect(gain).connect(context.destination);
        dropped.register(source, 0);
        dropped.register(gain, 0);
    }
    return '';
};
)";

class BuildRun {
public:
    BuildRun() : _widget(std::map<std::string, std::string>{{"index.js", kScript}}, {}, {"dropped"}) {
        // A turn of each size before the measure, so that no measured turn grows the heap or compiles.
        build(1000, nullptr);
        build(10000, nullptr);
    }

    void build(int count, benchmark::State* state) {
        const size_t before = _widget.messages().size();
        const bool threw = _widget.evaluate("build(" + std::to_string(count) + ")") != "";
        _widget.collectGarbage();
        const bool finalized = VLMainQueue::runUntil([&] { return _widget.messages().size() > before; });
        _widget.settle();
        if (state && (threw || !finalized))
            state->SkipWithError(threw ? "the script threw" : "the nodes were not finalized");
    }

private:
    VLTestWidget _widget;
};

BuildRun* buildRun = nullptr;

void BM_Build1000(benchmark::State& state) {
    for (auto _ : state)
        buildRun->build(1000, &state);
}

void BM_Build10000(benchmark::State& state) {
    for (auto _ : state)
        buildRun->build(10000, &state);
}

} // namespace

int main(int argc, char** argv) {
    VLBenchmarkInitializeInterleaved(argc, argv);
    BuildRun run;
    buildRun = &run;
    VLBenchmarkRegisterProcessCPU("BM_Build1000", BM_Build1000, 1, benchmark::kMillisecond);
    VLBenchmarkRegisterProcessCPU("BM_Build10000", BM_Build10000, 1, benchmark::kMillisecond);
    VLBenchmarkReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatio("10000 audio nodes built and dropped through the classes, against 1000",
                        "BM_Build10000", "BM_Build1000", 12);
    benchmark::Shutdown();
    return 0;
}
