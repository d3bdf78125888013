/*
 * Fills a mono output with the offset parameter's computed values over the frames the schedule
 * lets it play, and with silence everywhere else in the quantum.
 */
#include "Modules/Audio/Graph/VLAudioConstantSourceNode.h"

#include "Modules/Audio/Graph/VLAudioContext.h"

#include <algorithm>

namespace VLAudio {

ConstantSourceNode::ConstantSourceNode(Context& context) : ScheduledSourceNode(context, 1) {
    addParameter(1, -kMaxFloat, kMaxFloat, true);
}

void ConstantSourceNode::process() {
    // Computed before the schedule check, so this runs even in quanta that end up all zero.
    const float* values = offset().compute(currentTime(), context().sampleRate());
    Bus& output = outputBus(0);
    output.setChannels(1);
    uint64_t begin = 0;
    uint64_t end = 0;
    // False means no frame of this quantum plays, and the whole bus becomes silence.
    if (!framesToRender(begin, end)) {
        output.zero();
        return;
    }
    // The frames outside [begin, end) are silence.
    float* samples = output.channel(0);
    std::fill(samples, samples + begin, 0.0f);
    std::copy(values + begin, values + end, samples + begin);
    std::fill(samples + end, samples + kRenderQuantumFrames, 0.0f);
    output.setSilent(false);
}

} // namespace VLAudio
