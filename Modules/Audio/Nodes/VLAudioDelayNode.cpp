#include "Modules/Audio/Nodes/VLAudioDelayNode.h"

#include "Modules/Audio/Graph/VLAudioContext.h"

#include <algorithm>
#include <cmath>

namespace VLAudio {

DelayNode::DelayNode(Context& context, double maximumDelayTime)
    : Node(context, 1, 1), _maximumDelayTime(maximumDelayTime),
      _ringSize(uint64_t(std::ceil(maximumDelayTime * double(context.sampleRate()))) + 257) {
    addParameter(0, 0, float(maximumDelayTime), true);
    _rings.reserve(Bus::kMaximumChannels);
    _rings.emplace_back(_ringSize, 0.0f);
}

const Bus* DelayNode::pull(uint32_t output) {
    const uint64_t quantum = context().quantumIndex();
    if (output >= outputCount())
        return &silentBus();
    if (lastProcessedQuantum() == quantum || isDormant())
        return &outputBus(output);
    if (_breaksCycle)
        return _readBeforeInput(quantum, output);
    if (!isPulling()) {
        setPulling(true);
        pullInputs();
        if (_preparedQuantum != quantum) {
            _prepare();
            _write();
            _read(0.0);
        } else {
            _write(); // read already, when the cycle came back here
        }
        _advance();
        context().countWork();
        setLastProcessedQuantum(quantum);
        setPulling(false);
        sleepIfQuiet();
    } else if (_preparedQuantum != quantum) {
        // Reached again from its own input: answer from the ring before this quantum is written.
        _preparedQuantum = quantum;
        _prepare();
        _read(double(kRenderQuantumFrames));
    }
    return &outputBus(output);
}

// A pull that comes back while the delay time is computed is a cycle through the parameter, which has no
// delay: it reads silence.
const Bus* DelayNode::_readBeforeInput(uint64_t quantum, uint32_t output) {
    if (_preparedQuantum == quantum)
        return &silentBus();
    _preparedQuantum = quantum;
    _prepare();
    _read(double(kRenderQuantumFrames));
    setLastProcessedQuantum(quantum);
    context().deferInput(*this);
    return &outputBus(output);
}

void DelayNode::pullDeferredInput() {
    pullInputs();
    _write();
    _advance();
    context().countWork();
    if (sleepIfQuiet()) // something of its cycle is awake
        context().deferSleep(*this);
}

void DelayNode::_advance() {
    _writeIndex = (_writeIndex + kRenderQuantumFrames) % _ringSize;
}

void DelayNode::_prepare() {
    const float* times = delayTime().compute(currentTime(), context().sampleRate());
    std::copy_n(times, kRenderQuantumFrames, _delayTimes.begin());
}

void DelayNode::_useRings(uint32_t channels) {
    for (uint32_t c = _ringChannels; c < channels; ++c) {
        if (c < _rings.size())
            std::fill(_rings[c].begin(), _rings[c].end(), 0.0f);
        else
            _rings.emplace_back(_ringSize, 0.0f); // once per channel count never reached before
    }
    _ringChannels = channels;
}

// Zeros count as silence though not marked so: a feedback loop whose echoes have died away to zero would
// otherwise keep its ring, and what it feeds, sounding forever.
bool DelayNode::_isSilence(const Bus& input) {
    for (uint32_t c = 0; c < input.channels() && !input.isSilent(); ++c) {
        if (!vectorIsZero(input.channel(c)))
            return false;
    }
    return true;
}

void DelayNode::_write() {
    const Bus& input = inputBus(0);
    if (input.channels() != _ringChannels)
        _useRings(input.channels());
    _silentInputFrames =
        _isSilence(input) ? std::min(_silentInputFrames, _ringSize) + kRenderQuantumFrames : 0;
    const size_t first = std::min<uint64_t>(kRenderQuantumFrames, _ringSize - _writeIndex);
    for (uint32_t c = 0; c < _ringChannels; ++c) {
        const float* samples = input.channel(c);
        float* ring = _rings[c].data();
        std::copy_n(samples, first, ring + _writeIndex);
        std::copy(samples + first, samples + kRenderQuantumFrames, ring);
    }
}

void DelayNode::_read(double minimumDelay) {
    Bus& output = outputBus(0);
    output.setChannels(_ringChannels);
    const double sampleRate = context().sampleRate();
    const double longest = std::max(minimumDelay, _maximumDelayTime * sampleRate);
    // Silence when every frame read, and its neighbour, is among the silent ones last written (those of
    // this quantum too, once written): an echo that has died away costs no interpolation.
    const float* latest = std::max_element(_delayTimes.begin(), _delayTimes.end());
    const double farthest = std::clamp(double(*latest) * sampleRate, minimumDelay, longest);
    if (double(_silentInputFrames) >= farthest + double(kRenderQuantumFrames) + 1) {
        output.zero();
        return;
    }
    const auto size = double(_ringSize);
    for (size_t i = 0; i < kRenderQuantumFrames; ++i) {
        const double delay = std::clamp(double(_delayTimes[i]) * sampleRate, minimumDelay, longest);
        double position = double(i + _writeIndex) - delay;
        if (position < 0)
            position += size;
        const double whole = std::floor(position);
        const auto k = uint64_t(whole) % _ringSize;
        const uint64_t next = k + 1 == _ringSize ? 0 : k + 1;
        const auto fraction = float(position - whole);
        for (uint32_t c = 0; c < _ringChannels; ++c) {
            const float* ring = _rings[c].data();
            output.channel(c)[i] = ring[k] + fraction * (ring[next] - ring[k]);
        }
    }
    output.setSilent(false);
}

} // namespace VLAudio
