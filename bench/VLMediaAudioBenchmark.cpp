// The media engine's audio path against FFmpeg in a plain loop, and what an item costs at rest.
// (a) 10 s of 44.1 kHz stereo AAC in MP4 (and MP3) decoded through an item into 48 kHz float stereo,
//     pulled from a memory output as fast as it goes, against libavformat + libavcodec + libswresample
//     doing the same in one loop; process CPU (all threads), medians. Goal: ≤ 1.3×.
// (b) Resources after 200 load/unload cycles beside after 10: resident bytes within 1 MiB, threads and
//     descriptors equal.
// (c) A loaded, paused item for 2 s: its decode thread's voluntary context switches, as wake-ups a
//     second. Goal: 0.
// The inputs are made with the ffmpeg tool (scripts/setup.sh installs it).

#include "Platform/Media/VLMediaItem.h"
#include "Platform/Media/VLMediaMemoryByteSource.h"
#include "Platform/Media/VLMediaOutputFactory.h"
#include "Tests/Support/VLAudioMemoryOutput.h"
#include "bench/Support/VLBenchmarkAudioFloor.h"
#include "bench/Support/VLBenchmarkInterleaving.h"
#include "bench/Support/VLBenchmarkReporter.h"
#include "bench/Support/VLBenchmarkResidentBytes.h"
#include "bench/Support/VLBenchmarkThreadSwitches.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include <benchmark/benchmark.h>
#include <glib.h>

#include <dirent.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Declared so that posix_spawnp can hand the ffmpeg child this process's own environment,
// including the PATH it is looked up on.
extern char** environ;

