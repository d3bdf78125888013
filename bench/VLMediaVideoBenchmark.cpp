// The media engine's video path against FFmpeg in a plain loop.
// (a) 10 s of 640 × 360 H.264 at 30 frames a second decoded and converted into BGRA surfaces through an
//     item whose output is read at every frame, on a clock that moves on as soon as a frame is read,
//     against libavcodec + libswscale with the same threads and flags converting into one reused buffer;
//     process CPU (all threads), medians. Goal: ≤ 1.3×.
// (b) From loading an item to its first pixel buffer, against opening the file, decoding and converting
//     its first frame alone. Goal: ≤ 1.5×.
// The clip is made into the build folder by Tests/Fixtures/media/make-media.sh.

#include "Platform/Foundation/VLClock.h"
#include "Platform/Foundation/VLDelayScheduler.h"
#include "Platform/Foundation/VLManualDelayScheduler.h"
#include "Platform/Graphics/VLSurface.h"
#include "Platform/Media/VLMediaFileByteSource.h"
#include "Platform/Media/VLMediaItem.h"
#include "Platform/Media/VLMediaVideoDecoder.h"
#include "Platform/Media/VLMediaVideoOutput.h"
#include "bench/Support/VLBenchmarkInterleaving.h"
#include "bench/Support/VLBenchmarkRegistration.h"
#include "bench/Support/VLBenchmarkReporter.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <benchmark/benchmark.h>
#include <glib.h>
#include <malloc.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace {

constexpr int kFrames = 300;
// glibc's largest mmap threshold.
constexpr int kKeptMappedBytes = 32 << 20;
constexpr double kFrameSeconds = 1.0 / 30;
const char* const kClip = VELTO_MEDIA_BENCH_CLIP;

void drainMainQueue() {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
}

// Sleeps until the output tells a new picture can be had, as a reader does.
void waitForPicture(VLMediaVideoOutput& output) {
    std::mutex lock;
    std::condition_variable told;
    bool ready = false;
    output.requestPictureNotification([&](double /*itemTime*/) {
        // Under the lock: the waiter's locals go as soon as it sees the flag.
        std::lock_guard locked(lock);
        ready = true;
        told.notify_one();
    });
    std::unique_lock locked(lock);
    told.wait(locked, [&] { return ready; });
}

std::shared_ptr<VLMediaItem> loadedItem(const std::shared_ptr<VLMediaVideoOutput>& output) {
    auto item = VLMediaItem::create(VLMediaFileByteSource::create(kClip));
    // Outputs are added on the main queue, where the item tells it is ready; adding one at once is the same.
    item->addOutput(output);
    return item;
}

// Every frame through an item's output, the item's clock moved on a frame after each; how many came.
int playThroughItem(VLManualDelayScheduler& scheduler) {
    const auto output = VLMediaVideoOutput::create();
    const auto item = loadedItem(output);
    item->setRate(1);
    int frames = 0;
    for (int frame = 0; frame < kFrames; ++frame) {
        const double time = (frame + 0.5) * kFrameSeconds;
        waitForPicture(*output);
        frames += bool(output->copyPixelBuffer(time));
        scheduler.advance(kFrameSeconds);
    }
    item->unload();
    drainMainQueue();
    return frames;
}

// The floor: FFmpeg's own calls with the engine's threads and flags.
struct PlainDecoder {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    SwsContext* scaler = nullptr;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    int stream = -1;
    std::vector<uint8_t> pixels;
    int stride = 0;

    PlainDecoder() {
        avformat_open_input(&format, kClip, nullptr, nullptr);
        avformat_find_stream_info(format, nullptr);
        const AVCodec* decoder = nullptr;
        stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
        codec = avcodec_alloc_context3(decoder);
        avcodec_parameters_to_context(codec, format->streams[stream]->codecpar);
        codec->thread_count = VLMediaVideoDecoder::kThreads;
        codec->thread_type = FF_THREAD_FRAME;
        avcodec_open2(codec, decoder, nullptr);
        stride = int(VLSurface::alignedBytesPerRow(uint32_t(codec->width)));
        pixels.resize(size_t(stride) * size_t(codec->height));
    }
    ~PlainDecoder() {
        sws_freeContext(scaler);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
    }
    void convert() {
        if (!scaler) {
            scaler = sws_getContext(frame->width, frame->height, AVPixelFormat(frame->format), codec->width,
                                    codec->height, AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
            const int* coefficients = sws_getCoefficients(SWS_CS_ITU601);
            sws_setColorspaceDetails(scaler, coefficients, 0, coefficients, 1, 0, 1 << 16, 1 << 16);
        }
        uint8_t* destination[4] = {pixels.data(), nullptr, nullptr, nullptr};
        const int strides[4] = {stride, 0, 0, 0};
        sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, destination, strides);
        benchmark::DoNotOptimize(pixels.data());
    }
    // Decodes and converts up to `limit` frames; how many.
    int run(int limit) {
        int frames = 0;
        while (frames < limit && av_read_frame(format, packet) >= 0) {
            if (packet->stream_index == stream && avcodec_send_packet(codec, packet) >= 0)
                while (frames < limit && avcodec_receive_frame(codec, frame) >= 0) {
                    convert();
                    ++frames;
                }
            av_packet_unref(packet);
        }
        if (frames < limit) {
            avcodec_send_packet(codec, nullptr);
            while (frames < limit && avcodec_receive_frame(codec, frame) >= 0) {
                convert();
                ++frames;
            }
        }
        return frames;
    }
};

