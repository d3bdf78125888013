#include "Modules/Audio/Nodes/VLAudioStereoPannerNode.h"

#include "Modules/Audio/Graph/VLAudioContext.h"

#include <cmath>
#include <numbers>

namespace VLAudio {

namespace {

constexpr float kHalfPi = std::numbers::pi_v<float> / 2;

// The equal-power gains of a pan position x in [0, 1]: cos and sin of x·π/2, in f32.
struct Gains {
    float cosine, sine;
};
inline Gains gainsAt(float x) {
    return {std::cos(x * kHalfPi), std::sin(x * kHalfPi)};
}

// A mono input spread over both channels.
inline void panMono(float pan, float in, float& left, float& right) {
    const Gains g = gainsAt((pan + 1) * 0.5f);
    left = in * g.cosine;
    right = in * g.sine;
}

// A stereo input: panning left folds some of the right channel into the left, and the other way round.
inline void panStereo(float pan, float inLeft, float inRight, float& left, float& right) {
    if (pan <= 0) {
        const Gains g = gainsAt(pan + 1);
        left = inLeft + inRight * g.cosine;
        right = inRight * g.sine;
    } else {
        const Gains g = gainsAt(pan);
        left = inLeft * g.cosine;
        right = inRight + inLeft * g.sine;
    }
}

} // namespace

StereoPannerNode::StereoPannerNode(Context& context) : Node(context, 1, 1) {
    setChannelCountMode(ClampedMax);
    addParameter(0, -1, 1, true);
}

void StereoPannerNode::process() {
    const float* pans = pan().compute(currentTime(), context().sampleRate());
    const bool constant = pan().isConstant();
    const Bus& input = inputBus(0);
    Bus& output = outputBus(0);
    output.setChannels(2);
    if (input.isSilent()) {
        output.zero();
        return;
    }
    float* left = output.channel(0);
    float* right = output.channel(1);
    const float* inLeft = input.channel(0);
    if (input.channels() == 1) {
        if (constant) { // the same gains for every frame
            float gainLeft, gainRight;
            panMono(pans[0], 1, gainLeft, gainRight);
            vectorScale(left, inLeft, gainLeft);
            vectorScale(right, inLeft, gainRight);
        } else {
            for (size_t i = 0; i < kRenderQuantumFrames; ++i)
                panMono(pans[i], inLeft[i], left[i], right[i]);
        }
    } else {
        const float* inRight = input.channel(1);
        for (size_t i = 0; i < kRenderQuantumFrames; ++i)
            panStereo(pans[i], inLeft[i], inRight[i], left[i], right[i]);
    }
    output.setSilent(false);
}

} // namespace VLAudio
