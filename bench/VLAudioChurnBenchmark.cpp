// The audio graph under churn, as a widget that plays sound effects makes it: groups of nodes made and
// dropped all the time, half of them feedback echoes (oscillator → gain → delay (1 s at most) ⇄ gain 0.5,
// delay → destination), the other half plain (oscillator → gain → destination); each oscillator plays
// 50 ms. The script's side runs on the same thread: it makes each group when its time comes, as commands
// into a rendering context, and releases it a second later (its collector finding the group dropped);
// the context renders through renderQuantum at 48 kHz, and the garbage is collected after each quantum.
// Everything is measured in the process's CPU time on one core. Rows:
// - a quantum with 5,000 silent echoes released but for their gain, against the same 64 playing voices
//   without them (goal ≤ 1.5×);
// - 100 groups a second for 60 s: the part of a core rendering takes (goal ≤ 0.9, so that the clock
//   keeps within 10 % of real time) and the resident memory it gains after its first 10 s (goal ≤ 60 MiB);
// - the 10 s after the churn stops, its last second of groups never released: the part of a core
//   (goal ≤ 0.1);
// - the groups a second one core keeps in real time (goal ≥ 500).
// Run pinned: taskset -c 2 VLAudioChurnBenchmark.

#include "Modules/Audio/Graph/VLAudioConstantSourceNode.h"
#include "Modules/Audio/Graph/VLAudioContext.h"
#include "Modules/Audio/Graph/VLAudioDestinationNode.h"
#include "Modules/Audio/Graph/VLAudioGainNode.h"
#include "Modules/Audio/Nodes/VLAudioDelayNode.h"
#include "Modules/Audio/Nodes/VLAudioOscillatorNode.h"
#include "Modules/Audio/Nodes/VLAudioWaveTable.h"
#include "bench/Support/VLBenchmarkInterleaving.h"
#include "bench/Support/VLBenchmarkRegistration.h"
#include "bench/Support/VLBenchmarkReporter.h"
#include "bench/Support/VLBenchmarkResidentBytes.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <ctime>
#include <deque>
#include <memory>
#include <vector>

namespace {

using VLAudio::Context;
using VLAudio::Node;

constexpr float kSampleRate = 48000;
constexpr uint64_t kQuantaPerSecond = uint64_t(kSampleRate) / VLAudio::kRenderQuantumFrames; // 375
constexpr int kVoices = 64;
constexpr int kSilentLoops = 5000;

double processSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

template <typename T>
std::shared_ptr<T> addNode(Context& context) {
    auto node = std::make_shared<T>(context);
    context.add(node);
    return node;
}

// One group as the script makes it: the nodes, made here, and one command that wires and plays them.
std::vector<std::shared_ptr<Node>> makeGroup(Context& context, bool echo, double now) {
    auto oscillator = addNode<VLAudio::OscillatorNode>(context);
    auto gain = addNode<VLAudio::GainNode>(context);
    VLAudio::PropertyValue wave;
    wave.object = VLAudio::WaveTable::standard("sine");
    std::vector<std::shared_ptr<Node>> group{oscillator, gain};
    std::shared_ptr<VLAudio::DelayNode> delay;
    std::shared_ptr<VLAudio::GainNode> feedback;
    if (echo) {
        delay = std::make_shared<VLAudio::DelayNode>(context, 1.0);
        context.add(delay);
        feedback = addNode<VLAudio::GainNode>(context);
        group.insert(group.end(), {delay, feedback});
    }
    context.perform([=](Context& graph) {
        oscillator->setProperty("wave", wave);
        gain->gain().setValue(0.01f, 0);
        oscillator->connect(0, gain.get(), 0);
        if (delay) {
            feedback->gain().setValue(0.5f, 0);
            gain->connect(0, delay.get(), 0);
            delay->connect(0, feedback.get(), 0);
            feedback->connect(0, delay.get(), 0);
            delay->connect(0, graph.destination(), 0);
        } else {
            gain->connect(0, graph.destination(), 0);
        }
        oscillator->start(now, 0, -1);
        oscillator->stop(now + 0.05);
    });
    return group;
}

void release(Context& context, std::vector<std::shared_ptr<Node>> group) {
    context.perform([group = std::move(group)](Context&) {
        for (const std::shared_ptr<Node>& node : group)
            node->setReleased(true);
    });
}

// A rendering context with the script's side of the churn.
class Churn {
public:
    Churn() : _context(std::make_shared<Context>(kSampleRate, 2, 0)) { _context->setRendering(true); }
    ~Churn() {
        _context->setRendering(false);
        _context->collectGarbage();
    }

