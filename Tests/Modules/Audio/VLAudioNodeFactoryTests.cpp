/*
 * Exercises the node factory, which turns a type name and a NodeOptions bundle into a node bound
 * to a Context, or into a null pointer when the name or an option is rejected. The first test
 * checks each of the fifteen names against its concrete class and tail time. The second checks how
 * splitter and merger counts are clamped and which delay maximums are refused. The last two render
 * small graphs through the test-graph helpers to see how a splitter spreads channels onto mono
 * outputs and how a merger gathers down-mixed inputs into channels.
 */
#include "Modules/Audio/Graph/VLAudioConstantSourceNode.h"
#include "Modules/Audio/Graph/VLAudioContext.h"
#include "Modules/Audio/Graph/VLAudioDestinationNode.h"
#include "Modules/Audio/Graph/VLAudioGainNode.h"
#include "Modules/Audio/Nodes/VLAudioAnalyserNode.h"
#include "Modules/Audio/Nodes/VLAudioBiquadFilterNode.h"
#include "Modules/Audio/Nodes/VLAudioBufferSourceNode.h"
#include "Modules/Audio/Nodes/VLAudioChannelMergerNode.h"
#include "Modules/Audio/Nodes/VLAudioChannelSplitterNode.h"
#include "Modules/Audio/Nodes/VLAudioConvolverNode.h"
#include "Modules/Audio/Nodes/VLAudioDelayNode.h"
#include "Modules/Audio/Nodes/VLAudioDynamicsCompressorNode.h"
#include "Modules/Audio/Nodes/VLAudioIIRFilterNode.h"
#include "Modules/Audio/Nodes/VLAudioNodeFactory.h"
#include "Modules/Audio/Nodes/VLAudioOscillatorNode.h"
#include "Modules/Audio/Nodes/VLAudioPannerNode.h"
#include "Modules/Audio/Nodes/VLAudioStereoPannerNode.h"
#include "Modules/Audio/Nodes/VLAudioWaveShaperNode.h"
#include "Tests/Modules/Audio/VLAudioTestGraph.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <typeinfo>

using VLAudio::Context;
using VLAudio::makeNode;
using VLAudio::Node;
using VLAudio::NodeOptions;

namespace {

// True when the node's dynamic type is T or derives from it, so a kind is checked without relying
// on the factory's declared return type.
template <typename T>
bool isA(const Node& node) {
    return dynamic_cast<const T*>(&node) != nullptr;
}

} // namespace

TEST(VLAudioNodeFactory, MakesTheFifteenKindsByExactName) {
    Context context(kTestRate, 2, 0);
    struct Kind {
        const char* name;
        std::function<bool(const Node&)> is;
        // Expected tailTime() for a node built from default options; only the filters, the delay
        // and the compressor expect a nonzero tail.
        double tail;
    };
    const Kind kinds[] = {
        {"Gain", isA<VLAudio::GainNode>, 0},
        {"AudioBufferSource", isA<VLAudio::BufferSourceNode>, 0},
        {"Oscillator", isA<VLAudio::OscillatorNode>, 0},
        {"ConstantSource", isA<VLAudio::ConstantSourceNode>, 0},
        {"BiquadFilter", isA<VLAudio::BiquadFilterNode>, 0.2},
        {"IIRFilter", isA<VLAudio::IIRFilterNode>, 0.5},
        {"Delay", isA<VLAudio::DelayNode>, 1},
        {"StereoPanner", isA<VLAudio::StereoPannerNode>, 0},
        {"Panner", isA<VLAudio::PannerNode>, 0},
        {"Analyser", isA<VLAudio::AnalyserNode>, 0},
        {"DynamicsCompressor", isA<VLAudio::DynamicsCompressorNode>,
         1 + VLAudio::DynamicsCompressorNode::kLookAhead},
        {"Convolver", isA<VLAudio::ConvolverNode>, 0},
        {"WaveShaper", isA<VLAudio::WaveShaperNode>, 0},
        {"ChannelSplitter", isA<VLAudio::ChannelSplitterNode>, 0},
        {"ChannelMerger", isA<VLAudio::ChannelMergerNode>, 0},
    };
    // ASSERT_TRUE returns from the test on a null node, so the checks that dereference it never
    // run on null.
    for (const Kind& kind : kinds) {
        const std::shared_ptr<Node> node = makeNode(context, kind.name, NodeOptions{});
        ASSERT_TRUE(node) << kind.name;
        EXPECT_TRUE(kind.is(*node)) << kind.name;
        EXPECT_EQ(node->tailTime(), kind.tail) << kind.name;
    }
    // Names match exactly: a lowercase spelling, the empty string and kinds the factory does not
    // build all give a null pointer.
    for (const char* unknown : {"gain", "", "Destination", "AudioDestination", "MediaElementSource"})
        EXPECT_FALSE(makeNode(context, unknown, NodeOptions{})) << unknown;

    // IIR coefficients come out divided by feedback[0]: with feedback {4, 2}, feedforward {2, 1}
    // becomes {2/4, 1/4} = {0.5, 0.25}.
    NodeOptions filter;
    filter.feedforward = {2, 1};
    filter.feedback = {4, 2};
    const auto iir = std::static_pointer_cast<VLAudio::IIRFilterNode>(makeNode(context, "IIRFilter", filter));
    EXPECT_EQ(iir->feedforward(), (std::vector<double>{0.5, 0.25}));
}

