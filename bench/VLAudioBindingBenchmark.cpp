// Offline rendering through the Audio binding against the render loop alone: 60 s at 48 kHz of 8 voices,
// each a square oscillator through a 2000 Hz low-pass and a gain of 0.125 into a stereo destination, built
// in C++ on a context that a widget made with createContext and rendered with startRendering until
// "complete" has reached the script. The floor, in the same run, renders the same graph on a plain context
// through renderQuantum, copied into plain buffers from calloc. Prints the medians of the process CPU
// time and their ratio. Goal: ≤ 1.1×. Run pinned: taskset -c 2,3 VLAudioBindingBenchmark.

#include "Core/Engine/Binding/VLJSBindingFunctions.h"
#include "Modules/Audio/Binding/VLAudioJSBinding.h"
#include "Modules/Audio/Graph/VLAudioContext.h"
#include "Modules/Audio/Graph/VLAudioDestinationNode.h"
#include "Modules/Audio/Graph/VLAudioGainNode.h"
#include "Modules/Audio/Nodes/VLAudioBiquadFilterNode.h"
#include "Modules/Audio/Nodes/VLAudioOscillatorNode.h"
#include "Modules/Audio/Nodes/VLAudioWaveTable.h"
#include "Tests/Support/VLTestWidget.h"
#include "bench/Support/VLBenchmarkInterleaving.h"
#include "bench/Support/VLBenchmarkRegistration.h"
#include "bench/Support/VLBenchmarkReporter.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>

namespace {

constexpr float kSampleRate = 48000;
constexpr int kVoices = 8;
constexpr uint64_t kQuanta = 60 * uint64_t(kSampleRate) / VLAudio::kRenderQuantumFrames;
constexpr uint64_t kFrames = kQuanta * VLAudio::kRenderQuantumFrames;

// Voice v's pitch: three octaves from 110 Hz in equal steps.
float voiceFrequency(int voice) {
    return float(110 * std::exp2(3.0 * voice / (kVoices - 1)));
}

// The eight voices on the context, which is not rendering: every command runs at once.
void addVoices(VLAudio::Context& context) {
    for (int voice = 0; voice < kVoices; ++voice) {
        auto oscillator = std::make_shared<VLAudio::OscillatorNode>(context);
        auto filter = std::make_shared<VLAudio::BiquadFilterNode>(context);
        auto gain = std::make_shared<VLAudio::GainNode>(context);
        context.add(oscillator);
        context.add(filter);
        context.add(gain);
        VLAudio::PropertyValue wave;
        wave.object = VLAudio::WaveTable::standard("square");
        oscillator->setProperty("wave", wave);
        oscillator->frequency().setValue(voiceFrequency(voice), 0);
        filter->frequency().setValue(2000, 0);
        gain->gain().setValue(0.125f, 0);
        oscillator->connect(0, filter.get(), 0);
        filter->connect(0, gain.get(), 0);
        gain->connect(0, context.destination(), 0);
        oscillator->start(0, 0, -1);
    }
}

// One widget for the whole run; each iteration makes a context, renders it and closes it.
class BindingRun {
public:
    BindingRun()
        : _widget(std::map<std::string, std::string>{
              {"index.js", "globalThis.audio = new VeltoRuntime.Audio(); globalThis.completed = 0; "
                           "globalThis.listener = {complete: buffer => { completed++; "
                           "audio.releaseBuffer(buffer.id); }};"}}) {
        _widget.inspect("audio", [&](JSContextRef ctx, JSValueRef value) {
            _binding = VLJSBindingGetObjectOfClass<VLAudioJSBinding>(ctx, value);
        });
    }

    void iteration(benchmark::State& state) {
        state.PauseTiming();
        const std::string id = _widget.evaluate(
            "String(audio.createContext({sampleRate: 48000, offline: {channels: 2, length: " +
            std::to_string(kFrames) + "}}, listener).id)");
        std::shared_ptr<VLAudio::Context> context;
        _widget.perform([&] {
            context = _binding->contextWithId(std::stod(id));
            addVoices(*context);
        });
        state.ResumeTiming();
        _widget.evaluate("audio.startRendering(" + id + "); ''");
        // The rendering flag goes down on the JavaScript thread just before "complete" is called.
        while (context->isRendering())
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        _widget.settle();
        state.PauseTiming();
        if (_widget.evaluate("String(completed)") == "0")
            state.SkipWithError("no completion");
        _widget.evaluate("completed = 0; audio.closeContext(" + id + "); ''");
        _widget.perform([&] { context.reset(); });
        state.ResumeTiming();
    }

private:
    VLTestWidget _widget;
    VLAudioJSBinding* _binding = nullptr;
};

BindingRun* bindingRun = nullptr;

void BM_Binding(benchmark::State& state) {
    for (auto _ : state)
        bindingRun->iteration(state);
}

// A rendering's samples go to new storage each time, as the binding's do: zeros from calloc, whose pages
// the copy faults in.
void BM_Floor(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        VLAudio::Context context(kSampleRate, 2, kFrames);
        addVoices(context);
        VLAudio::Bus bus(2);
        context.setRendering(true);
        state.ResumeTiming();
        float* channels[2] = {static_cast<float*>(std::calloc(kFrames, sizeof(float))),
                              static_cast<float*>(std::calloc(kFrames, sizeof(float)))};
        for (uint64_t position = 0; position < kFrames; position += VLAudio::kRenderQuantumFrames) {
            context.renderQuantum(bus);
            for (uint32_t channel = 0; channel < 2; ++channel)
                std::memcpy(channels[channel] + position, bus.channel(channel),
                            VLAudio::kRenderQuantumFrames * sizeof(float));
        }
        benchmark::DoNotOptimize(channels[0]);
        benchmark::DoNotOptimize(channels[1]);
        // The binding's storage is freed later, when the script's buffers are collected.
        state.PauseTiming();
        std::free(channels[0]);
        std::free(channels[1]);
        context.setRendering(false);
        context.collectGarbage();
        state.ResumeTiming();
    }
}

} // namespace

int main(int argc, char** argv) {
    VLBenchmarkInitializeInterleaved(argc, argv);
    BindingRun run;
    bindingRun = &run;
    VLBenchmarkRegisterProcessCPU("BM_Binding", BM_Binding, 1, benchmark::kMillisecond);
    VLBenchmarkRegisterProcessCPU("BM_Floor", BM_Floor, 1, benchmark::kMillisecond);
    VLBenchmarkReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatio("60 s of 8 filtered square voices rendered through the binding", "BM_Binding",
                        "BM_Floor", 1.1);
    benchmark::Shutdown();
    return 0;
}
