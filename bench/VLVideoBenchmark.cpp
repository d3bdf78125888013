// The Video component and binding against the video player alone, process CPU (all threads), medians,
// turns interleaved. Run pinned: taskset -c 2,3 VLVideoBenchmark.
// (a) From `new Velto.Video({src})` in a script to its "canplay" handler, against the same clip loaded by
//     a VLAVVideoPlayer on the main thread to its ready report. Goal: ≤ 1.5×.
// (b) 3 s of the 640 × 360 clip playing in a shown window with a "timeupdate" handler, against the player
//     alone playing it with its view in a window of the same size. Goal: ≤ 1.1×.
// Then, once: a looping video in a script for 60 s (resident bytes and surface bytes after the first loop
// and at the end), and a dropped Video's decoder threads going once the script's garbage is collected.
// The clip is made into the build folder by Tests/Fixtures/media/make-media.sh.

#include "Modules/Video/VLAVVideoPlayer.h"
#include "Modules/Video/VLAVVideoPlayerView.h"
#include "Platform/Foundation/VLFileIO.h"
#include "Platform/Foundation/VLMainQueue.h"
#include "Platform/Graphics/VLSurface.h"
#include "Platform/WindowServer/VLWSWindow.h"
#include "Tests/Support/VLTestWidget.h"
#include "bench/Support/VLBenchmarkInterleaving.h"
#include "bench/Support/VLBenchmarkRegistration.h"
#include "bench/Support/VLBenchmarkReporter.h"
#include "bench/Support/VLBenchmarkResidentBytes.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <dirent.h>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace {

const char* const kClip = VELTO_MEDIA_BENCH_CLIP;
constexpr auto kPlayTime = std::chrono::seconds(3);
constexpr int kWindowWidth = 640, kWindowHeight = 360;

std::string clipBytes() {
    const std::optional<VLData> data = VLContentsOfFile(kClip);
    return data ? std::string(data->begin(), data->end()) : std::string();
}

// Threads of the process whose name starts with the prefix.
int threadsNamed(const std::string& prefix) {
    int count = 0;
    DIR* tasks = opendir("/proc/self/task");
    while (dirent* entry = tasks ? readdir(tasks) : nullptr) {
        std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
        std::string name;
        if (std::getline(comm, name) && name.rfind(prefix, 0) == 0)
            ++count;
    }
    if (tasks)
        closedir(tasks);
    return count;
}

// Runs the main queue for the time, whatever comes meanwhile.
void runMainQueueFor(std::chrono::milliseconds time) {
    VLMainQueue::runUntil([] { return false; }, time);
}

class ReadyRecorder final : public VLAVVideoPlayerDelegate {
public:
    void videoPlayerStatusDidChange(VLAVVideoPlayer&, VLAVVideoPlayerStatus status) override {
        ready = ready || status == VLAVVideoPlayerStatusReadyToPlay;
    }
    void videoPlayerDidPlayToTime(VLAVVideoPlayer&, double seconds) override { time = seconds; }
    bool ready = false;
    double time = 0;
};

// A widget whose package holds the clip; `load()` makes a video of it and prints "canplay".
class VideoWidget {
public:
    explicit VideoWidget(const std::string& script)
        : _widget(std::map<std::string, std::string>{{"index.js", script}, {"clip.mp4", clipBytes()}}) {}

    VLTestWidget& widget() { return _widget; }
    // Waits until the console has this many lines.
    bool waitForLines(size_t count) {
        return VLMainQueue::runUntil([&] { return _widget.console().size() >= count; },
                                     std::chrono::seconds(30));
    }

private:
    VLTestWidget _widget;
};

constexpr const char* kLoadScript = R"(
    globalThis.load = () => {
        globalThis.v = new Velto.Video({ src: 'clip.mp4' });
        v.oncanplay = () => { v.oncanplay = null; console.log('canplay'); };
        return '';
    };
    globalThis.drop = () => { v = null; return ''; };
)";

VideoWidget* loadWidget = nullptr;

void BM_ScriptToCanPlay(benchmark::State& state) {
    for (auto _ : state) {
        const size_t lines = loadWidget->widget().console().size();
        loadWidget->widget().evaluate("load()");
        if (!loadWidget->waitForLines(lines + 1))
            state.SkipWithError("no canplay");
        state.PauseTiming();
        loadWidget->widget().evaluate("drop()");
        loadWidget->widget().collectGarbage();
        state.ResumeTiming();
    }
}

void BM_PlayerToReady(benchmark::State& state) {
    for (auto _ : state) {
        VLAVVideoPlayerConfiguration configuration;
        configuration.src = kClip;
        auto recorder = std::make_shared<ReadyRecorder>();
        std::shared_ptr<VLAVVideoPlayer> player = VLAVVideoPlayer::create(&configuration, false);
        player->addDelegate(recorder);
        if (!VLMainQueue::runUntil([&] { return recorder->ready; }, std::chrono::seconds(30)))
            state.SkipWithError("never ready");
        state.PauseTiming();
        player.reset();
        runMainQueueFor(std::chrono::milliseconds(20));
        state.ResumeTiming();
    }
}

