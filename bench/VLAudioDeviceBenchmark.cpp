// The audio output device against rendering alone. 4 s of an 8-voice graph (sines, each through a gain
// ramped every second) played through the device to a private PulseAudio server's null sink, against the
// same 4 s rendered with Context::render in blocks of the stream's request size (20 ms) on one thread, in
// the same run. Process CPU, all threads; medians. Goal: ≤ 1.5×. Then the device's thread while it is
// stopped, for 2 s: its voluntary context switches as wake-ups a second. Goal: 0.

#include "Modules/Audio/Device/VLAudioDevice.h"
#include "Modules/Audio/Graph/VLAudioContext.h"
#include "Modules/Audio/Graph/VLAudioDestinationNode.h"
#include "Modules/Audio/Graph/VLAudioGainNode.h"
#include "Tests/Support/VLPulseAudioTestServer.h"
#include "bench/Support/VLBenchmarkInterleaving.h"
#include "bench/Support/VLBenchmarkRegistration.h"
#include "bench/Support/VLBenchmarkReporter.h"

#include <benchmark/benchmark.h>

#include <dirent.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr float kSampleRate = 48000;
constexpr int kVoices = 8;
constexpr int kSeconds = 4;
constexpr uint64_t kFrames = uint64_t(kSampleRate) * kSeconds;
// The stream's target length, in frames: what the server asks for at a time.
constexpr uint64_t kRequestFrames = 960;

// One voice: a sine, as an oscillator makes it.
class SineVoice final : public VLAudio::Node {
public:
    SineVoice(VLAudio::Context& context, double frequency)
        : Node(context, 0, 1), _step(2 * std::numbers::pi * frequency / context.sampleRate()) {}

    void process() override {
        VLAudio::Bus& bus = outputBus(0);
        bus.setChannels(1);
        float* samples = bus.channel(0);
        for (size_t frame = 0; frame < VLAudio::kRenderQuantumFrames; ++frame)
            samples[frame] = float(std::sin(_step * double(_position++)));
        bus.setSilent(false);
    }

private:
    const double _step;
    uint64_t _position = 0;
};

struct Graph {
    std::shared_ptr<VLAudio::Context> context = std::make_shared<VLAudio::Context>(kSampleRate, 2, 0);
    std::vector<std::shared_ptr<VLAudio::GainNode>> gains;
    int armedSecond = -1;

    Graph() {
        for (int voice = 0; voice < kVoices; ++voice) {
            auto sine = std::make_shared<SineVoice>(*context, 220.0 * (voice + 1));
            auto gain = std::make_shared<VLAudio::GainNode>(*context);
            context->add(sine);
            context->add(gain);
            sine->connect(0, gain.get(), 0);
            gain->connect(0, context->destination(), 0);
            gains.push_back(gain);
        }
    }
    // Each second, every voice's gain ramps to a new level over the next.
    void arm(int second) {
        if (second == armedSecond)
            return;
        armedSecond = second;
        for (int voice = 0; voice < kVoices; ++voice)
            context->perform([gain = gains[size_t(voice)], voice, second](VLAudio::Context&) {
                VLAudio::Param& level = gain->gain();
                level.setValue(float(1 + (voice + second) % 3) / (4.0f * kVoices), second);
                VLAudio::Param::Event ramp;
                ramp.kind = VLAudio::Param::Event::LinearRamp;
                ramp.time = second + 1;
                ramp.value = float(1 + (voice + second + 1) % 3) / (4.0f * kVoices);
                level.insertEvent(std::move(ramp));
            });
    }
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

void BM_Device(benchmark::State& state) {
    if (!server()->failure().empty()) {
        state.SkipWithError(server()->failure().c_str());
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        Graph graph;
        VLAudioDevice device(graph.context);
        state.ResumeTiming();
        if (!device.start()) {
            state.SkipWithError("the device didn't start");
            return;
        }
        // The script's thread arms the ramps as time goes by, as a widget's would.
        while (graph.context->currentFrame() < kFrames) {
            graph.arm(int(graph.context->currentFrame() / uint64_t(kSampleRate)));
            graph.context->collectGarbage();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        device.stop();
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
            graph.arm(int(frame / uint64_t(kSampleRate)));
            graph.context->render(channels, 2, kRequestFrames);
            benchmark::DoNotOptimize(channels);
        }
        graph.context->setRendering(false);
        graph.context->collectGarbage();
    }
}

// The output's loop thread, by the name the OS keeps.
pid_t outputThread() {
    DIR* tasks = opendir("/proc/self/task");
    pid_t found = 0;
    while (const dirent* entry = tasks ? readdir(tasks) : nullptr) {
        std::ifstream name(std::string("/proc/self/task/") + entry->d_name + "/comm");
        std::string comm;
        if (std::getline(name, comm) && comm == "app.velto.audio")
            found = pid_t(std::atoi(entry->d_name));
    }
    if (tasks)
        closedir(tasks);
    return found;
}

uint64_t voluntarySwitches(pid_t thread) {
    std::ifstream status("/proc/self/task/" + std::to_string(thread) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with("voluntary_ctxt_switches:"))
            return std::stoull(line.substr(std::strlen("voluntary_ctxt_switches:")));
    return 0;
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
    const uint64_t before = voluntarySwitches(thread);
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const uint64_t after = voluntarySwitches(thread);
    std::printf("a stopped device: %.1f wake-ups a second of its output thread (goal 0)\n",
                double(after - before) / 2);
}

} // namespace

int main(int argc, char** argv) {
    VLBenchmarkInitializeInterleaved(argc, argv);
    VLBenchmarkRegisterProcessCPU("BM_Device", BM_Device, 1, benchmark::kMillisecond);
    VLBenchmarkRegisterProcessCPU("BM_RenderAlone", BM_RenderAlone, 1, benchmark::kMillisecond);
    VLBenchmarkReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatio("4 s of 8 voices at 48 kHz through the device", "BM_Device", "BM_RenderAlone", 1.5);
    printStoppedWakeUps();
    benchmark::Shutdown();
    return 0;
}
