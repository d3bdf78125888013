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
#include "Modules/Audio/Graph/VLAudioParam.h"
#include "Modules/Audio/Graph/VLAudioScheduledSourceNode.h"
#include "Modules/Audio/Nodes/VLAudioBiquadFilterNode.h"
#include "Modules/Audio/Nodes/VLAudioNodeFactory.h"
#include "Modules/Audio/Nodes/VLAudioOscillatorNode.h"
#include "Modules/Audio/Nodes/VLAudioWaveTable.h"
#include "Platform/Foundation/VLMainQueue.h"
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
#include <tuple>
#include <vector>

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

// The graph of 1000 pairs through the native methods, then released; `c` names the context.
constexpr const char* kNativeGraph = R"((() => {
    const ids = [];
    for (let i = 0; i < 1000; ++i) {
        const o = audio.createNode(c, 'Oscillator'), g = audio.createNode(c, 'Gain');
        audio.connect(c, o, 0, g, 0);
        audio.connect(c, g, 0, 1, 0);
        audio.setParamValue(c, o, 0, 440 + i);
        audio.automate(c, g, 0, 'set', 0, 0);
        audio.automate(c, g, 0, 'linear', 0.1, 1);
        audio.automate(c, g, 0, 'exponential', 0.2, 0.5);
        audio.automate(c, g, 0, 'target', 0.3, 0, 0.1);
        audio.start(c, o, 0);
        ids.push(o, g);
    }
    for (const id of ids)
        audio.releaseNode(c, id);
    return '';
})())";

// The same graph through the Web Audio classes; the nodes go when the script drops them.
constexpr const char* kClassesGraph = R"((() => {
    const context = new OfflineAudioContext(1, 128, 48000);
    for (let i = 0; i < 1000; ++i) {
        const o = new OscillatorNode(context, {frequency: 440 + i}), g = new GainNode(context);
        o.connect(g).connect(context.destination);
        g.gain.setValueAtTime(0, 0).linearRampToValueAtTime(1, 0.1).exponentialRampToValueAtTime(0.5, 0.2)
            .setTargetAtTime(0, 0.3, 0.1);
        o.start(0);
    }
    dropped.register(context, 0);
    return '';
})())";

// Widgets that run the graph scripts, one per iteration: one whose script made the native object, one that
// leaves it to the classes. Both collect their garbage off the clock after each turn, and the classes'
// widget waits there until its dropped context has been finalized: the finalizers run on the script's
// thread some time after a collection, and would otherwise land in whichever turn comes next, of either
// side. Each side runs one turn before it is measured, so no measured turn grows the heap or compiles.
class GraphRun {
public:
    GraphRun()
        : _native(std::map<std::string, std::string>{
              {"index.js", "globalThis.audio = new VeltoRuntime.Audio();"}}),
          _classes(std::map<std::string, std::string>{{"index.js", "globalThis.dropped = new "
                                                                   "FinalizationRegistry(() => "
                                                                   "postMessage('dropped', 0));"}},
                   {}, {"dropped"}) {
        native(nullptr);
        classes(nullptr);
    }

    // One turn of each side; only the graph's own work is timed, when there is a state.
    void native(benchmark::State* state) {
        pause(state);
        _native.evaluate(
            "globalThis.c = audio.createContext({sampleRate: 48000, offline: {channels: 1, length: "
            "128}}, {}).id; ''");
        resume(state);
        _native.evaluate(kNativeGraph);
        pause(state);
        _native.evaluate("audio.closeContext(c); ''");
        _native.collectGarbage();
        resume(state);
    }
    void classes(benchmark::State* state) {
        const bool threw = _classes.evaluate(kClassesGraph) != "";
        pause(state);
        // The finalizer of the dropped context tells the main queue.
        const size_t before = _classes.messages().size();
        _classes.collectGarbage();
        const bool finalized = VLMainQueue::runUntil([&] { return _classes.messages().size() > before; });
        _classes.settle();
        resume(state);
        if (state && (threw || !finalized))
            state->SkipWithError(threw ? "the script threw" : "the dropped context was not finalized");
    }

private:
    static void pause(benchmark::State* state) {
        if (state)
            state->PauseTiming();
    }
    static void resume(benchmark::State* state) {
        if (state)
            state->ResumeTiming();
    }

