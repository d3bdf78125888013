// The convolver and the analyser against their DSP on kissfft.
//
// Convolver: a stereo input through a 1 s true-stereo (four-channel) kernel at 48 kHz, 10 s rendered through
// the node with Context::renderQuantum. The floor is the same uniformly partitioned overlap-save written
// directly on kiss_fftr with kissfft's own complex layout, in a plain loop: per 128 frames, 2 forward FFTs
// of 256 points, 4 × 375 complex multiply-accumulates of 129 bins, and 2 inverse FFTs. Goal: ≤ 1.3×.
//
// Analyser: 1000 reads of a 2048-point spectrum in dB, each after a new quantum (rendering it is not timed).
// The floor is the Blackman window, one kiss_fftr and the magnitudes in dB on the same samples. Goal: ≤ 1.5×.
//
// Prints the medians of the process CPU time and their ratios. Run pinned: taskset -c 2
// VLAudioConvolverBenchmark.

#include "Modules/Audio/Graph/VLAudioBufferData.h"
#include "Modules/Audio/Graph/VLAudioContext.h"
#include "Modules/Audio/Graph/VLAudioDestinationNode.h"
#include "Modules/Audio/Nodes/VLAudioAnalyserNode.h"
#include "Modules/Audio/Nodes/VLAudioBufferSourceNode.h"
#include "Modules/Audio/Nodes/VLAudioConvolverKernel.h"
#include "Modules/Audio/Nodes/VLAudioConvolverNode.h"
#include "bench/Support/VLBenchmarkAudioRendering.h"
#include "bench/Support/VLBenchmarkInterleaving.h"
#include "bench/Support/VLBenchmarkRegistration.h"
#include "bench/Support/VLBenchmarkReporter.h"

#include <benchmark/benchmark.h>
#include <kiss_fftr.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

namespace {

constexpr float kSampleRate = 48000;
constexpr size_t kQuantum = VLAudio::kRenderQuantumFrames;
// Overlap-save works on blocks of two quanta, 256 frames: the previous quantum followed by the new
// one. The circular convolution of such a block with a 128-tap segment padded to 256 leaves the
// last 128 outputs free of wrap-around.
constexpr size_t kBlock = 2 * kQuantum;
// A real FFT of 256 points gives N/2 + 1 = 129 distinct complex bins, from DC to Nyquist.
constexpr size_t kBins = kQuantum + 1;
// 10 × 48,000 is computed before dividing by 128, so the result is exactly 3,750 quanta, or
// 480,000 frames.
constexpr uint64_t kConvolvedQuanta = 10 * uint64_t(kSampleRate) / kQuantum;
// There are 375 segments of 128 taps, so the kernel holds 48,000 frames.
constexpr size_t kSegments = size_t(kSampleRate) / kQuantum; // a 1 s response
constexpr int kReads = 1000;
constexpr size_t kSpectrumPoints = 2048;

// A linear congruential generator that wraps modulo 2^32. Engine and floor pass the same seeds, so
// both convolve identical samples.
std::vector<float> noise(size_t frames, uint32_t seed) {
    std::vector<float> samples(frames);
    for (float& sample : samples) {
        seed = seed * 1664525u + 1013904223u;
        // Bits 8 to 31 of the state give a value in [0, 1). This is shifted to [−0.5, 0.5) and
        // scaled to [−0.05, 0.05).
        sample = (float(seed >> 8) / float(1 << 24) - 0.5f) * 0.1f;
    }
    return samples;
}

// Channels of samples that a BufferData points into.
struct Buffer {
    // The vectors own the samples, and data keeps raw pointers into them. Those pointers stay
    // valid while channels grows, because moving an inner vector keeps its heap storage.
    std::vector<std::vector<float>> channels;
    std::shared_ptr<VLAudio::BufferData> data = std::make_shared<VLAudio::BufferData>();

