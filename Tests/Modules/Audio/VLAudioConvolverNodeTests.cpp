/*
 * Tests of the convolver node, each building a small context in which a buffer source or test node
 * feeds a ConvolverNode wired to a stereo destination, then rendering whole quanta and reading the
 * destination's channels. The routing test checks every output channel against a double-precision
 * direct convolution of the input and kernel channels that make it. The others check which buffers
 * can become a kernel, normalisation by the response's own rate, the tail time a kernel gives,
 * silence without a kernel, and the history being dropped when the input goes from mono to stereo.
 */
#include "Modules/Audio/Graph/VLAudioContext.h"
#include "Modules/Audio/Graph/VLAudioDestinationNode.h"
#include "Modules/Audio/Nodes/VLAudioBufferSourceNode.h"
#include "Modules/Audio/Nodes/VLAudioConvolverKernel.h"
#include "Modules/Audio/Nodes/VLAudioConvolverNode.h"
#include "Tests/Modules/Audio/VLAudioTestGraph.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using VLAudio::BufferSourceNode;
using VLAudio::Context;
using VLAudio::ConvolverKernel;
using VLAudio::ConvolverNode;

namespace {

using Channels = std::vector<std::vector<float>>;

// Deterministic noise from a 32-bit linear congruential step; the seed runs on from one channel to
// the next, so the channels differ but the same seed always gives the same data.
Channels noise(size_t channels, size_t frames, uint32_t seed) {
    Channels result(channels, std::vector<float>(frames));
    for (std::vector<float>& channel : result) {
        for (float& sample : channel) {
            seed = seed * 1664525u + 1013904223u;
            // The top 24 bits of the seed over 2^24 lie in [0, 1), so every sample lies in [-0.5,
            // 0.5).
            sample = float(seed >> 8) / float(1 << 24) - 0.5f;
        }
    }
    return result;
}

// x convolved with h, `frames` frames of it.
std::vector<double> convolved(const std::vector<float>& x, const std::vector<float>& h, size_t frames) {
    // Terms landing at or past `frames` are dropped, so y is the full convolution cut to the
    // length that was rendered.
    std::vector<double> y(frames, 0.0);
    for (size_t i = 0; i < x.size(); ++i) {
        for (size_t k = 0; k < h.size() && i + k < frames; ++k)
            y[i + k] += double(x[i]) * double(h[k]);
    }
    return y;
}

// A convolver with a kernel of `response` fed `input` from frame 0, into a stereo destination.
struct Convolution {
    // Members are built in declaration order, so the context exists before the two nodes are added
    // to it.
    Context context{kTestRate, 2, 0};
    std::shared_ptr<ConvolverNode> convolver = VLAudioAddNode<ConvolverNode>(context);
    std::shared_ptr<BufferSourceNode> source = VLAudioAddNode<BufferSourceNode>(context);

    Convolution(const Channels& response, const Channels& input, bool normalize = false,
                float responseRate = kTestRate) {
        // The kernel is made from a buffer at responseRate for a context at kTestRate, so the
        // normalisation test can vary the response's rate alone.
        convolver->setProperty(
            "kernel", VLAudioObjectProperty(ConvolverKernel::make(*VLAudioMakeBuffer(responseRate, response),
                                                                  normalize, kTestRate)));
        source->setProperty("buffer", VLAudioBufferProperty(VLAudioMakeBuffer(kTestRate, input)));
        source->connect(0, convolver.get(), 0);
        convolver->connect(0, context.destination(), 0);
        source->start(0, 0, -1);
    }
};

} // namespace

// Each output channel against a direct convolution of the pairs that make it.
TEST(VLAudioConvolverNode, ConvolvesAsTheDirectSumForEveryRouting) {
    struct Pair {
        size_t input, kernel;
    };
    // Lengths of 127, 128 and 129 sit around one quantum; 5000 spans many kernel segments.
    for (size_t length : {1, 127, 128, 129, 5000}) {
        for (size_t kernelChannels : {1, 2, 4}) {
            for (size_t inputChannels : {1, 2}) {
                const Channels response =
                    noise(kernelChannels, length, uint32_t(length * 7 + kernelChannels));
                const Channels input = noise(inputChannels, 300, uint32_t(inputChannels));
                Convolution convolution(response, input);
                // Whole quanta cover at least 300 + length frames, enough for the full
                // convolution: with length 1, 428 / 128 gives 3 quanta, 384 frames.
                const size_t frames = 300 + length + 127;
                const auto out = VLAudioRenderQuanta(convolution.context, 2, frames / 128);

                const size_t last = inputChannels - 1;
                std::vector<std::vector<Pair>> routing;
                // A mono kernel convolves the first input channel to the left and the last to the
                // right; two kernel channels do the same with one kernel each; four sum two pairs
                // per side, e.g. left = input 0 ∗ kernel 0 + last input ∗ kernel 2.
                if (kernelChannels == 1)
                    routing = {{{0, 0}}, {{last, 0}}};
                else if (kernelChannels == 2)
                    routing = {{{0, 0}}, {{last, 1}}};
                else
                    routing = {{{0, 0}, {last, 2}}, {{0, 1}, {last, 3}}};
                for (size_t c = 0; c < 2; ++c) {
                    std::vector<double> expected(out[c].size(), 0.0);
                    for (const Pair& pair : routing[c]) {
                        const auto part =
                            convolved(input[pair.input], response[pair.kernel], expected.size());
                        for (size_t i = 0; i < expected.size(); ++i)
                            expected[i] += part[i];
                    }
                    // The error is measured against the largest expected magnitude, so long, loud
                    // convolutions are held to the same relative bound.
                    double peak = 0, worst = 0;
                    for (size_t i = 0; i < expected.size(); ++i) {
                        peak = std::max(peak, std::fabs(expected[i]));
                        worst = std::max(worst, std::fabs(out[c][i] - expected[i]));
                    }
                    EXPECT_LE(worst, 1e-5 * peak)
                        << length << " frames, " << kernelChannels << " kernel channels, " << inputChannels
                        << " input channels, output " << c;
                }
            }
        }
    }
}