    VLTestWidget _native;
    VLTestWidget _classes;
};

GraphRun* graphRun = nullptr;

void BM_GraphNative(benchmark::State& state) {
    for (auto _ : state)
        graphRun->native(&state);
}

void BM_GraphClasses(benchmark::State& state) {
    for (auto _ : state)
        graphRun->classes(&state);
}

// The same operations in C++: the nodes made by the factory and added, the changes as commands.
void floorGraph(VLAudio::Context& context) {
    std::vector<std::shared_ptr<VLAudio::Node>> nodes;
    for (int i = 0; i < 1000; ++i) {
        std::shared_ptr<VLAudio::Node> oscillator = VLAudio::makeNode(context, "Oscillator", {});
        std::shared_ptr<VLAudio::Node> gain = VLAudio::makeNode(context, "Gain", {});
        context.add(oscillator);
        context.add(gain);
        context.perform([oscillator, gain](VLAudio::Context&) { oscillator->connect(0, gain.get(), 0); });
        context.perform([gain](VLAudio::Context& graph) { gain->connect(0, graph.destination(), 0); });
        VLAudio::Param* frequency = oscillator->parameters()[0].get();
        frequency->storeValue(float(440 + i));
        context.perform(
            [oscillator, frequency, i](VLAudio::Context&) { frequency->setValue(float(440 + i), 0); });
        VLAudio::Param* level = gain->parameters()[0].get();
        for (const auto& [kind, time, value, extra] :
             {std::tuple{VLAudio::Param::Event::SetValue, 0.0, 0.0f, 0.0},
              std::tuple{VLAudio::Param::Event::LinearRamp, 0.1, 1.0f, 0.0},
              std::tuple{VLAudio::Param::Event::ExponentialRamp, 0.2, 0.5f, 0.0},
              std::tuple{VLAudio::Param::Event::Target, 0.3, 0.0f, 0.1}}) {
            VLAudio::Param::Event event;
            event.kind = kind;
            event.time = time;
            event.value = value;
            event.timeConstant = extra;
            context.perform([gain, level, event](VLAudio::Context&) { level->insertEvent(event); });
        }
        auto source = std::static_pointer_cast<VLAudio::ScheduledSourceNode>(oscillator);
        context.perform([source](VLAudio::Context&) { source->start(0, 0, -1); });
        nodes.push_back(std::move(oscillator));
        nodes.push_back(std::move(gain));
    }
    for (std::shared_ptr<VLAudio::Node>& node : nodes) {
        context.perform([node](VLAudio::Context&) { node->setReleased(true); });
        context.collectGarbage();
        node.reset();
    }
}

void BM_GraphFloor(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto context = std::make_shared<VLAudio::Context>(48000.0f, 1, 128);
        state.ResumeTiming();
        floorGraph(*context);
        state.PauseTiming();
        context.reset();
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
    GraphRun graph;
    graphRun = &graph;
    // A turn of the floor before it is measured, as the scripts have.
    floorGraph(*std::make_shared<VLAudio::Context>(48000.0f, 1, 128));
    VLBenchmarkRegisterProcessCPU("BM_GraphNative", BM_GraphNative, 1, benchmark::kMillisecond);
    VLBenchmarkRegisterProcessCPU("BM_GraphClasses", BM_GraphClasses, 1, benchmark::kMillisecond);
    VLBenchmarkRegisterProcessCPU("BM_GraphFloor", BM_GraphFloor, 1, benchmark::kMillisecond);
    VLBenchmarkReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatio("60 s of 8 filtered square voices rendered through the binding", "BM_Binding",
                        "BM_Floor", 1.1);
    reporter.printRatio("1000 oscillator and gain pairs through the native methods", "BM_GraphNative",
                        "BM_GraphFloor", 3);
    reporter.printRatio("The same graph through the Web Audio classes", "BM_GraphClasses", "BM_GraphNative",
                        2);
    benchmark::Shutdown();
    return 0;
}
