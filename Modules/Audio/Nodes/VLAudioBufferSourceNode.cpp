/*
 * Plays a shared buffer by stepping a fractional position through it and interpolating between
 * neighbouring frames. start() records the offset and duration, and the first quantum that renders
 * anything converts both to buffer frames. Each quantum takes one step from the first frame of the
 * k-rate rate and detune. _play then fills the frames that framesToRender allows, wrapping inside
 * the loop bounds. When _play reports it ran out, process() calls finish().
 */
#include "Modules/Audio/Nodes/VLAudioBufferSourceNode.h"

#include "Modules/Audio/Graph/VLAudioBufferData.h"
#include "Modules/Audio/Graph/VLAudioContext.h"

#include <algorithm>
#include <cmath>

namespace VLAudio {

BufferSourceNode::BufferSourceNode(Context& context) : ScheduledSourceNode(context, 1) {
    addParameter(1, -kMaxFloat, kMaxFloat, false);
    addParameter(0, -kMaxFloat, kMaxFloat, false);
}

void BufferSourceNode::start(double when, double offset, double duration) {
    // Any start after the first is ignored.
    if (state() != Unscheduled)
        return;
    _offset = offset > 0 ? offset : 0;
    _duration = duration >= 0 ? duration : std::numeric_limits<double>::infinity();
    ScheduledSourceNode::start(when, offset, duration);
}

void BufferSourceNode::setProperty(const std::string& name, const PropertyValue& value) {
    if (name == "buffer") {
        // The previous buffer goes to the context's retire instead of being released in this call.
        context().retire(std::move(_buffer));
        _buffer = value.buffer;
    } else if (name == "loop") {
        // NaN compares unequal to 0, so it also turns looping on.
        _loop = value.number != 0; // NaN loops too
    } else if (name == "loopStart") {
        _loopStart = value.number;
    } else if (name == "loopEnd") {
        _loopEnd = value.number;
    }
}

void BufferSourceNode::process() {
    const double time = currentTime();
    const float sampleRate = context().sampleRate();
    const float rate = playbackRate().compute(time, sampleRate)[0];
    const float cents = detune().compute(time, sampleRate)[0];
    Bus& output = outputBus(0);
    // The output keeps at least one channel, even without a buffer.
    output.setChannels(_buffer ? uint32_t(std::max<size_t>(_buffer->channels.size(), 1)) : 1);
    output.zero();
    uint64_t begin = 0;
    uint64_t end = 0;
    // The output was zeroed first, so quanta outside the played range, or without a usable buffer,
    // are silent.
    if (!framesToRender(begin, end) || !_buffer || _buffer->length == 0 || _buffer->channels.empty())
        return;

    const double bufferRate = double(_buffer->sampleRate);
    if (!_startedPlaying) {
        _startedPlaying = true;
        _position = std::min(_offset * bufferRate, double(_buffer->length));
        // An infinite duration is kept as is, since infinity times a zero buffer rate would give
        // NaN.
        _remaining = std::isinf(_duration) ? _duration : _duration * bufferRate;
    }
    // Step is in buffer frames per output frame. A 44100 Hz buffer at a 48000 Hz context with rate
    // 1 and 0 cents gives 0.91875; +1200 cents doubles it.
    const double step = bufferRate * (std::exp2(double(cents) / 1200.0) * double(rate)) / double(sampleRate);
    const bool ranOut = !_play(begin, end, step);
    output.setSilent(false);
    // finish() runs after the frames played this quantum were written.
    if (ranOut)
        finish();
}

BufferSourceNode::LoopBounds BufferSourceNode::_loopBounds(double length, double bufferRate) const {
    // Loop points apply only when 0 ≤ loopStart < loopEnd. Otherwise the whole buffer is the loop.
    // For example, 0.5 s to 1 s at 44100 Hz gives frames 22050 to 44100, clipped to the length.
    if (_loop && _loopStart >= 0 && _loopEnd > 0 && _loopEnd > _loopStart) {
        const double start = std::min(_loopStart * bufferRate, length);
        const double end = std::min(_loopEnd * bufferRate, length);
        if (start < end)
            return {start, end};
    }
    return {0, length};
}

bool BufferSourceNode::_play(uint64_t begin, uint64_t end, double step) {
    // A step that is not finite (a huge rate or detune) would make the position NaN, which no bound stops.
    if (!std::isfinite(step))
        return false;
    const BufferData& buffer = *_buffer;
    const double length = double(buffer.length);
    const auto [loopStart, loopEnd] = _loopBounds(length, double(buffer.sampleRate));
    const double loopLength = loopEnd - loopStart;
    const auto loopStartFrame = uint64_t(loopStart);
    // process() ensures length ≥ 1, so last cannot wrap.
    const uint64_t last = buffer.length - 1;
    Bus& output = outputBus(0);
    const uint32_t channels = output.channels();
    for (uint64_t i = begin; i < end; ++i) {
        if (_loop) {
            if (_position >= loopEnd)
                _position = loopStart + std::fmod(_position - loopStart, loopLength);
            else if (_position < loopStart && step < 0)
                _position = loopEnd - std::fmod(loopStart - _position, loopLength);
        } else if (_position >= length || _position < 0) {
            return false;
        }
        // Duration is counted in absolute steps, so backwards play consumes it too.
        if (_remaining <= 0 || !std::isfinite(_position) || _position < 0)
            return false;
        const double whole = std::floor(_position);
        const auto index = uint64_t(whole);
        const uint64_t current = std::min(index, last);
        // At the loop's end, interpolation reaches across the seam to the loop start. Without a
        // loop, the next frame is clamped to the last one.
        const uint64_t next = _loop && whole + 1 >= loopEnd ? loopStartFrame : std::min(index + 1, last);
        const auto fraction = float(_position - whole);
        for (uint32_t c = 0; c < channels; ++c) {
            const float* samples = buffer.channels[c];
            output.channel(c)[i] = samples[current] + fraction * (samples[next] - samples[current]);
        }
        _position += step;
        _remaining -= std::fabs(step);
    }
    return true;
}

} // namespace VLAudio