    // Each channel uses seed + c, so the channels of one buffer differ from one another.
    Buffer(size_t channelCount, size_t frames, uint32_t seed) {
        data->sampleRate = kSampleRate;
        data->length = frames;
        for (size_t c = 0; c < channelCount; ++c) {
            channels.push_back(noise(frames, seed + uint32_t(c)));
            data->channels.push_back(channels.back().data());
        }
    }
};

// A stereo noise loop of one second, the convolution's input.
std::shared_ptr<VLAudio::BufferSourceNode> addLoopedInput(VLAudio::Context& context, const Buffer& input) {
    auto source = std::make_shared<VLAudio::BufferSourceNode>(context);
    context.add(source);
    VLAudio::PropertyValue buffer, loop;
    buffer.buffer = input.data;
    loop.number = 1;
    source->setProperty("buffer", buffer);
    source->setProperty("loop", loop);
    // The buffer is one second long and looped, so 10 s of rendering reads it ten times.
    source->start(0, 0, -1);
    return source;
}

void BM_Convolver(benchmark::State& state) {
    // The input is 48,000 stereo frames, and the response is 4 channels of 375 × 128 = 48,000
    // frames.
    const Buffer input(2, size_t(kSampleRate), 1);
    const Buffer response(4, kSegments * kQuantum, 10);
    for (auto _ : state) {
        // The context, the graph and the kernel partitioning are all built while timing is paused.
        state.PauseTiming();
        auto context = std::make_shared<VLAudio::Context>(kSampleRate, 2, kConvolvedQuanta * kQuantum);
        auto source = addLoopedInput(*context, input);
        auto convolver = std::make_shared<VLAudio::ConvolverNode>(*context);
        context->add(convolver);
        VLAudio::PropertyValue kernel;
        kernel.object = VLAudio::ConvolverKernel::make(*response.data, false, kSampleRate);
        convolver->setProperty("kernel", kernel);
        source->connect(0, convolver.get(), 0);
        convolver->connect(0, context->destination(), 0);
        VLBenchmarkRenderQuanta(state, *context, kConvolvedQuanta);
    }
}

// acc += x × h, bin by bin, in kissfft's interleaved complex layout.
void multiplyAccumulate(kiss_fft_cpx* __restrict acc, const kiss_fft_cpx* __restrict x,
                        const kiss_fft_cpx* __restrict h) {
    // This is the complex product (a + bi)(c + di) = (ac − bd) + (ad + bc)i added into acc. The
    // __restrict qualifiers require that acc aliases neither x nor h.
    for (size_t k = 0; k < kBins; ++k) {
        acc[k].r += x[k].r * h[k].r - x[k].i * h[k].i;
        acc[k].i += x[k].r * h[k].i + x[k].i * h[k].r;
    }
}

void BM_ConvolverFloor(benchmark::State& state) {
    const Buffer input(2, size_t(kSampleRate), 1);
    const Buffer response(4, kSegments * kQuantum, 10);
    // In kiss_fftr_alloc the second argument selects direction: 0 is forward and 1 is inverse.
    kiss_fftr_cfg forward = kiss_fftr_alloc(int(kBlock), 0, nullptr, nullptr);
    kiss_fftr_cfg inverse = kiss_fftr_alloc(int(kBlock), 1, nullptr, nullptr);
    // Each kernel channel is split into 375 segments of 128 taps. Each segment is zero-padded to
    // 256 and transformed once, outside the timed loop.
    std::vector<std::vector<kiss_fft_cpx>> kernel(4, std::vector<kiss_fft_cpx>(kSegments * kBins));
    std::vector<float> block(kBlock);
    for (size_t c = 0; c < 4; ++c) {
        for (size_t j = 0; j < kSegments; ++j) {
            std::fill(block.begin(), block.end(), 0.0f);
            std::copy_n(response.channels[c].data() + j * kQuantum, kQuantum, block.begin());
            kiss_fftr(forward, block.data(), kernel[c].data() + j * kBins);
        }
    }
    // out holds the 128 left samples followed by the 128 right samples.
    std::vector<float> out(2 * kQuantum), outputBlock(kBlock);
    for (auto _ : state) {
        // The time-domain blocks and the spectrum ring start at zero on every iteration, so each
        // run begins from silence.
        std::vector<std::vector<float>> blocks(2, std::vector<float>(kBlock));
        // Per input channel, the ring holds the spectra of the last 375 input blocks, one slot of
        // 129 bins each.
        std::vector<std::vector<kiss_fft_cpx>> ring(2, std::vector<kiss_fft_cpx>(kSegments * kBins));
        std::vector<kiss_fft_cpx> acc(kBins);
        // position is the ring slot of the newest spectrum, and read is the offset into the
        // one-second input.
        size_t position = 0, read = 0;
        for (uint64_t quantum = 0; quantum < kConvolvedQuanta; ++quantum) {
            // The newest slot moves backwards: the first quantum gives (0 + 374) % 375 = 374.
            // Walking forwards from position then pairs the newest spectrum with kernel segment 0
            // and older spectra with later segments. Slots not yet filled are still zero and
            // contribute nothing.
            position = (position + kSegments - 1) % kSegments;
            for (size_t c = 0; c < 2; ++c) {
                // The old second half slides to the front and the new quantum fills the back,
                // forming the 256-frame overlap-save block.
                std::copy(blocks[c].begin() + kQuantum, blocks[c].end(), blocks[c].begin());
                std::copy_n(input.channels[c].data() + read, kQuantum, blocks[c].begin() + kQuantum);
                kiss_fftr(forward, blocks[c].data(), ring[c].data() + position * kBins);
            }
            // Since 48,000 / 128 = 375 exactly, read runs 0, 128, … 47,872 and then back to 0, and
            // no quantum straddles the end of the loop.
            read = (read + kQuantum) % input.channels[0].size();
            // Left: input 0 with kernel 0 and input 1 with kernel 2; right: kernels 1 and 3.
            for (size_t side = 0; side < 2; ++side) {
                // The accumulator is cleared for each output side, because it sums both inputs'
                // contributions for that side.
                std::fill(acc.begin(), acc.end(), kiss_fft_cpx{0, 0});
                for (size_t c = 0; c < 2; ++c) {
                    const kiss_fft_cpx* h = kernel[side + 2 * c].data();
                    for (size_t j = 0, slot = position; j < kSegments;
                         ++j, slot = slot + 1 == kSegments ? 0 : slot + 1)
                        multiplyAccumulate(acc.data(), ring[c].data() + slot * kBins, h + j * kBins);
                }
                // kiss_fftri is unnormalised, so its output is 256 times the signal, which is why
                // each sample is divided by kBlock. Only indices 128 to 255 are kept, because the
                // first half carries the circular wrap-around.
                kiss_fftri(inverse, acc.data(), outputBlock.data());
                for (size_t i = 0; i < kQuantum; ++i)
                    out[side * kQuantum + i] = outputBlock[kQuantum + i] / float(kBlock);
            }
            benchmark::DoNotOptimize(out.data());
        }
    }
    kiss_fftr_free(forward);
    kiss_fftr_free(inverse);
}

// This is the engine side of the second comparison: a looped input feeding an analyser.
void BM_Analyser(benchmark::State& state) {
    const Buffer input(2, size_t(kSampleRate), 1);
    auto context = std::make_shared<VLAudio::Context>(kSampleRate, 2, 0);
    auto source = addLoopedInput(*context, input);
    auto analyser = std::make_shared<VLAudio::AnalyserNode>(*context);
    context->add(analyser);
    source->connect(0, analyser.get(), 0);
    VLAudio::Bus out(2);
    std::vector<float> spectrum(kSpectrumPoints / 2);
    // 32 quanta (4,096 frames, more than the 2,048 one spectrum covers) are rendered before any
    // read.
    for (int quantum = 0; quantum < 32; ++quantum)
        context->renderQuantum(out);
    for (auto _ : state) {
        for (int read = 0; read < kReads; ++read) {
            // Each read first renders a new quantum with timing paused, so only getData is
            // measured.
            state.PauseTiming();
            context->renderQuantum(out);
            state.ResumeTiming();
            analyser->getData(VLAudio::AnalyserNode::FloatFrequency, spectrum.data(), spectrum.size(),
                              kSpectrumPoints, -100, -30, 0.8);
            benchmark::DoNotOptimize(spectrum.data());
        }
    }
}

// The floor works on a single channel of the same noise.
void BM_AnalyserFloor(benchmark::State& state) {
    const Buffer input(1, size_t(kSampleRate), 1);
    kiss_fftr_cfg forward = kiss_fftr_alloc(int(kSpectrumPoints), 0, nullptr, nullptr);
    std::vector<float> window(kSpectrumPoints), samples(kSpectrumPoints), decibels(kSpectrumPoints / 2);
    // This is the Blackman window 0.42 − 0.5 cos φ + 0.08 cos 2φ, with φ stepping by 2π/2048.
    for (size_t i = 0; i < kSpectrumPoints; ++i) {
        const double phase = 2 * std::numbers::pi * double(i) / double(kSpectrumPoints);
        window[i] = float(0.42 - 0.5 * std::cos(phase) + 0.08 * std::cos(2 * phase));
    }
    // The FFT yields 2,048 / 2 + 1 = 1,025 bins, and only the first 1,024 are turned into
    // decibels.
    std::vector<kiss_fft_cpx> bins(kSpectrumPoints / 2 + 1);
    for (auto _ : state) {
        for (int read = 0; read < kReads; ++read) {
            // The start advances one quantum per read, modulo 48,000 − 2,048 = 45,952, so the
            // 2,048-sample window always lies inside the buffer. For example, read 359 gives 359 ×
            // 128 = 45,952, which wraps back to 0.
            const float* history = input.channels[0].data() +
                                   size_t(read) * kQuantum % (input.channels[0].size() - kSpectrumPoints);
            for (size_t i = 0; i < kSpectrumPoints; ++i)
                samples[i] = history[i] * window[i];
            kiss_fftr(forward, samples.data(), bins.data());
            for (size_t k = 0; k < decibels.size(); ++k) {
                const float magnitude =
                    std::sqrt(bins[k].r * bins[k].r + bins[k].i * bins[k].i) / float(kSpectrumPoints);
                decibels[k] = 20 * std::log10(magnitude);
            }
            benchmark::DoNotOptimize(decibels.data());
        }
    }
    kiss_fftr_free(forward);
}

} // namespace

int main(int argc, char** argv) {
    VLBenchmarkInitializeInterleaved(argc, argv);
    VLBenchmarkRegisterProcessCPU("BM_Convolver", BM_Convolver, 1, benchmark::kMillisecond);
    VLBenchmarkRegisterProcessCPU("BM_ConvolverFloor", BM_ConvolverFloor, 1, benchmark::kMillisecond);
    VLBenchmarkRegisterProcessCPU("BM_Analyser", BM_Analyser, 1, benchmark::kMillisecond);
    VLBenchmarkRegisterProcessCPU("BM_AnalyserFloor", BM_AnalyserFloor, 1, benchmark::kMillisecond);
    VLBenchmarkReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatio("10 s of stereo through a 1 s true-stereo kernel", "BM_Convolver",
                        "BM_ConvolverFloor", 1.3);
    reporter.printRatio("a 2048-point spectrum read after each quantum", "BM_Analyser", "BM_AnalyserFloor",
                        1.5, kReads);
    benchmark::Shutdown();
    return 0;
}