    // `seconds` of sound with `rate` groups a second; groups are released a second after they were made
    // unless `releasing` is false.
    void run(double seconds, double rate, bool releasing = true) {
        const auto quanta = uint64_t(seconds * double(kQuantaPerSecond));
        for (uint64_t quantum = 0; quantum < quanta; ++quantum) {
            const double now = double(_context->currentFrame()) / double(kSampleRate);
            for (; _due <= now && rate > 0; _due += 1 / rate, ++_made)
                _dropped.push_back({now, makeGroup(*_context, _made % 2 == 0, now)});
            while (releasing && !_dropped.empty() && _dropped.front().made + 1 <= now) {
                release(*_context, std::move(_dropped.front().nodes));
                _dropped.pop_front();
            }
            _context->renderQuantum(_bus);
            _context->collectGarbage();
        }
        _due = double(_context->currentFrame()) / double(kSampleRate);
    }

private:
    struct Dropped {
        double made;
        std::vector<std::shared_ptr<Node>> nodes;
    };
    std::shared_ptr<Context> _context;
    VLAudio::Bus _bus{2};
    std::deque<Dropped> _dropped;
    double _due = 0;
    uint64_t _made = 0;
};

// The part of a core that `seconds` of sound took.
template <typename Run>
double coreShare(double seconds, Run run) {
    const double start = processSeconds();
    run();
    return (processSeconds() - start) / seconds;
}

// 64 constant voices into the destination, and `loops` echoes that have died away: released but for
// their gain, which the script still holds.
void BM_Voices(benchmark::State& state, int loops) {
    for (auto _ : state) {
        state.PauseTiming();
        auto context = std::make_shared<Context>(kSampleRate, 2, 0);
        for (int voice = 0; voice < kVoices; ++voice) {
            auto source = addNode<VLAudio::ConstantSourceNode>(*context);
            source->offset().setValue(1.0f / kVoices, 0);
            source->connect(0, context->destination(), 0);
            source->start(0, 0, -1);
        }
        std::vector<std::shared_ptr<Node>> held;
        for (int loop = 0; loop < loops; ++loop) {
            std::vector<std::shared_ptr<Node>> group = makeGroup(*context, true, 0);
            held.push_back(group[1]);
            for (const std::shared_ptr<Node>& node : group)
                node->setReleased(node != group[1]);
        }
        context->setRendering(true);
        VLAudio::Bus bus(2);
        for (uint64_t quantum = 0; quantum < 2 * kQuantaPerSecond; ++quantum) // the echoes die away
            context->renderQuantum(bus);
        state.ResumeTiming();
        for (uint64_t quantum = 0; quantum < 10 * kQuantaPerSecond; ++quantum)
            context->renderQuantum(bus);
        benchmark::DoNotOptimize(bus.channel(0));
        state.PauseTiming();
        context->setRendering(false);
        context->collectGarbage();
        held.clear();
        context.reset(); // freeing 5,000 echoes is not rendering
        state.ResumeTiming();
    }
}

void BM_SilentLoops(benchmark::State& state) {
    BM_Voices(state, kSilentLoops);
}

void BM_NoLoops(benchmark::State& state) {
    BM_Voices(state, 0);
}

void printSustainedChurn() {
    Churn churn;
    churn.run(10, 100);
    const size_t settled = VLBenchmarkResidentBytes();
    const double share = coreShare(50, [&] { churn.run(50, 100); });
    const double gained = (double(VLBenchmarkResidentBytes()) - double(settled)) / 1048576.0;
    std::printf("100 groups a second for 60 s, the part of a core rendering takes: %.3f (goal <= 0.9)\n",
                share);
    std::printf("100 groups a second, resident memory gained from 10 s to 60 s: %.1f MiB (goal <= 60)\n",
                gained);
    churn.run(1, 100, false);
    churn.run(10, 0, false); // the idle context settles
    const double idle = coreShare(10, [&] { churn.run(10, 0, false); });
    std::printf("idle 10 s after the churn, its last groups never released, the part of a core: %.4f "
                "(goal <= 0.1)\n",
                idle);
}

// The rates doubled from 125 groups a second while 10 s of sound take less than 10 s of the core.
void printKeptRate() {
    double kept = 0;
    for (double rate = 125; rate <= 64000; rate *= 2) {
        Churn churn;
        if (coreShare(10, [&] { churn.run(10, rate); }) >= 1)
            break;
        kept = rate;
    }
    std::printf("groups a second one core keeps in real time: %.0f (goal >= 500)\n", kept);
}

} // namespace

int main(int argc, char** argv) {
    VLBenchmarkInitializeInterleaved(argc, argv);
    VLBenchmarkRegisterProcessCPU("BM_SilentLoops", BM_SilentLoops, 1, benchmark::kMillisecond);
    VLBenchmarkRegisterProcessCPU("BM_NoLoops", BM_NoLoops, 1, benchmark::kMillisecond);
    VLBenchmarkReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatio("10 s of 64 voices beside 5,000 silent released echoes", "BM_SilentLoops",
                        "BM_NoLoops", 1.5);
    benchmark::Shutdown();
    printSustainedChurn();
    printKeptRate();
    return 0;
}