namespace {

// Matches the lavfi source's duration=10, so a full decode yields about kSeconds × kOutputRate =
// 480000 output frames.
constexpr double kSeconds = 10;
constexpr int kOutputRate = 48000;

// 10 s of a stereo tone at 44.1 kHz, encoded by the ffmpeg tool; empty when it can't run.
VLData encoded(const char* codec, const char* extension) {
    // The process id in the name keeps two runs at once from writing the same temporary file.
    const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                       ("velto-media-bench-" + std::to_string(getpid()) + extension);
    std::vector<std::string> arguments = {"ffmpeg",
                                          "-hide_banner",
                                          "-loglevel",
                                          "error",
                                          "-y",
                                          "-f",
                                          "lavfi",
                                          "-i",
                                          "sine=frequency=440:sample_rate=44100:duration=10",
                                          "-ac",
                                          "2",
                                          "-c:a",
                                          codec,
                                          "-b:a",
                                          "128k",
                                          path.string()};
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    int status = 0;
    // A failure to spawn, a failed wait, a signal or a nonzero exit all yield an empty VLData,
    // which the measuring functions and main take as "no input".
    if (posix_spawnp(&child, "ffmpeg", nullptr, nullptr, argv.data(), environ) != 0 ||
        waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {};
    // If the file can't be opened, the stream reads nothing and the result is empty too.
    std::ifstream file(path, std::ios::binary);
    VLData bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::filesystem::remove(path);
    return bytes;
}

const VLData& aac() {
    // A function-local static, so ffmpeg runs once per process on first use; an empty result is
    // kept and not retried.
    static const VLData bytes = encoded("aac", ".m4a");
    return bytes;
}

const VLData& mp3() {
    static const VLData bytes = encoded("libmp3lame", ".mp3");
    return bytes;
}

// The outputs the engine makes: memory outputs, the latest kept for the benchmark to pull.
struct Outputs {
    // Guards latest, which the factory writes from whichever thread asks for an output while
    // current() reads it from the benchmark's thread.
    std::mutex lock;
    std::shared_ptr<VLAudioMemoryOutput> latest;

    static Outputs& shared() {
        static Outputs outputs;
        return outputs;
    }
    std::shared_ptr<VLAudioMemoryOutput> current() {
        std::lock_guard guard(lock);
        return latest;
    }
};

void installMemoryOutputs() {
    static std::once_flag installed;
    std::call_once(installed, [] {
        // Installed once per process; every output the engine asks for becomes latest, so a new
        // item replaces the previous item's output.
        VLMediaOutputFactory::setFactoryForTesting([] {
            VLAudioMemoryOutput::Options options;
            options.chunkFrames = 1024;
            auto output = std::make_shared<VLAudioMemoryOutput>(options);
            std::lock_guard guard(Outputs::shared().lock);
            Outputs::shared().latest = output;
            return output;
        });
    });
}

// What the main queue was handed meanwhile.
void drainMainQueue() {
    // With may_block FALSE this never waits; it returns TRUE while it dispatched something, so the
    // loop stops once the default context has nothing ready.
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
}

// RUSAGE_SELF sums every thread of the process, so the item's decode threads count too; user plus
// system, e.g. 1.2 s + 0.3 s = 1.5 s.
double processCPUSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& time) { return double(time.tv_sec) + double(time.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Waits, without spinning hard, until the condition holds.
template <class Condition>
void waitFor(Condition condition) {
    // There is no timeout: a condition that never holds leaves the benchmark hanging here.
    while (!condition())
        std::this_thread::sleep_for(std::chrono::microseconds(200));
}

// The whole medium through an item, pulled as fast as the item decodes; the frames that came out.
size_t playThroughItem(const VLData& bytes) {
    auto item = VLMediaItem::create(std::make_shared<VLMediaMemoryByteSource>(bytes));
    item->setRate(1);
    std::shared_ptr<VLAudioMemoryOutput> output;
    // Polls until an output exists and reports started, since it is made and started
    // asynchronously after create and setRate.
    waitFor([&] {
        output = Outputs::shared().current();
        return output && output->isStarted();
    });
    size_t frames = 0;
    while (output && output->isStarted()) {
        // 4800 frames is 0.1 s at 48 kHz; the pull waits for a full chunk unless decoding has
        // ended, in which case whatever is left is taken.
        waitFor([&] { return item->queuedFrames() >= 4800 || item->hasDecodedToEnd(); });
        const bool last = item->hasDecodedToEnd();
        const size_t count = last ? item->queuedFrames() : 4800;
        // An empty pull adds nothing, so frames counts only what was actually delivered; e.g. 99
        // full pulls plus a last one of 4800 gives 480000.
        frames += output->pull(count).empty() ? 0 : count;
        if (last)
            break;
    }
    // Unloading and draining before returning keeps this item's main-queue work from landing
    // inside the next iteration's timing.
    item->unload();
    drainMainQueue();
    return frames;
}

void measureItem(benchmark::State& state, const VLData& bytes) {
    if (bytes.empty()) {
        state.SkipWithError("the ffmpeg tool could not make the input");
        return;
    }
    installMemoryOutputs();
    // The figure is process CPU seconds handed to SetIterationTime, which main's UseManualTime
    // makes the reported time.
    for (auto _ : state) {
        const double before = processCPUSeconds();
        const size_t frames = playThroughItem(bytes);
        state.SetIterationTime(processCPUSeconds() - before);
        // 0.99 × 10 × 48000 = 475200 frames is the least accepted.
        if (frames < size_t(kSeconds * kOutputRate * 0.99))
            state.SkipWithError("the item gave too little");
    }
}

// The floor: the same decoding, conversion and delivery in one plain loop.
size_t decodeInPlainLoop(const VLData& bytes) {
    SwrContext* resampler = nullptr;
    std::vector<float> converted;
    std::vector<float> delivered(4800 * 2);
    size_t frames = 0;
    const auto convert = [&](const uint8_t** input, int samples) {
        // Upper bound on what this call may produce, including samples the resampler still holds;
        // clamped to at least 1 so the buffer is never zero-sized, and doubled for interleaved
        // stereo floats.
        const int capacity = swr_get_out_samples(resampler, samples);
        converted.resize(size_t(std::max(capacity, 1)) * 2);
        auto* output = reinterpret_cast<uint8_t*>(converted.data());
        // Called with a null input and 0 samples, swr_convert flushes the resampler's remaining
        // tail.
        const int count = swr_convert(resampler, &output, capacity, input, samples);
        // Delivered as an output takes them: copied into planar channels.
        for (int at = 0; at < count; ++at)
            delivered[size_t(at % 4800)] = converted[size_t(at) * 2] + converted[size_t(at) * 2 + 1];
        // A negative count from swr_convert is an error and adds no frames.
        frames += size_t(std::max(count, 0));
    };
    VLBenchmarkDecodeAudio(
        bytes,
        [&](AVCodecContext* decoder, const AVStream*) {
            // Output is fixed at stereo float at kOutputRate; the input side takes the decoder's
            // own layout, sample format and rate.
            AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
            swr_alloc_set_opts2(&resampler, &stereo, AV_SAMPLE_FMT_FLT, kOutputRate, &decoder->ch_layout,
                                decoder->sample_fmt, decoder->sample_rate, 0, nullptr);
            swr_init(resampler);
        },
        [&](const AVFrame* frame) {
            // On a null frame the resampler is flushed, so its buffered tail is counted as well.
            if (frame)
                convert(const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
            else
                convert(nullptr, 0);
        });
    // Keeps the writes into delivered from being optimised away.
    benchmark::DoNotOptimize(delivered.data());
    // swr_free also nulls the pointer.
    swr_free(&resampler);
    return frames;
}

void measurePlainLoop(benchmark::State& state, const VLData& bytes) {
    if (bytes.empty()) {
        state.SkipWithError("the ffmpeg tool could not make the input");
        return;
    }
    for (auto _ : state) {
        const double before = processCPUSeconds();
        benchmark::DoNotOptimize(decodeInPlainLoop(bytes));
        // Unlike measureItem, the frame count here is not checked.
        state.SetIterationTime(processCPUSeconds() - before);
    }
}

void BM_ItemAAC(benchmark::State& state) {
    measureItem(state, aac());
}
void BM_PlainLoopAAC(benchmark::State& state) {
    measurePlainLoop(state, aac());
}
void BM_ItemMP3(benchmark::State& state) {
    measureItem(state, mp3());
}
void BM_PlainLoopMP3(benchmark::State& state) {
    measurePlainLoop(state, mp3());
}

size_t entriesIn(const char* folder) {
    size_t count = 0;
    // A folder that can't be opened counts as 0 entries.
    if (DIR* directory = opendir(folder)) {
        while (const dirent* entry = readdir(directory))
            count += entry->d_name[0] != '.';
        closedir(directory);
    }
    return count;
}

struct Resources {
    size_t resident, threads, descriptors;
};

Resources resourcesAfter(int cycles, const VLData& bytes) {
    for (int cycle = 0; cycle < cycles; ++cycle) {
        auto item = VLMediaItem::create(std::make_shared<VLMediaMemoryByteSource>(bytes));
        // Each cycle waits until something is decoded, so every load really starts decoding before
        // it is unloaded.
        waitFor([&] { return item->queuedFrames() > 0; });
        item->unload();
        drainMainQueue();
    }
    // One task entry per thread and one fd entry per open descriptor; the descriptor opendir holds
    // is counted in both snapshots alike.
    return {VLBenchmarkResidentBytes(), entriesIn("/proc/self/task"), entriesIn("/proc/self/fd")};
}

void printResources(const VLData& bytes) {
    const Resources after10 = resourcesAfter(10, bytes);
    // These 200 cycles follow the first 10, so this snapshot is after 210 in all; 1048576 bytes of
    // growth prints as +1024 KiB.
    const Resources after210 = resourcesAfter(200, bytes);
    std::printf("200 load/unload cycles: resident %+.0f KiB (goal within 1024), threads %zu -> %zu, "
                "descriptors %zu -> %zu (goal equal)\n",
                (double(after210.resident) - double(after10.resident)) / 1024, after10.threads,
                after210.threads, after10.descriptors, after210.descriptors);
}

void printIdleWakeUps(const VLData& bytes) {
    auto item = VLMediaItem::create(std::make_shared<VLMediaMemoryByteSource>(bytes));
    // Loaded: the queue is full and the thread sleeps.
    waitFor([&] { return item->queuedFrames() >= size_t(VLMediaItem::kDecodedAhead * kOutputRate) - 4096; });
    // An extra 100 ms lets the decode thread settle into sleep before counting begins.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const pid_t thread = item->decodeThreadId();
    const uint64_t before = VLBenchmarkVoluntarySwitches(thread);
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const uint64_t after = VLBenchmarkVoluntarySwitches(thread);
    std::printf("a loaded, paused item: %.1f wake-ups a second of its decode thread (goal 0)\n",
                double(after - before) / 2);
    item->unload();
    drainMainQueue();
}

} // namespace

int main(int argc, char** argv) {
    av_log_set_level(AV_LOG_QUIET);
    // Set up before registration so the benchmarks' repetitions can be interleaved.
    VLBenchmarkInitializeInterleaved(argc, argv);
    const struct {
        const char* name;
        void (*function)(benchmark::State&);
    } benchmarks[] = {{"BM_ItemAAC", BM_ItemAAC},
                      {"BM_PlainLoopAAC", BM_PlainLoopAAC},
                      {"BM_ItemMP3", BM_ItemMP3},
                      {"BM_PlainLoopMP3", BM_PlainLoopMP3}};
    // One iteration per repetition, with manual time so the process-CPU figures from
    // SetIterationTime are reported as medians and other aggregates.
    for (const auto& entry : benchmarks)
        benchmark::RegisterBenchmark(entry.name, entry.function)
            ->Repetitions(VLBenchmarkReporter::kRepetitions)
            ->ReportAggregatesOnly(true)
            ->UseManualTime()
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    VLBenchmarkReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatio("10 s of AAC in MP4 to 48 kHz float stereo", "BM_ItemAAC", "BM_PlainLoopAAC", 1.3, 1,
                        true);
    reporter.printRatio("10 s of MP3 to 48 kHz float stereo", "BM_ItemMP3", "BM_PlainLoopMP3", 1.3, 1, true);
    // Resources and wake-ups run only when the AAC input exists; the factory is installed here
    // because the item benchmarks may have been filtered out and never installed it.
    if (!aac().empty()) {
        installMemoryOutputs();
        printResources(aac());
        printIdleWakeUps(aac());
    }
    benchmark::Shutdown();
    return 0;
}
