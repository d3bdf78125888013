// The audio graph against its arithmetic: 64 constant sources, each through a gain whose gain follows a
// linear ramp re-armed every second, mixed into a stereo destination; 10 s at 48 kHz rendered through
// Context::render in blocks of 441 frames on one thread. The floor, in the same run, is that arithmetic in
// one plain loop: per frame and voice the ramp's value (f64 position, f32 value), the multiply-add into
// both channels, then clipping and the copy out. Prints the medians of the process CPU time and their
// ratio. Goal: ≤ 2×. Run pinned: taskset -c 2 VLAudioGraphBenchmark.

#include "Modules/Audio/Graph/VLAudioConstantSourceNode.h"
#include "Modules/Audio/Graph/VLAudioContext.h"
#include "Modules/Audio/Graph/VLAudioDestinationNode.h"
#include "Modules/Audio/Graph/VLAudioGainNode.h"
#include "bench/Support/VLBenchmarkInterleaving.h"
#include "bench/Support/VLBenchmarkRegistration.h"
#include "bench/Support/VLBenchmarkReporter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

namespace {

constexpr float kSampleRate = 48000;
constexpr int kVoices = 64;
constexpr int kSeconds = 10;
constexpr uint64_t kFrames = uint64_t(kSampleRate) * kSeconds;
constexpr uint64_t kBlockFrames = 441;

// Where voice v's ramp stands at the start of second s: 64 voices stay within [-1, 1] together.
float rampLevel(int voice, int second) {
    return float(1 + (voice + second) % 4) / (4.0f * kVoices);
}

void BM_Graph(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto context = std::make_shared<VLAudio::Context>(kSampleRate, 2, 0);
        std::vector<std::shared_ptr<VLAudio::GainNode>> gains;
        for (int voice = 0; voice < kVoices; ++voice) {
            auto source = std::make_shared<VLAudio::ConstantSourceNode>(*context);
            auto gain = std::make_shared<VLAudio::GainNode>(*context);
            context->add(source);
            context->add(gain);
            source->connect(0, gain.get(), 0);
            gain->connect(0, context->destination(), 0);
            source->start(0, 0, -1);
            gains.push_back(gain);
        }
        std::array<std::vector<float>, 2> channels{std::vector<float>(kBlockFrames),
                                                   std::vector<float>(kBlockFrames)};
        float* pointers[] = {channels[0].data(), channels[1].data()};
        context->setRendering(true);
        state.ResumeTiming();

        int armedSecond = -1;
        for (uint64_t frame = 0; frame < kFrames; frame += kBlockFrames) {
            const int second = int(frame / uint64_t(kSampleRate));
            if (second != armedSecond) {
                armedSecond = second;
                for (int voice = 0; voice < kVoices; ++voice) {
                    context->perform([gain = gains[size_t(voice)], voice, second](VLAudio::Context&) {
                        VLAudio::Param& level = gain->gain();
                        level.setValue(rampLevel(voice, second), second);
                        VLAudio::Param::Event ramp;
                        ramp.kind = VLAudio::Param::Event::LinearRamp;
                        ramp.time = second + 1;
                        ramp.value = rampLevel(voice, second + 1);
                        level.insertEvent(std::move(ramp));
                    });
                }
            }
            context->render(pointers, 2, std::min(kBlockFrames, kFrames - frame));
            benchmark::DoNotOptimize(pointers);
        }

        state.PauseTiming();
        context->setRendering(false);
        context->collectGarbage();
        state.ResumeTiming();
    }
}

// Each voice's ramp as the parameter holds it: start time and value, end time and value.
struct Ramp {
    double startTime, endTime;
    float startValue, endValue;
};

void BM_Floor(benchmark::State& state) {
    std::array<std::vector<float>, 2> channels{std::vector<float>(kBlockFrames),
                                               std::vector<float>(kBlockFrames)};
    std::vector<Ramp> ramps(kVoices);
    for (auto _ : state) {
        int armedSecond = -1;
        for (uint64_t frame = 0; frame < kFrames; frame += kBlockFrames) {
            const uint64_t count = std::min(kBlockFrames, kFrames - frame);
            for (uint64_t i = 0; i < count; ++i) {
                const double time = double(frame + i) / double(kSampleRate);
                if (int(time) != armedSecond) {
                    armedSecond = int(time);
                    for (int voice = 0; voice < kVoices; ++voice)
                        ramps[size_t(voice)] = {double(armedSecond), double(armedSecond + 1),
                                                rampLevel(voice, armedSecond),
                                                rampLevel(voice, armedSecond + 1)};
                }
                float left = 0, right = 0;
                for (const Ramp& ramp : ramps) {
                    const double x =
                        std::clamp((time - ramp.startTime) / (ramp.endTime - ramp.startTime), 0.0, 1.0);
                    const float gain = ramp.startValue + float(x) * (ramp.endValue - ramp.startValue);
                    left += 1.0f * gain;
                    right += 1.0f * gain;
                }
                channels[0][i] = std::clamp(left, -1.0f, 1.0f);
                channels[1][i] = std::clamp(right, -1.0f, 1.0f);
            }
            benchmark::DoNotOptimize(channels[0].data());
            benchmark::DoNotOptimize(channels[1].data());
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    VLBenchmarkInitializeInterleaved(argc, argv);
    VLBenchmarkRegisterProcessCPU("BM_Graph", BM_Graph, 1, benchmark::kMillisecond);
    VLBenchmarkRegisterProcessCPU("BM_Floor", BM_Floor, 1, benchmark::kMillisecond);
    VLBenchmarkReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatio("10 s of 64 ramped voices at 48 kHz", "BM_Graph", "BM_Floor", 2);
    benchmark::Shutdown();
    return 0;
}
