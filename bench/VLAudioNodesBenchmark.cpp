// Sources and filters through the graph against their DSP: 8 voices, each a square oscillator (110 to 880
// Hz) through a 2000 Hz low-pass with Q 1 and a gain of 0.125, into a stereo destination; 60 s at 48 kHz
// rendered offline through Context::renderQuantum. The floor, in the same run, is that DSP in a plain loop:
// the same wave table read with linear interpolation from an f64 phase, the biquad in direct form with f64
// state and the same constant coefficients, the gain, and the sum into both channels. Prints the medians of
// the process CPU time and their ratio. Goal: ≤ 1.5×. Run pinned: taskset -c 2 VLAudioNodesBenchmark.

#include "Modules/Audio/Graph/VLAudioContext.h"
#include "Modules/Audio/Graph/VLAudioDestinationNode.h"
#include "Modules/Audio/Graph/VLAudioGainNode.h"
#include "Modules/Audio/Nodes/VLAudioBiquadFilterNode.h"
#include "Modules/Audio/Nodes/VLAudioOscillatorNode.h"
#include "Modules/Audio/Nodes/VLAudioWaveTable.h"
#include "bench/Support/VLBenchmarkAudioRendering.h"
#include "bench/Support/VLBenchmarkInterleaving.h"
#include "bench/Support/VLBenchmarkRegistration.h"
#include "bench/Support/VLBenchmarkReporter.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr float kSampleRate = 48000;
constexpr int kVoices = 8;
constexpr uint64_t kQuanta = 60 * uint64_t(kSampleRate) / VLAudio::kRenderQuantumFrames;
constexpr float kCutoff = 2000;
constexpr float kLevel = 0.125f;

// Voice v's pitch: three octaves from 110 Hz in equal steps.
float voiceFrequency(int voice) {
    return float(110 * std::exp2(3.0 * voice / (kVoices - 1)));
}

void BM_Nodes(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto context =
            std::make_shared<VLAudio::Context>(kSampleRate, 2, kQuanta * VLAudio::kRenderQuantumFrames);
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
            filter->frequency().setValue(kCutoff, 0);
            gain->gain().setValue(kLevel, 0);
            oscillator->connect(0, filter.get(), 0);
            filter->connect(0, gain.get(), 0);
            gain->connect(0, context->destination(), 0);
            oscillator->start(0, 0, -1);
        }
        VLBenchmarkRenderQuanta(state, *context, kQuanta);
    }
}

struct Voice {
    const float* table;
    double phase = 0, phaseStep;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
};

void BM_Floor(benchmark::State& state) {
    const auto square = VLAudio::WaveTable::standard("square");
    const VLAudio::BiquadCoefficients c = VLAudio::BiquadFilterNode::coefficients(
        VLAudio::BiquadFilterNode::Lowpass, kSampleRate, kCutoff, 1, 0, 0);
    constexpr size_t kFrames = VLAudio::kRenderQuantumFrames;
    constexpr auto kTableSize = double(VLAudio::WaveTable::kTableSize);
    std::array<std::vector<float>, 2> channels{std::vector<float>(kFrames), std::vector<float>(kFrames)};
    for (auto _ : state) {
        std::vector<Voice> voices;
        for (int voice = 0; voice < kVoices; ++voice)
            voices.push_back({square->table(voiceFrequency(voice), kSampleRate), 0,
                              double(voiceFrequency(voice)) / double(kSampleRate)});
        for (uint64_t quantum = 0; quantum < kQuanta; ++quantum) {
            std::fill(channels[0].begin(), channels[0].end(), 0.0f);
            std::fill(channels[1].begin(), channels[1].end(), 0.0f);
            for (Voice& v : voices) {
                for (size_t i = 0; i < kFrames; ++i) {
                    const double position = v.phase * kTableSize;
                    const auto k = size_t(position);
                    const float sample =
                        v.table[k] + float(position - double(k)) * (v.table[k + 1] - v.table[k]);
                    v.phase += v.phaseStep; // below one cycle a frame
                    if (v.phase >= 1.0)
                        v.phase -= 1.0;
                    const double x = sample;
                    const double y = c.b0 * x + c.b1 * v.x1 + c.b2 * v.x2 - c.a1 * v.y1 - c.a2 * v.y2;
                    v.x2 = v.x1;
                    v.x1 = x;
                    v.y2 = v.y1;
                    v.y1 = y;
                    const float out = float(y) * kLevel;
                    channels[0][i] += out;
                    channels[1][i] += out;
                }
            }
            benchmark::DoNotOptimize(channels[0].data());
            benchmark::DoNotOptimize(channels[1].data());
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    VLBenchmarkInitializeInterleaved(argc, argv);
    VLBenchmarkRegisterProcessCPU("BM_Nodes", BM_Nodes, 1, benchmark::kMillisecond);
    VLBenchmarkRegisterProcessCPU("BM_Floor", BM_Floor, 1, benchmark::kMillisecond);
    VLBenchmarkReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatio("60 s of 8 filtered square voices at 48 kHz", "BM_Nodes", "BM_Floor", 1.5);
    benchmark::Shutdown();
    return 0;
}
