// Video frames for canvases, process CPU (all threads), medians, turns interleaved. Run pinned:
// taskset -c 2,3 VLVideoFramesBenchmark.
// (a) `texture` of a Video binding for each new 640 × 360 frame (a new serial every time, handed out by a
//     fake player), against a plain BGRA-to-RGBA swizzle of the same frame and glTexSubImage2D into a
//     texture of that size in the same context. Goal: ≤ 1.3×.
// (b) 1,000 drawImage calls of a paused 640 × 360 video into a 2D canvas, against 1,000 of a 640 × 360
//     canvas. Goal: ≤ 1.1× (nothing is copied after the first).
// The clip is made into the build folder by Tests/Fixtures/media/make-media.sh.

#include "Core/Engine/Binding/VLJSBindingFunctions.h"
#include "Modules/Canvas/GL/VLEGLContext.h"
#include "Modules/Canvas/GL/VLGLTexture.h"
#include "Modules/Video/VLVideo.h"
#include "Modules/Video/VLVideoJSBinding.h"
#include "Platform/Foundation/VLFileIO.h"
#include "Platform/Foundation/VLMainQueue.h"
#include "Platform/Graphics/VLSurface.h"
#include "Tests/Modules/Video/VLFakeVideoEngine.h"
#include "Tests/Support/VLTestWidget.h"
#include "bench/Support/VLBenchmarkInterleaving.h"
#include "bench/Support/VLBenchmarkRegistration.h"
#include "bench/Support/VLBenchmarkReporter.h"

#include <benchmark/benchmark.h>

#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 640, kHeight = 360, kFrames = 30, kDraws = 1000;

std::shared_ptr<VLSurface> greyFrame(uint8_t level) {
    std::shared_ptr<VLSurface> surface = VLSurface::create(kWidth, kHeight);
    for (uint32_t y = 0; y < kHeight; ++y)
        std::fill_n(surface->baseAddress() + y * surface->bytesPerRow(), kWidth * 4, level);
    return surface;
}

// A widget's video on a fake engine that hands out the frames; `texture` is read on the JavaScript
// thread with a context current there.
class FakeVideoRun {
public:
    FakeVideoRun() {
        VLVideo::setEngineFactory([this] {
            _engine = std::make_shared<VLFakeVideoEngine>();
            _engine->itemsStartReady = false;
            _engine->itemDuration = std::numeric_limits<double>::quiet_NaN();
            return _engine;
        });
        _widget = std::make_unique<VLTestWidget>(std::map<std::string, std::string>{
            {"index.js", "globalThis.v = new Velto.Video({ src: 'clip.mp4' });"}, {"clip.mp4", "-"}});
        _widget->settle();
        VLVideo::setEngineFactory(nullptr);
        _engine->makeCurrentItemReady(10);
        _widget->settle();
        _widget->inspect("v", [this](JSContextRef ctx, JSValueRef value) {
            if (auto* binding = VLJSBindingGetObjectOfClass<VLVideoJSBinding>(ctx, value))
                _binding = binding->sharedFromThis();
        });
        for (int frame = 0; frame < kFrames; ++frame)
            _frames.push_back(greyFrame(uint8_t(frame * 8)));
        _widget->perform([this] {
            _context = VLEGLContext::create(2);
            VLEGLContext::setCurrentContext(_context);
        });
    }
    ~FakeVideoRun() {
        _widget->perform([] { VLEGLContext::setCurrentContext(nullptr); });
    }

    // A read switches frames on again when the video was idle (the other benchmarks' turns take longer than
    // the idle time); the main queue has run the switch once perform() returns.
    void wake() {
        _widget->perform([this] { _binding->texture(); });
    }
    // Each frame handed out and read through `texture`; how many came.
    int readFrames() {
        int read = 0;
        for (const std::shared_ptr<VLSurface>& frame : _frames) {
            if (_engine->current()->outputs.empty())
                return read;
            _engine->current()->outputs.back()->next = frame;
            _widget->perform([&] { read += _binding && _binding->texture() ? 1 : 0; });
        }
        _widget->perform([] { glFinish(); });
        return read;
    }
    // The floor: the same frames swizzled into a buffer and uploaded into one texture.
    int uploadFrames() {
        int read = 0;
        for (const std::shared_ptr<VLSurface>& frame : _frames)
            _widget->perform([&] {
                if (!_floorTexture) {
                    glGenTextures(1, &_floorTexture);
                    glBindTexture(GL_TEXTURE_2D, _floorTexture);
                    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kWidth, kHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                                 nullptr);
                    _swizzled.resize(size_t(kWidth) * kHeight * 4);
                }
                for (int y = 0; y < kHeight; ++y) {
                    const uint8_t* row = frame->baseAddress() + size_t(y) * frame->bytesPerRow();
                    uint8_t* out = _swizzled.data() + size_t(y) * kWidth * 4;
                    for (int x = 0; x < kWidth; ++x) {
                        out[x * 4] = row[x * 4 + 2];
                        out[x * 4 + 1] = row[x * 4 + 1];
                        out[x * 4 + 2] = row[x * 4];
                        out[x * 4 + 3] = row[x * 4 + 3];
                    }
                }
                glBindTexture(GL_TEXTURE_2D, _floorTexture);
                glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE,
                                _swizzled.data());
                ++read;
            });
        _widget->perform([] { glFinish(); });
        return read;
    }