// Splitters and mergers take 1 to 32 channels; a delay's maximum must lie within (0, 180) s.
TEST(VLAudioNodeFactory, BoundsRoutingCountsAndDelays) {
    Context context(kTestRate, 2, 0);
    // Each pair is a requested count and the count made: 0 is raised to 1 and 40 is lowered to 32,
    // so out-of-range counts are clamped, not rejected.
    for (const auto& [asked, made] :
         {std::pair<uint32_t, uint32_t>{0, 1}, {1, 1}, {6, 6}, {32, 32}, {40, 32}}) {
        NodeOptions options;
        options.numberOfOutputs = asked;
        options.numberOfInputs = asked;
        const auto splitter = makeNode(context, "ChannelSplitter", options);
        EXPECT_EQ(splitter->outputCount(), made) << asked;
        // A splitter has one input whose channel count equals its output count, explicit and
        // discrete, so channel i reaches output i unmixed.
        EXPECT_EQ(splitter->inputCount(), 1u);
        EXPECT_EQ(splitter->channelCount(), made);
        EXPECT_EQ(splitter->channelCountMode(), Node::Explicit);
        EXPECT_EQ(splitter->channelInterpretation(), uint32_t(VLAudio::ChannelInterpretation::Discrete));
        const auto merger = makeNode(context, "ChannelMerger", options);
        EXPECT_EQ(merger->inputCount(), made) << asked;
        // A merger has one output and takes each input as one explicit channel, mixed down by
        // speaker rules.
        EXPECT_EQ(merger->outputCount(), 1u);
        EXPECT_EQ(merger->channelCount(), 1u);
        EXPECT_EQ(merger->channelCountMode(), Node::Explicit);
        EXPECT_EQ(merger->channelInterpretation(), uint32_t(VLAudio::ChannelInterpretation::Speakers));
    }
    // Every one of these is refused: too large, NaN, zero, negative, exactly 180 (the upper bound
    // is open) and both infinities.
    for (double maximum : {1e9, kNaN, 0.0, -1.0, 180.0, kInfinity, -kInfinity}) {
        NodeOptions options;
        options.maxDelayTime = maximum;
        EXPECT_FALSE(makeNode(context, "Delay", options)) << maximum;
    }
    NodeOptions options;
    options.maxDelayTime = 2;
    const auto delay = std::static_pointer_cast<VLAudio::DelayNode>(makeNode(context, "Delay", options));
    ASSERT_TRUE(delay);
    // The ring is sized from the 2 s maximum at kTestRate, and the tail equals that maximum.
    EXPECT_EQ(delay->ringSize(), 96257u);
    EXPECT_EQ(delay->tailTime(), 2.0);
}

TEST(VLAudioChannelSplitterNode, SplitsChannelsOntoMonoOutputs) {
    Context context(kTestRate, 1, 0);
    NodeOptions options; // six outputs
    const auto splitter = makeNode(context, "ChannelSplitter", options);
    context.add(splitter);
    // No inputs and one two-channel output, carrying 0.5 on channel 0 and -0.25 on channel 1.
    auto source = VLAudioAddNode<VLAudioTestNode>(context, 0, 1, std::vector<float>{0.5f, -0.25f});
    source->connect(0, splitter.get(), 0);
    // Only output 1, the source's second channel, reaches the one-channel destination, so the
    // rendered sample is -0.25.
    splitter->connect(1, context.destination(), 0);
    const std::vector<float> out = VLAudioRenderQuanta(context, 1, 1)[0];
    EXPECT_EQ(out[0], -0.25f);
    // Output 0 holds the first channel even though only output 1 leads onward.
    EXPECT_EQ(splitter->outputBus(0).channel(0)[5], 0.5f);
    // The input holds six channels (explicit, discrete): the four past the source's are zeros.
    for (uint32_t index = 2; index < 6; ++index) {
        const VLAudio::Bus& output = splitter->outputBus(index);
        EXPECT_EQ(output.channels(), 1u);
        EXPECT_EQ(std::count(output.channel(0), output.channel(0) + 128, 0.0f), 128) << index;
    }
    // Silent input, silent outputs.
    source->disconnect(-1, nullptr, -1);
    VLAudioRenderQuanta(context, 1, 1);
    for (uint32_t index = 0; index < 6; ++index)
        EXPECT_TRUE(splitter->outputBus(index).isSilent()) << index;
}

TEST(VLAudioChannelMergerNode, MergesMonoDownMixesIntoChannels) {
    Context context(kTestRate, 2, 0);
    NodeOptions options;
    options.numberOfInputs = 2;
    const auto merger = makeNode(context, "ChannelMerger", options);
    context.add(merger);
    merger->connect(0, context.destination(), 0);
    // With nothing connected the merger still outputs two channels, both silent.
    VLAudioRenderQuanta(context, 2, 1);
    EXPECT_TRUE(merger->outputBus(0).isSilent());
    EXPECT_EQ(merger->outputBus(0).channels(), 2u);

    // The stereo source feeds input 0 only, where it is mixed down to one channel; input 1 stays
    // empty, so output channel 1 stays zero.
    auto source = VLAudioAddNode<VLAudioTestNode>(context, 0, 1, std::vector<float>{0.5f, -0.25f});
    source->connect(0, merger.get(), 0);
    const auto out = VLAudioRenderQuanta(context, 2, 1);
    EXPECT_EQ(out[0][0], 0.125f); // (0.5 - 0.25) / 2
    EXPECT_EQ(out[1][0], 0.0f);
    EXPECT_FALSE(merger->outputBus(0).isSilent());
}