TEST(VLAudioConvolverNode, NormalisesByItsResponsesOwnRate) {
    // Halving the response's rate doubles the expected scale.
    for (const auto& [rate, scale] : {std::pair{44100.0f, 0.0031623f}, std::pair{22050.0f, 0.0063246f}}) {
        // An impulse of 1 into the response 0.5, 0.25 returns the response itself, scaled.
        Convolution convolution({{0.5f, 0.25f}}, {{1.0f}}, true, rate);
        const auto out = VLAudioRenderQuanta(convolution.context, 2, 1);
        EXPECT_NEAR(out[0][0], 0.5f * scale, 1e-7f) << rate;
        EXPECT_NEAR(out[0][1], 0.25f * scale, 1e-7f) << rate;
        // A mono kernel with mono input gives the right channel the same samples as the left.
        EXPECT_EQ(out[1][1], out[0][1]);
    }
}

TEST(VLAudioConvolverNode, MakesKernelsOnlyOfOneTwoOrFourChannels) {
    // Three channels, one channel of no frames, and no channels all give no kernel.
    EXPECT_FALSE(ConvolverKernel::make(*VLAudioMakeBuffer(kTestRate, noise(3, 10, 1)), true, kTestRate));
    EXPECT_FALSE(ConvolverKernel::make(*VLAudioMakeBuffer(kTestRate, {{}}), true, kTestRate));
    EXPECT_FALSE(ConvolverKernel::make(*VLAudioMakeBuffer(kTestRate, {}), true, kTestRate));
    const auto kernel =
        ConvolverKernel::make(*VLAudioMakeBuffer(kTestRate, noise(4, 129, 1)), true, kTestRate);
    ASSERT_TRUE(kernel);
    // 129 frames need two segments, and there is one spectrum per kernel channel.
    EXPECT_EQ(kernel->segments(), 2u);
    EXPECT_EQ(kernel->spectra().size(), 4u);

    Context context(kTestRate, 2, 0);
    auto convolver = VLAudioAddNode<ConvolverNode>(context);
    EXPECT_EQ(convolver->tailTime(), 0.0);
    convolver->setProperty("kernel", VLAudioObjectProperty(kernel));
    // The tail time is the response's length over the rate once a kernel is set.
    EXPECT_EQ(convolver->tailTime(), 129 / double(kTestRate));
    EXPECT_TRUE(kernel->inputSpectraBuffers().empty()); // taken over by the node

    // Without a kernel: silence with the input's channel count.
    convolver->setProperty("kernel", VLAudio::PropertyValue{});
    auto source = VLAudioAddNode<VLAudioTestNode>(context, 0, 1, std::vector<float>{1});
    source->connect(0, convolver.get(), 0);
    convolver->connect(0, context.destination(), 0);
    VLAudioRenderQuanta(context, 2, 1);
    EXPECT_TRUE(convolver->outputBus(0).isSilent());
    EXPECT_EQ(convolver->outputBus(0).channels(), 1u);
}

// A change between mono and stereo input clears what the convolution remembers.
TEST(VLAudioConvolverNode, ForgetsItsHistoryWhenTheInputLayoutChanges) {
    // An impulse into 512 frames of 0.5 sounds 0.5 for 512 frames, so after two quanta half the
    // tail is still to come.
    Convolution convolution({std::vector<float>(512, 0.5f)}, {{1.0f}});
    auto out = VLAudioRenderQuanta(convolution.context, 2, 2);
    EXPECT_NEAR(out[0][200], 0.5f, 1e-6f); // the impulse's tail
    // A second, stereo feed makes the convolver's input stereo.
    auto stereo = VLAudioAddNode<VLAudioTestNode>(convolution.context, 0, 1, std::vector<float>{0, 0});
    stereo->connect(0, convolution.convolver.get(), 0);
    // Had the history survived, frames 256 to 383 would still sound 0.5; every sample of this
    // quantum must be 0.
    out = VLAudioRenderQuanta(convolution.context, 2, 1);
    for (const std::vector<float>& channel : out)
        EXPECT_EQ(std::count(channel.begin(), channel.end(), 0.0f), 128);
}
