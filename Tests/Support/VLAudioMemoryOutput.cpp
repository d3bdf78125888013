/*
 * Implements an in-memory audio output. open() stores the render callback and the channel layout.
 * start() marks the output started and may spawn a thread that renders continuously. stop() clears
 * the flag and joins that thread. Both pull() and the render thread go through renderLocked, which
 * fills zeroed planar buffers in chunks of at most chunkFrames, so each render call runs with
 * _lock held while _started is set. Configured failures are returned before any state changes.
 */
#include "Tests/Support/VLAudioMemoryOutput.h"

#include <algorithm>

VLAudioMemoryOutput::~VLAudioMemoryOutput() {
    stop();
}

std::optional<VLAudioOutput::Failure> VLAudioMemoryOutput::open(double sampleRate, uint32_t channels,
                                                                RenderCallback render) {
    // Open fails at the first configured step, checked in the order Connect, Make, SetUp, and
    // leaves the output unopened with no callback stored.
    for (const Step step : {Step::Connect, Step::Make, Step::SetUp})
        if (const auto found = _options.failures.find(step); found != _options.failures.end())
            return Failure{step, found->second};
    std::lock_guard lock(_lock);
    _render = std::move(render);
    // The callback gets presentedChannels when it is set, while openedChannels() reports what was
    // asked for. For example, asking for 2 with 4 presented hands the callback 4 buffers, and
    // openedChannels() returns 2.
    _channels = _options.presentedChannels.value_or(channels);
    _sampleRate = sampleRate;
    _openedChannels = channels;
    _opened = true;
    return std::nullopt;
}

std::optional<VLAudioOutput::Failure> VLAudioMemoryOutput::start() {
    if (const auto found = _options.failures.find(Step::Start); found != _options.failures.end())
        return Failure{Step::Start, found->second};
    std::lock_guard lock(_lock);
    // Starting before open, or starting a second time, returns no failure and changes nothing, so
    // a second render thread is never made.
    if (!_opened || _started)
        return std::nullopt;
    _started = true;
    if (_options.rendersOnOwnThread)
        _renderer = std::thread([this] { renderContinuously(); });
    return std::nullopt;
}

void VLAudioMemoryOutput::stop() {
    std::thread renderer;
    {
        std::lock_guard lock(_lock);
        _started = false;
        // The thread is moved out under the lock and joined only after the lock is released,
        // because the render loop takes the same lock on each iteration and could not see _started
        // cleared otherwise.
        renderer = std::move(_renderer);
    }
    if (renderer.joinable())
        renderer.join();
}

bool VLAudioMemoryOutput::isStarted() const {
    std::lock_guard lock(_lock);
    return _started;
}

std::vector<std::vector<float>> VLAudioMemoryOutput::pull(size_t frames) {
    std::lock_guard lock(_lock);
    std::vector<std::vector<float>> channels;
    if (_started)
        renderLocked(channels, frames);
    return channels;
}

void VLAudioMemoryOutput::renderLocked(std::vector<std::vector<float>>& into, size_t frames) {
    // Buffers start zeroed, so any frames the callback leaves untouched read as silence.
    into.assign(_channels, std::vector<float>(frames, 0.0f));
    std::vector<float*> pointers(_channels);
    for (size_t done = 0; done < frames;) {
        // Each call covers at most chunkFrames. For example, 300 frames with chunkFrames 128 makes
        // calls of 128, 128 and 44 frames, each with the pointers advanced to that chunk's first
        // frame.
        const auto chunk = uint32_t(std::min<size_t>(_options.chunkFrames, frames - done));
        for (uint32_t channel = 0; channel < _channels; ++channel)
            pointers[channel] = into[channel].data() + done;
        _render(pointers.data(), _channels, chunk);
        ++_renderCalls;
        done += chunk;
    }
}

void VLAudioMemoryOutput::renderContinuously() {
    std::vector<std::vector<float>> scratch;
    for (;;) {
        // The lock is taken anew on each iteration, so stop() and pull() can get in between
        // chunks. The loop returns on the first iteration that finds _started cleared.
        std::lock_guard lock(_lock);
        if (!_started)
            return;
        renderLocked(scratch, _options.chunkFrames);
    }
}
