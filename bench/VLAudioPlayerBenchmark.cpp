// The sound player's start: a new player's loadURL and play of a local MP3 until its first output block
// is rendered, against FFmpeg alone opening the same file, reading its stream information, and decoding
// and resampling its first frame into 48 kHz float stereo. Process CPU (all threads), medians of turns
// taken in random order. Goal: ≤ 1.5×.

#include "Modules/Audio/Player/VLAudioPlayer.h"
#include "Platform/Media/VLMediaFileByteSource.h"
#include "Platform/Media/VLMediaItem.h"
#include "Platform/Media/VLMediaOutputFactory.h"
#include "Tests/Support/VLAudioMemoryOutput.h"
#include "bench/Support/VLBenchmarkInterleaving.h"
#include "bench/Support/VLBenchmarkReporter.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include <benchmark/benchmark.h>
#include <glib.h>

#include <chrono>
#include <ctime>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

const std::string kMP3 = std::string(VELTO_MEDIA_FIXTURES) + "/tone.mp3";
// Starts timed together, so that one reading of the process's CPU covers enough work.
constexpr int kStartsPerIteration = 20;
constexpr int kOutputRate = 48000;
constexpr uint32_t kBlockFrames = 128;

double processCPUSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// The memory output the engine made last; taken by the benchmark to render the first block.
struct PlayerBenchOutputs {
    std::mutex lock; // guards latest
    std::shared_ptr<VLAudioMemoryOutput> latest;

    static PlayerBenchOutputs& shared() {
        static auto* outputs = new PlayerBenchOutputs();
        return *outputs;
    }
    std::shared_ptr<VLAudioMemoryOutput> take(bool started) {
        std::lock_guard guard(lock);
        if (!latest || (started && !latest->isStarted()))
            return nullptr;
        return std::exchange(latest, nullptr);
    }
};

void installMemoryOutputs() {
    static std::once_flag installed;
    std::call_once(installed, [] {
        VLMediaOutputFactory::setFactoryForTesting([] {
            auto output = std::make_shared<VLAudioMemoryOutput>();
            std::lock_guard guard(PlayerBenchOutputs::shared().lock);
            PlayerBenchOutputs::shared().latest = output;
            return output;
        });
    });
}

void drainPlayerMainQueue() {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
}

// The first block of the output that the decode thread started; false when none came. The main queue
// tells the player's events meanwhile, which are part of the cost.
bool renderFirstBlock() {
    std::shared_ptr<VLAudioMemoryOutput> output;
    while (!(output = PlayerBenchOutputs::shared().take(true))) {
        drainPlayerMainQueue();
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return output->pull(kBlockFrames).size() == 2;
}

// One start through the player; the CPU it took, or a negative number when no block came.
double startPlayer() {
    const double before = processCPUSeconds();
    std::shared_ptr<VLAudioPlayer> player = VLAudioPlayer::create();
    player->loadURL(VLURL("file://" + kMP3));
    player->play();
    const bool rendered = renderFirstBlock();
    const double spent = processCPUSeconds() - before;
    player->invalidate();
    drainPlayerMainQueue();
    return rendered ? spent : -1;
}

// The same through an engine item alone, to tell the player's share from the engine's.
double startItem() {
    const double before = processCPUSeconds();
    std::shared_ptr<VLMediaItem> item = VLMediaItem::create(VLMediaFileByteSource::create(kMP3));
    item->setRate(1);
    const bool rendered = renderFirstBlock();
    const double spent = processCPUSeconds() - before;
    item->unload();
    drainPlayerMainQueue();
    return rendered ? spent : -1;
}

void measureStarts(benchmark::State& state, double (*start)()) {
    installMemoryOutputs();
    for (auto _ : state) {
        double spent = 0;
        for (int index = 0; index < kStartsPerIteration; ++index) {
            const double one = start();
            if (one < 0) {
                state.SkipWithError("no block was rendered");
                return;
            }
            spent += one;
        }
        state.SetIterationTime(spent);
    }
}

void BM_PlayerStart(benchmark::State& state) {
    measureStarts(state, startPlayer);
}

void BM_ItemStart(benchmark::State& state) {
    measureStarts(state, startItem);
}

// The floor: the same file to its first resampled block, in one plain sequence of FFmpeg calls.
bool decodeFirstBlock() {
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, kMP3.c_str(), nullptr, nullptr) < 0)
        return false;
    avformat_find_stream_info(format, nullptr);
    const AVCodec* codec = nullptr;
    const int stream = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    AVCodecContext* decoder = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(decoder, format->streams[stream]->codecpar);
    avcodec_open2(decoder, codec, nullptr);
    SwrContext* resampler = nullptr;
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    swr_alloc_set_opts2(&resampler, &stereo, AV_SAMPLE_FMT_FLT, kOutputRate, &decoder->ch_layout,
                        decoder->sample_fmt, decoder->sample_rate, 0, nullptr);
    swr_init(resampler);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    std::vector<float> block(size_t(kBlockFrames) * 2);
    bool decoded = false;
    while (!decoded && av_read_frame(format, packet) >= 0) {
        if (packet->stream_index == stream && avcodec_send_packet(decoder, packet) >= 0 &&
            avcodec_receive_frame(decoder, frame) >= 0) {
            auto* output = reinterpret_cast<uint8_t*>(block.data());
            decoded = swr_convert(resampler, &output, int(kBlockFrames),
                                  const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples) > 0;
        }
        av_packet_unref(packet);
    }
    benchmark::DoNotOptimize(block.data());
    av_frame_free(&frame);
    av_packet_free(&packet);
    swr_free(&resampler);
    avcodec_free_context(&decoder);
    avformat_close_input(&format);
    return decoded;
}

void BM_FFmpegFirstBlock(benchmark::State& state) {
    for (auto _ : state) {
        const double before = processCPUSeconds();
        for (int start = 0; start < kStartsPerIteration; ++start)
            if (!decodeFirstBlock()) {
                state.SkipWithError("FFmpeg decoded no block");
                return;
            }
        state.SetIterationTime(processCPUSeconds() - before);
    }
}

} // namespace

int main(int argc, char** argv) {
    av_log_set_level(AV_LOG_QUIET);
    VLBenchmarkInitializeInterleaved(argc, argv);
    const struct {
        const char* name;
        void (*function)(benchmark::State&);
    } benchmarks[] = {{"BM_PlayerStart", BM_PlayerStart},
                      {"BM_ItemStart", BM_ItemStart},
                      {"BM_FFmpegFirstBlock", BM_FFmpegFirstBlock}};
    for (const auto& entry : benchmarks)
        benchmark::RegisterBenchmark(entry.name, entry.function)
            ->Repetitions(VLBenchmarkReporter::kRepetitions)
            ->ReportAggregatesOnly(true)
            ->UseManualTime()
            ->Iterations(1)
            ->Unit(benchmark::kMicrosecond);
    VLBenchmarkReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Manual time is what the process's CPU clock measured, reported as real time.
    reporter.printRatio("loadURL and play of a local MP3 to its first output block", "BM_PlayerStart",
                        "BM_FFmpegFirstBlock", 1.5, kStartsPerIteration, true);
    reporter.printRatio("the same through an engine item alone (the player's share is the difference)",
                        "BM_ItemStart", "BM_FFmpegFirstBlock", 1.5, kStartsPerIteration, true);
    benchmark::Shutdown();
    return 0;
}
