// The audio output device against rendering alone. 4 s of the 8-voice graph of VLAudioNodesBenchmark (square
// oscillators from 110 to 880 Hz, each through a 2000 Hz low-pass and a gain of 0.125) played through the
// device to a private PulseAudio server's null sink, against the same 4 s rendered with Context::render in
// blocks of the stream's request size (10 ms) on one thread, in the same run. Process CPU, all threads, while
// playing (not while connecting or making the stream); medians. Goal: ≤ 1.5×. Beside them, the same output
// playing 4 s of silence, which renders nothing: what libpulse itself costs the process to stream, below
// which the device can't go. Then the device's thread while it is stopped, for 2 s: its voluntary context
// switches as wake-ups a second. Goal: 0.
//
// Then the start: a new device's start() (a script's first resume(): connecting, making the stream and
// starting it) to the first render call, when the server takes the first quantum, in wall time, on the
// null sink with nothing else playing on it; medians. Goal: ≤ 50 ms. Beside it, connecting to the same
// server and asking it for the default sink (what VLAudioDevice::defaultSampleRate does), below which a
// start can't go.

#include "Modules/Audio/Device/VLAudioDevice.h"
#include "Modules/Audio/Graph/VLAudioContext.h"
#include "Modules/Audio/Graph/VLAudioDestinationNode.h"
#include "Modules/Audio/Graph/VLAudioGainNode.h"
#include "Modules/Audio/Nodes/VLAudioBiquadFilterNode.h"
#include "Modules/Audio/Nodes/VLAudioOscillatorNode.h"
#include "Modules/Audio/Nodes/VLAudioWaveTable.h"
#include "Platform/Audio/VLPulseAudioOutput.h"
#include "Tests/Support/VLPulseAudioTestServer.h"
#include "bench/Support/VLBenchmarkInterleaving.h"
#include "bench/Support/VLBenchmarkRegistration.h"
#include "bench/Support/VLBenchmarkReporter.h"
#include "bench/Support/VLBenchmarkThreadSwitches.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr float kSampleRate = 48000;
constexpr int kVoices = 8;
constexpr int kSeconds = 4;
constexpr uint64_t kFrames = uint64_t(kSampleRate) * kSeconds;
// What the server asks for at a time, in frames.
constexpr auto kRequestFrames = uint64_t(VLPulseAudioOutput::kRequestLength * kSampleRate);

// Voice v's pitch: three octaves from 110 Hz in equal steps.
float voiceFrequency(int voice) {
    return float(110 * std::exp2(3.0 * voice / (kVoices - 1)));
}

struct Graph {
    std::shared_ptr<VLAudio::Context> context = std::make_shared<VLAudio::Context>(kSampleRate, 2, 0);

    Graph() {
        for (int voice = 0; voice < kVoices; ++voice) {
            auto oscillator = std::make_shared<VLAudio::OscillatorNode>(*context);
            auto filter = std::make_shared<VLAudio::BiquadFilterNode>(*context);
            auto gain = std::make_shared<VLAudio::GainNode>(*context);
            context->add(oscillator);
            context->add(filter);
            context->add(gain);
            VLAudio::PropertyValue wave;
            wave.object = VLAudio::WaveTable::standard("square");
            oscillator->setProperty("wave", wave);
            oscillator->frequency().setValue(voiceFrequency(voice), 0);
            filter->frequency().setValue(2000, 0);
            gain->gain().setValue(0.125f, 0);
            oscillator->connect(0, filter.get(), 0);
            filter->connect(0, gain.get(), 0);
            gain->connect(0, context->destination(), 0);
            oscillator->start(0, 0, -1);
        }
    }
};

// PulseAudio's output, noting its first render call for a waiter.
class FirstRenderOutput final : public VLAudioOutput {
public:
    std::optional<double> defaultSampleRate() override { return _pulse.defaultSampleRate(); }
    std::optional<Failure> open(double sampleRate, uint32_t channels, RenderCallback render) override {
        return _pulse.open(
            sampleRate, channels,
            [this, render = std::move(render)](float* const* buffers, uint32_t count, uint32_t frames) {
                render(buffers, count, frames);
                if (!_rendered.exchange(true))
                    _rendered.notify_all();
            });
    }
    std::optional<Failure> start() override { return _pulse.start(); }
    void stop() override { _pulse.stop(); }
    double latency() override { return _pulse.latency(); }

