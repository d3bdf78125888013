/*
 * Creates graph nodes by type name through the kKinds table. makeNode compares the name against
 * each entry in turn and calls the matching maker. It returns nullptr for an unknown name or when
 * a maker rejects the options. Most kinds need only the context, through makePlain. Delay checks
 * its maximum, IIRFilter passes its coefficient vectors, and the splitter and merger clamp their
 * port counts.
 */
#include "Modules/Audio/Nodes/VLAudioNodeFactory.h"

#include "Modules/Audio/Graph/VLAudioConstantSourceNode.h"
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
#include "Modules/Audio/Nodes/VLAudioOscillatorNode.h"
#include "Modules/Audio/Nodes/VLAudioPannerNode.h"
#include "Modules/Audio/Nodes/VLAudioStereoPannerNode.h"
#include "Modules/Audio/Nodes/VLAudioWaveShaperNode.h"

#include <algorithm>
#include <cmath>

namespace VLAudio {

namespace {

// The web's bound on a delay's maximum; a longer one would ask for a ring past any memory.
constexpr double kLongestDelay = 180;

using Maker = std::shared_ptr<Node> (*)(Context&, const NodeOptions&);

template <typename T>
std::shared_ptr<Node> makePlain(Context& context, const NodeOptions&) {
    return std::make_shared<T>(context);
}

std::shared_ptr<Node> makeDelay(Context& context, const NodeOptions& options) {
    const double maximum = options.maxDelayTime;
    // Written as a negation so that NaN is rejected too, since every comparison with NaN is false.
    // For example, 0, 180 and NaN all give nullptr, while 179.9 is accepted.
    if (!(maximum > 0 && maximum < kLongestDelay))
        return nullptr;
    return std::make_shared<DelayNode>(context, maximum);
}

std::shared_ptr<Node> makeIIRFilter(Context& context, const NodeOptions& options) {
    // The node takes its vectors by value, so the options' coefficients are copied here.
    return std::make_shared<IIRFilterNode>(context, options.feedforward, options.feedback);
}

// 0 counts as 1, and no more than a bus holds.
uint32_t routedChannels(uint32_t count) {
    // For example, 0 becomes 1, and any count above kMaxChannels becomes kMaxChannels.
    return std::clamp<uint32_t>(count, 1, kMaxChannels);
}

std::shared_ptr<Node> makeSplitter(Context& context, const NodeOptions& options) {
    return std::make_shared<ChannelSplitterNode>(context, routedChannels(options.numberOfOutputs));
}

std::shared_ptr<Node> makeMerger(Context& context, const NodeOptions& options) {
    return std::make_shared<ChannelMergerNode>(context, routedChannels(options.numberOfInputs));
}

struct Kind {
    const char* name;
    Maker make;
};
// The names are all distinct, so each type matches at most one entry and the order does not
// matter.
constexpr Kind kKinds[] = {
    {"Gain", makePlain<GainNode>},
    {"AudioBufferSource", makePlain<BufferSourceNode>},
    {"Oscillator", makePlain<OscillatorNode>},
    {"ConstantSource", makePlain<ConstantSourceNode>},
    {"BiquadFilter", makePlain<BiquadFilterNode>},
    {"IIRFilter", makeIIRFilter},
    {"Delay", makeDelay},
    {"StereoPanner", makePlain<StereoPannerNode>},
    {"Panner", makePlain<PannerNode>},
    {"Analyser", makePlain<AnalyserNode>},
    {"DynamicsCompressor", makePlain<DynamicsCompressorNode>},
    {"Convolver", makePlain<ConvolverNode>},
    {"WaveShaper", makePlain<WaveShaperNode>},
    {"ChannelSplitter", makeSplitter},
    {"ChannelMerger", makeMerger},
};

} // namespace

std::shared_ptr<Node> makeNode(Context& context, const std::string& type, const NodeOptions& options) {
    for (const Kind& kind : kKinds) {
        if (type == kind.name)
            return kind.make(context, options);
    }
    return nullptr;
}

} // namespace VLAudio
