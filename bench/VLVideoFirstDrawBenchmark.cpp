// The first draw of a large paused video. Run pinned: taskset -c 2,3 VLVideoFirstDrawBenchmark.
// A widget loads a 3840 × 2160 H.264 clip and, at its loadeddata, draws it once into a 16 × 16 canvas and
// reads a pixel back: the draw waits for the picture that the video's thread converts, so the script's
// real time is measured (performance.now() around the draw), a new video each turn. The floor is
// converting that frame once from YUV into a new BGRA surface as the video's thread does, real time in the
// same run. Goal: the first draw takes at most 100 ms more than the floor, and is never blank.
// The clip is made into the build folder by Tests/Fixtures/media/make-media.sh.

#include "Platform/Foundation/VLFileIO.h"
#include "Platform/Foundation/VLMainQueue.h"
#include "Platform/Graphics/VLSurface.h"
#include "Platform/Media/VLMediaFileByteSource.h"
#include "Platform/Media/VLMediaInput.h"
#include "Platform/Media/VLMediaVideoDecoder.h"
#include "Tests/Support/VLTestWidget.h"
#include "bench/Support/VLBenchmarkInterleaving.h"
#include "bench/Support/VLBenchmarkReporter.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace {

constexpr double kGoalBeyondConversionMs = 100;

// Each call makes a video and draws it at its loadeddata; it logs the draw's milliseconds and the
// pixel's alpha.
constexpr const char* kFirstDrawScript = R"(
    const canvas = new Velto.Canvas();
    canvas.width = 16;
    canvas.height = 16;
    const ctx = canvas.getContext('2d');
    globalThis.drawNewVideo = () => {
        const v = new Velto.Video({ src: 'clip.mp4' });
        v.onloadeddata = () => {
            v.onloadeddata = null;
            ctx.clearRect(0, 0, 16, 16);
            const start = performance.now();
            ctx.drawImage(v, 0, 0, 16, 16);
            const alpha = ctx.getImageData(8, 8, 1, 1).data[3];
            console.log('drawn', performance.now() - start, alpha);
        };
        return '';
    };
)";

VLTestWidget* widget = nullptr;
int blankDraws = 0;

void BM_FirstDrawOfAPausedVideo(benchmark::State& state) {
    for (auto _ : state) {
        const size_t before = widget->console().size();
        widget->evaluate("drawNewVideo()");
        VLMainQueue::runUntil([&] { return widget->console().size() > before; }, std::chrono::seconds(60));
        double milliseconds = 0;
        int alpha = 0;
        if (widget->console().size() <= before ||
            std::sscanf(widget->console().back().c_str(), "log: drawn %lf %d", &milliseconds, &alpha) != 2) {
            state.SkipWithError("the video never drew");
            return;
        }
        blankDraws += alpha == 0;
        state.SetIterationTime(milliseconds / 1000);
    }
}

// The clip's first frame, decoded once.
struct FirstFrame {
    std::unique_ptr<VLMediaInput> input;
    std::unique_ptr<VLMediaVideoDecoder> decoder;

    FirstFrame() {
        input = VLMediaInput::open(
            VLMediaFileByteSource::create(VELTO_MEDIA_BENCH_4K_CLIP), VLMediaInput::kPlayableFormats,
            [] { return true; }, nullptr);
        decoder = input ? VLMediaVideoDecoder::create(*input, nullptr) : nullptr;
        if (decoder && decoder->decode(nullptr) != VLMediaVideoDecoder::Result::Decoded)
            decoder = nullptr;
    }
};

FirstFrame* firstFrame = nullptr;

void BM_ConvertTheFrame(benchmark::State& state) {
    for (auto _ : state) {
        const std::shared_ptr<VLSurface> surface = VLSurface::create(uint32_t(firstFrame->decoder->width()),
                                                                     uint32_t(firstFrame->decoder->height()));
        const auto start = std::chrono::steady_clock::now();
        if (!surface || !firstFrame->decoder->convert(firstFrame->decoder->frame(), *surface, true)) {
            state.SkipWithError("the frame didn't convert");
            return;
        }
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}

void registerManual(const char* name, void (*function)(benchmark::State&)) {
    benchmark::RegisterBenchmark(name, function)
        ->UseManualTime()
        ->Iterations(1)
        ->Repetitions(VLBenchmarkReporter::kRepetitions)
        ->ReportAggregatesOnly(true)
        ->Unit(benchmark::kMillisecond);
}

} // namespace

int main(int argc, char** argv) {
    VLBenchmarkInitializeInterleaved(argc, argv);
    FirstFrame frame;
    if (!frame.decoder) {
        std::printf("the clip %s didn't open\n", VELTO_MEDIA_BENCH_4K_CLIP);
        return 1;
    }
    firstFrame = &frame;
    const std::optional<VLData> clip = VLContentsOfFile(VELTO_MEDIA_BENCH_4K_CLIP);
    VLTestWidget draw(std::map<std::string, std::string>{
        {"index.js", kFirstDrawScript}, {"clip.mp4", clip ? std::string(clip->begin(), clip->end()) : ""}});
    widget = &draw;
    registerManual("BM_FirstDrawOfAPausedVideo", BM_FirstDrawOfAPausedVideo);
    registerManual("BM_ConvertTheFrame", BM_ConvertTheFrame);
    VLBenchmarkReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const std::optional<double> drawn = reporter.median("BM_FirstDrawOfAPausedVideo", true);
    const std::optional<double> floor = reporter.median("BM_ConvertTheFrame", true);
    if (drawn && floor)
        std::printf("first drawImage of a paused 3840 x 2160 video: %.1f ms, floor %.1f ms (converting its "
                    "frame), %d blank (goal <= %.1f)\n",
                    *drawn / 1e6, *floor / 1e6, blankDraws, *floor / 1e6 + kGoalBeyondConversionMs);
    benchmark::Shutdown();
    return 0;
}