    void waitForFirstRender() const { _rendered.wait(false); }

private:
    VLPulseAudioOutput _pulse;
    std::atomic<bool> _rendered{false}; // set by the render thread, waited on by the benchmark's
};

VLPulseAudioTestServer* server() {
    static auto* shared = [] {
        auto* made = new VLPulseAudioTestServer(48000, 48000);
        if (made->failure().empty())
            made->use();
        return made;
    }();
    return shared;
}

// The output's loop thread.
pid_t outputThread() {
    return VLBenchmarkThreadNamed("app.velto.audio-output");
}

// Times the 4 s that `played` takes to pass `kFrames` frames, the script's thread looking in every 50 ms as
// a widget's would, and counts the output thread's wake-ups a second meanwhile.
template <typename Played, typename LookIn>
void timePlaying(benchmark::State& state, Played played, LookIn lookIn) {
    const uint64_t start = played();
    const pid_t thread = outputThread();
    const uint64_t switches = VLBenchmarkVoluntarySwitches(thread);
    const auto began = std::chrono::steady_clock::now();
    state.ResumeTiming();
    while (played() < start + kFrames) {
        lookIn();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    state.PauseTiming();
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - began;
    state.counters["wakeups/s"] = double(VLBenchmarkVoluntarySwitches(thread) - switches) / elapsed.count();
}

void BM_Device(benchmark::State& state) {
    if (!server()->failure().empty()) {
        state.SkipWithError(server()->failure().c_str());
        return;
    }
    for (auto _ : state) {
        // Connecting to the server and making the stream are the device's set-up: the 4 s of playing are
        // timed.
        state.PauseTiming();
        Graph graph;
        auto device = std::make_unique<VLAudioDevice>(graph.context);
        if (!device->start()) {
            state.SkipWithError("the device didn't start");
            return;
        }
        timePlaying(
            state, [&] { return graph.context->currentFrame(); }, [&] { graph.context->collectGarbage(); });
        device.reset();
        state.ResumeTiming();
    }
}

// The same output streaming silence: libpulse's share of the device's cost.
void BM_SilentOutput(benchmark::State& state) {
    if (!server()->failure().empty()) {
        state.SkipWithError(server()->failure().c_str());
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        std::atomic<uint64_t> frames = 0;
        auto output = std::make_unique<VLPulseAudioOutput>();
        const auto silence = [&frames](float* const* channels, uint32_t channelCount, uint32_t count) {
            for (uint32_t channel = 0; channel < channelCount; ++channel)
                std::memset(channels[channel], 0, count * sizeof(float));
            frames.fetch_add(count, std::memory_order_relaxed);
        };
        if (output->open(kSampleRate, 2, silence) || output->start()) {
            state.SkipWithError("the output didn't start");
            return;
        }
        timePlaying(
            state, [&] { return frames.load(std::memory_order_relaxed); }, [] {});
        output.reset();
        state.ResumeTiming();
    }
}

void BM_RenderAlone(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        Graph graph;
        std::vector<float> left(kRequestFrames), right(kRequestFrames);
        float* channels[] = {left.data(), right.data()};
        graph.context->setRendering(true);
        state.ResumeTiming();
        for (uint64_t frame = 0; frame < kFrames; frame += kRequestFrames) {
            graph.context->render(channels, 2, kRequestFrames);
            benchmark::DoNotOptimize(channels);
        }
        graph.context->setRendering(false);
        graph.context->collectGarbage();
    }
}