constexpr const char* kPlayScript = R"(
    globalThis.show = () => {
        globalThis.w = new Velto.Window({ style: { width: 640, height: 360 } });
        globalThis.v = new Velto.Video({ src: 'clip.mp4', style: { width: 640, height: 360 } });
        let updates = 0;
        v.ontimeupdate = (e) => { ++updates; };
        v.oncanplay = () => { v.oncanplay = null; console.log('canplay'); };
        w.appendChild(v);
        w.show();
        return '';
    };
    globalThis.hide = () => { v.pause(); w.destroy(); v = null; w = null; return ''; };
)";

VideoWidget* playWidget = nullptr;

void BM_ScriptPlaysInWindow(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        const size_t lines = playWidget->widget().console().size();
        playWidget->widget().evaluate("show()");
        if (!playWidget->waitForLines(lines + 1))
            state.SkipWithError("no canplay");
        state.ResumeTiming();
        playWidget->widget().evaluate("v.play(); ''");
        runMainQueueFor(kPlayTime);
        state.PauseTiming();
        playWidget->widget().evaluate("hide()");
        playWidget->widget().collectGarbage();
        state.ResumeTiming();
    }
}

void BM_PlayerPlaysInWindow(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto window = std::make_shared<VLWSWindow>(VLRect(100, 100, kWindowWidth, kWindowHeight),
                                                   VLWSWindowStyleMaskBorderless);
        window->orderFront();
        VLAVVideoPlayerConfiguration configuration;
        configuration.src = kClip;
        auto recorder = std::make_shared<ReadyRecorder>();
        std::shared_ptr<VLAVVideoPlayer> player = VLAVVideoPlayer::create(&configuration, false);
        player->addDelegate(recorder);
        window->contentView()->addSubview(player->videoView());
        player->videoView()->setFrame({0, 0, double(kWindowWidth), double(kWindowHeight)});
        if (!VLMainQueue::runUntil([&] { return recorder->ready; }, std::chrono::seconds(30)))
            state.SkipWithError("never ready");
        state.ResumeTiming();
        player->play();
        runMainQueueFor(kPlayTime);
        state.PauseTiming();
        player->pause();
        player.reset();
        window->close();
        runMainQueueFor(std::chrono::milliseconds(20));
        state.ResumeTiming();
    }
}

// A looping video for 60 s; its resident and surface bytes after the first loop and at the end. Then a
// dropped video: its decoder threads go once collected.
void reportResources() {
    VideoWidget looping(R"(
        globalThis.v = new Velto.Video({ src: 'clip.mp4', loop: true, autoplay: true });
        v.oncanplay = () => { v.oncanplay = null; console.log('canplay'); };
    )");
    if (!looping.waitForLines(1)) {
        std::printf("looping: no canplay\n");
        return;
    }
    runMainQueueFor(std::chrono::seconds(11));
    const size_t residentAfterLoop = VLBenchmarkResidentBytes();
    const uint64_t surfacesAfterLoop = VLSurface::processTotalBytes();
    runMainQueueFor(std::chrono::seconds(49));
    std::printf("looping 60 s: resident %.1f MB after the first loop, %.1f MB at the end; surfaces %.1f MB, "
                "%.1f MB\n",
                double(residentAfterLoop) / 1e6, double(VLBenchmarkResidentBytes()) / 1e6,
                double(surfacesAfterLoop) / 1e6, double(VLSurface::processTotalBytes()) / 1e6);
    const int playingThreads = threadsNamed("app.velto.video");
    looping.widget().evaluate("v.pause(); v = null; ''");
    looping.widget().collectGarbage();
    runMainQueueFor(std::chrono::milliseconds(200));
    std::printf("dropped video: %d video threads before collection, %d after\n", playingThreads,
                threadsNamed("app.velto.video"));
}

} // namespace

int main(int argc, char** argv) {
    VLBenchmarkInitializeInterleaved(argc, argv);
    VideoWidget load(kLoadScript);
    loadWidget = &load;
    VideoWidget play(kPlayScript);
    playWidget = &play;
    VLBenchmarkRegisterProcessCPU("BM_ScriptToCanPlay", BM_ScriptToCanPlay, 1, benchmark::kMillisecond);
    VLBenchmarkRegisterProcessCPU("BM_PlayerToReady", BM_PlayerToReady, 1, benchmark::kMillisecond);
    VLBenchmarkRegisterProcessCPU("BM_ScriptPlaysInWindow", BM_ScriptPlaysInWindow, 1,
                                  benchmark::kMillisecond);
    VLBenchmarkRegisterProcessCPU("BM_PlayerPlaysInWindow", BM_PlayerPlaysInWindow, 1,
                                  benchmark::kMillisecond);
    VLBenchmarkReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatio("new Velto.Video({src}) to its canplay", "BM_ScriptToCanPlay", "BM_PlayerToReady",
                        1.5);
    reporter.printRatio("3 s playing in a shown window with a timeupdate handler", "BM_ScriptPlaysInWindow",
                        "BM_PlayerPlaysInWindow", 1.1);
    reportResources();
    benchmark::Shutdown();
    return 0;
}
