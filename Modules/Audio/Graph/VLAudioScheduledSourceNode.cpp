#include "Modules/Audio/Graph/VLAudioScheduledSourceNode.h"

#include "Modules/Audio/Graph/VLAudioContext.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace VLAudio {

namespace {

constexpr uint64_t kNever = std::numeric_limits<uint64_t>::max();

// A time from the script: NaN counts as 0, and nothing before 0.
double sanitizedTime(double when) {
    return std::isnan(when) ? 0 : std::max(when, 0.0);
}

// The frame of a time that sanitizedTime() made; kNever from 2^63 frames on, which no context reaches.
uint64_t frameAt(double seconds, float sampleRate) {
    const double frame = seconds * double(sampleRate);
    return frame < 0x1p63 ? uint64_t(std::llround(frame)) : kNever;
}

} // namespace

ScheduledSourceNode::ScheduledSourceNode(Context& context, uint32_t outputs)
    : Node(context, 0, outputs), _stopTime(std::numeric_limits<double>::infinity()) {}

bool ScheduledSourceNode::canBeRemoved() {
    return isReleased() && (_state == Unscheduled || _state == Finished);
}

void ScheduledSourceNode::start(double when, double, double) {
    if (_state != Unscheduled)
        return;
    _state = Scheduled;
    _startTime = sanitizedTime(when);
    context().addActiveSource(this);
    context().wake(*this);
}

void ScheduledSourceNode::stop(double when) {
    if (_state == Unscheduled || _state == Finished)
        return;
    _stopTime = sanitizedTime(when);
}

bool ScheduledSourceNode::framesToRender(uint64_t& offset, uint64_t& end) {
    if (_state == Unscheduled || _state == Finished)
        return false;
    const uint64_t frame = context().currentFrame();
    const float sampleRate = context().sampleRate();
    const uint64_t startFrame = frameAt(_startTime, sampleRate);
    const uint64_t stopFrame = frameAt(_stopTime, sampleRate);
    // A stop that never comes is after any start, even one that never comes either.
    if (stopFrame <= frame || (stopFrame != kNever && stopFrame <= startFrame)) {
        finish();
        return false;
    }
    const uint64_t quantumEnd = frame + kRenderQuantumFrames;
    if (startFrame >= quantumEnd)
        return false;
    _state = Playing;
    offset = startFrame < frame ? 0 : startFrame - frame;
    end = std::min(stopFrame, quantumEnd) - frame;
    if (stopFrame <= quantumEnd)
        finish();
    return offset < end;
}

void ScheduledSourceNode::finish() {
    if (_state == Finished)
        return;
    _state = Finished;
    context().notify({Context::kSourceEnded, id()});
}

} // namespace VLAudio