// Wall time from start() to the first render call of a new device.
void BM_FirstQuantum(benchmark::State& state) {
    if (!server()->failure().empty()) {
        state.SkipWithError(server()->failure().c_str());
        return;
    }
    for (auto _ : state) {
        Graph graph;
        auto output = std::make_shared<FirstRenderOutput>();
        VLAudioDevice::setOutputFactoryForTesting([output] { return output; });
        VLAudioDevice device(graph.context);
        const auto began = std::chrono::steady_clock::now();
        if (!device.start()) {
            state.SkipWithError("the device didn't start");
            return;
        }
        output->waitForFirstRender();
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count());
        device.stop();
        VLAudioDevice::setOutputFactoryForTesting(nullptr);
    }
}

// Wall time of connecting to the server and asking it for the default sink.
void BM_ServerQuery(benchmark::State& state) {
    if (!server()->failure().empty()) {
        state.SkipWithError(server()->failure().c_str());
        return;
    }
    for (auto _ : state) {
        VLPulseAudioOutput output;
        const auto began = std::chrono::steady_clock::now();
        if (!output.defaultSampleRate()) {
            state.SkipWithError("the server told no default sink");
            return;
        }
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count());
    }
}

void printFirstQuantum(const VLBenchmarkReporter& reporter) {
    const std::optional<double> start = reporter.median("BM_FirstQuantum", true);
    const std::optional<double> floor = reporter.median("BM_ServerQuery", true);
    if (!start || !floor)
        return;
    std::printf("start() of a new device to the first quantum the server takes, wall time: %.2f ms ±%.0f%%, "
                "floor %.2f ms ±%.0f%% (connecting and asking for the default sink) (goal <= 50)\n",
                *start / 1e6, reporter.spread("BM_FirstQuantum", true), *floor / 1e6,
                reporter.spread("BM_ServerQuery", true));
}

void printStoppedWakeUps() {
    if (!server()->failure().empty())
        return;
    Graph graph;
    VLAudioDevice device(graph.context);
    if (!device.start())
        return;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    device.stop();
    // What the server still had to say about the corking.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const pid_t thread = outputThread();
    const uint64_t before = VLBenchmarkVoluntarySwitches(thread);
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const uint64_t after = VLBenchmarkVoluntarySwitches(thread);
    std::printf("a stopped device: %.1f wake-ups a second of its output thread (goal 0)\n",
                double(after - before) / 2);
}

void printWakeUps(const VLBenchmarkReporter& reporter, const char* label, const char* name) {
    if (const auto wakeUps = reporter.counter(name, "wakeups/s"))
        std::printf("%s: %.1f wake-ups a second of its output thread\n", label, *wakeUps);
}

} // namespace

int main(int argc, char** argv) {
    VLBenchmarkInitializeInterleaved(argc, argv);
    VLBenchmarkRegisterProcessCPU("BM_Device", BM_Device, 1, benchmark::kMillisecond);
    VLBenchmarkRegisterProcessCPU("BM_SilentOutput", BM_SilentOutput, 1, benchmark::kMillisecond);
    VLBenchmarkRegisterProcessCPU("BM_RenderAlone", BM_RenderAlone, 1, benchmark::kMillisecond);
    const struct {
        const char* name;
        void (*function)(benchmark::State&);
    } startBenchmarks[] = {{"BM_FirstQuantum", BM_FirstQuantum}, {"BM_ServerQuery", BM_ServerQuery}};
    for (const auto& entry : startBenchmarks)
        benchmark::RegisterBenchmark(entry.name, entry.function)
            ->Repetitions(VLBenchmarkReporter::kRepetitions)
            ->ReportAggregatesOnly(true)
            ->UseManualTime()
            ->Iterations(5)
            ->Unit(benchmark::kMillisecond);
    VLBenchmarkReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatio("4 s of 8 voices at 48 kHz through the device", "BM_Device", "BM_RenderAlone", 1.5);
    // Silence costs the output what libpulse does: above half the rendering, 1.5x is out of reach.
    reporter.printRatio("4 s of silence through the same output (libpulse alone)", "BM_SilentOutput",
                        "BM_RenderAlone", 0.5);
    printWakeUps(reporter, "playing", "BM_Device");
    printFirstQuantum(reporter);
    printStoppedWakeUps();
    benchmark::Shutdown();
    return 0;
}