template <class Body>
void measure(benchmark::State& state, Body body) {
    for (auto _ : state)
        if (body() <= 0)
            state.SkipWithError("no frame came");
}

std::shared_ptr<VLManualDelayScheduler> manualTime() {
    static const auto scheduler = [] {
        auto made = std::make_shared<VLManualDelayScheduler>();
        VLClock::setShared(made->clock());
        VLDelayScheduler::setShared(made);
        return made;
    }();
    return scheduler;
}

void BM_ItemFrames(benchmark::State& state) {
    measure(state, [] { return playThroughItem(*manualTime()); });
}
void BM_PlainLoopFrames(benchmark::State& state) {
    measure(state, [] { return PlainDecoder().run(kFrames); });
}
// Only loading counts: what follows the first picture (decoding ahead, unloading) is left out of both. Each
// turn loads once untimed first, so that both sides are measured after a load of their own kind (as when a
// video loops or a queue moves on) rather than after whatever the turn before left in the allocator, and
// times kFirstFrameLoads loads, so that one slow load doesn't make the turn's figure.
constexpr int kFirstFrameLoads = 5;

// An item loaded to its first picture, or nothing when none came.
std::shared_ptr<VLMediaItem> itemAtFirstPicture() {
    const auto output = VLMediaVideoOutput::create();
    auto item = loadedItem(output);
    waitForPicture(*output);
    if (!output->copyPixelBuffer(0)) {
        item->unload();
        return nullptr;
    }
    return item;
}
void unload(const std::shared_ptr<VLMediaItem>& item) {
    if (item)
        item->unload();
    drainMainQueue();
}

void BM_ItemFirstFrame(benchmark::State& state) {
    unload(itemAtFirstPicture());
    for (auto _ : state) {
        const auto item = itemAtFirstPicture();
        if (!item)
            state.SkipWithError("no frame came");
        state.PauseTiming();
        unload(item);
        state.ResumeTiming();
    }
}
void BM_PlainLoopFirstFrame(benchmark::State& state) {
    PlainDecoder().run(1);
    for (auto _ : state) {
        auto decoder = std::make_unique<PlainDecoder>();
        if (decoder->run(1) != 1)
            state.SkipWithError("no frame came");
        state.PauseTiming();
        decoder.reset();
        state.ResumeTiming();
    }
}

} // namespace

int main(int argc, char** argv) {
    // Freed memory stays mapped, for both sides alike. With glibc's sliding thresholds, whether a load's
    // memory comes back from the kernel afresh (a fault a page, dear on a virtual machine) turns on the
    // heap's layout, down to the length of the program's path, and moves either side's figure 3-4x.
    mallopt(M_MMAP_THRESHOLD, kKeptMappedBytes);
    mallopt(M_TRIM_THRESHOLD, kKeptMappedBytes);
    av_log_set_level(AV_LOG_QUIET);
    VLBenchmarkInitializeInterleaved(argc, argv);
    VLBenchmarkRegisterProcessCPU("BM_ItemFrames", BM_ItemFrames, 1, benchmark::kMillisecond);
    VLBenchmarkRegisterProcessCPU("BM_PlainLoopFrames", BM_PlainLoopFrames, 1, benchmark::kMillisecond);
    VLBenchmarkRegisterProcessCPU("BM_ItemFirstFrame", BM_ItemFirstFrame, kFirstFrameLoads,
                                  benchmark::kMillisecond);
    VLBenchmarkRegisterProcessCPU("BM_PlainLoopFirstFrame", BM_PlainLoopFirstFrame, kFirstFrameLoads,
                                  benchmark::kMillisecond);
    VLBenchmarkReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatio("10 s of 640 x 360 H.264 into BGRA surfaces", "BM_ItemFrames", "BM_PlainLoopFrames",
                        1.3);
    reporter.printRatio("loading to the first pixel buffer", "BM_ItemFirstFrame", "BM_PlainLoopFirstFrame",
                        1.5);
    benchmark::Shutdown();
    return 0;
}