private:
    std::shared_ptr<VLFakeVideoEngine> _engine;
    std::unique_ptr<VLTestWidget> _widget;
    std::shared_ptr<VLVideoJSBinding> _binding;
    std::shared_ptr<VLEGLContext> _context;
    std::vector<std::shared_ptr<VLSurface>> _frames;
    GLuint _floorTexture = 0;
    std::vector<uint8_t> _swizzled;
};

FakeVideoRun* fakeRun = nullptr;

void BM_TexturePerFrame(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        fakeRun->wake();
        state.ResumeTiming();
        if (fakeRun->readFrames() != kFrames)
            state.SkipWithError("a frame was missing");
    }
}

void BM_SwizzleAndUpload(benchmark::State& state) {
    for (auto _ : state)
        if (fakeRun->uploadFrames() != kFrames)
            state.SkipWithError("a frame was missing");
}

// A widget drawing a paused video, or a canvas of its size, a thousand times into a 2D canvas.
constexpr const char* kDrawScript = R"(
    const canvas = new Velto.Canvas();
    canvas.width = 640;
    canvas.height = 360;
    const ctx = canvas.getContext('2d');
    const other = new Velto.Canvas();
    other.width = 640;
    other.height = 360;
    other.getContext('2d').fillRect(0, 0, 640, 360);
    globalThis.v = new Velto.Video({ src: 'clip.mp4' });
    v.oncanplay = () => { v.oncanplay = null; console.log('canplay'); };
    globalThis.draw = (source) => {
        for (let i = 0; i < 1000; ++i)
            ctx.drawImage(source, 0, 0);
        ctx.getImageData(0, 0, 1, 1);
        return '';
    };
    globalThis.other = other;
)";

VLTestWidget* drawWidget = nullptr;

void BM_DrawPausedVideo(benchmark::State& state) {
    for (auto _ : state) {
        // The first draw after an idle spell switches frames on again and copies the frame once.
        state.PauseTiming();
        drawWidget->evaluate("draw(v)");
        state.ResumeTiming();
        drawWidget->evaluate("draw(v)");
    }
}

void BM_DrawCanvas(benchmark::State& state) {
    for (auto _ : state)
        drawWidget->evaluate("draw(other)");
}

} // namespace

int main(int argc, char** argv) {
    VLBenchmarkInitializeInterleaved(argc, argv);
    FakeVideoRun run;
    fakeRun = &run;
    const std::optional<VLData> clip = VLContentsOfFile(VELTO_MEDIA_BENCH_CLIP);
    VLTestWidget draw(std::map<std::string, std::string>{
        {"index.js", kDrawScript},
        {"clip.mp4", clip ? std::string(clip->begin(), clip->end()) : std::string()}});
    VLMainQueue::runUntil([&] { return !draw.console().empty(); }, std::chrono::seconds(30));
    // The first draw makes the frame's texture; later ones copy nothing.
    draw.evaluate("draw(v)");
    drawWidget = &draw;
    VLBenchmarkRegisterProcessCPU("BM_TexturePerFrame", BM_TexturePerFrame, 1, benchmark::kMillisecond);
    VLBenchmarkRegisterProcessCPU("BM_SwizzleAndUpload", BM_SwizzleAndUpload, 1, benchmark::kMillisecond);
    VLBenchmarkRegisterProcessCPU("BM_DrawPausedVideo", BM_DrawPausedVideo, 1, benchmark::kMillisecond);
    VLBenchmarkRegisterProcessCPU("BM_DrawCanvas", BM_DrawCanvas, 1, benchmark::kMillisecond);
    VLBenchmarkReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatio("texture for each new 640 x 360 frame", "BM_TexturePerFrame", "BM_SwizzleAndUpload",
                        1.3, kFrames);
    reporter.printRatio("1000 drawImage of a paused 640 x 360 video", "BM_DrawPausedVideo", "BM_DrawCanvas",
                        1.1, kDraws);
    benchmark::Shutdown();
    return 0;
}
