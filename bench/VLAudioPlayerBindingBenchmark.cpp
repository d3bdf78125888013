// A script's sound player read on every frame: `audio.currentTime` of an Audio element holding tone.wav,
// read 100,000 times by the script, against `performance.now()` read 100,000 times in the same runtime,
// in turns. Prints the medians of the process CPU time and their ratio. Goal: ≤ 1.5× (the read never
// touches the media engine). Then the resources of 1,000 `new Audio("tone.wav")` made and dropped and a
// garbage collection, beside their start: native players alive (goal fewer than 10), decode threads
// (goal none) and descriptors (goal back to the start). Run pinned: taskset -c 2,3
// VLAudioPlayerBindingBenchmark.

#include "Modules/Audio/Player/VLAudioPlayer.h"
#include "Tests/Support/VLTestThreads.h"
#include "Tests/Support/VLTestWidget.h"
#include "bench/Support/VLBenchmarkInterleaving.h"
#include "bench/Support/VLBenchmarkRegistration.h"
#include "bench/Support/VLBenchmarkReporter.h"

#include <benchmark/benchmark.h>

#include <dirent.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace {

constexpr int kReads = 100000;
constexpr int kDropped = 1000;

std::string toneBytes() {
    std::ifstream file(std::string(VELTO_MEDIA_FIXTURES) + "/tone.wav", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

size_t descriptors() {
    size_t count = 0;
    if (DIR* folder = opendir("/proc/self/fd")) {
        while (const dirent* entry = readdir(folder))
            count += entry->d_name[0] != '.';
        closedir(folder);
    }
    return count;
}

// One widget with the audio permission whose element `sound` holds tone.wav.
class PlayerRun {
public:
    PlayerRun()
        : _widget({{"index.js", "globalThis.sound = new Audio('tone.wav');"}, {"tone.wav", toneBytes()}},
                  [](VLLocalPathLaunchPayload& payload) { payload.setAllowsAudio(true); }) {}

    // Reads the expression kReads times in one script turn.
    void reads(benchmark::State& state, const std::string& expression) {
        const std::string script = "(() => { let sum = 0; for (let i = 0; i < " + std::to_string(kReads) +
                                   "; ++i) sum += " + expression + "; return typeof sum; })()";
        for (auto _ : state)
            if (_widget.evaluate(script) != "number")
                state.SkipWithError("the script threw");
    }

    void printResources() {
        const size_t playersStart = VLAudioPlayer::liveCount();
        const size_t decodeStart = VLTestThreadsNamed("app.velto.media");
        const size_t descriptorsStart = descriptors();
        _widget.evaluate("(() => { for (let i = 0; i < " + std::to_string(kDropped) +
                         "; ++i) new Audio('tone.wav'); return ''; })()");
        const size_t playersMade = VLAudioPlayer::liveCount();
        const size_t decodeLoaded = VLTestThreadsNamed("app.velto.media");
        _widget.collectGarbage();
        // The registry's clean-ups run in a later turn of the script's thread.
        _widget.evaluate("''");
        _widget.settle();
        std::printf(
            "%d elements made and dropped, then collected: native players %zu -> %zu after the loop -> %zu "
            "(goal < 10), decode threads %zu -> %zu after the loop -> %zu (goal %zu), descriptors %zu -> %zu "
            "(goal "
            "equal)\n",
            kDropped, playersStart, playersMade, VLAudioPlayer::liveCount(), decodeStart, decodeLoaded,
            VLTestThreadsNamed("app.velto.media"), decodeStart, descriptorsStart, descriptors());
    }

private:
    VLTestWidget _widget;
};

PlayerRun* playerRun = nullptr;

void BM_CurrentTime(benchmark::State& state) {
    playerRun->reads(state, "sound.currentTime");
}

void BM_PerformanceNow(benchmark::State& state) {
    playerRun->reads(state, "performance.now()");
}

} // namespace

int main(int argc, char** argv) {
    VLBenchmarkInitializeInterleaved(argc, argv);
    PlayerRun run;
    playerRun = &run;
    VLBenchmarkRegisterProcessCPU("BM_CurrentTime", BM_CurrentTime, 1, benchmark::kMillisecond);
    VLBenchmarkRegisterProcessCPU("BM_PerformanceNow", BM_PerformanceNow, 1, benchmark::kMillisecond);
    VLBenchmarkReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatio("audio.currentTime read by a script", "BM_CurrentTime", "BM_PerformanceNow", 1.5,
                        kReads);
    run.printResources();
    benchmark::Shutdown();
    return 0;
}
