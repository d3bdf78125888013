#pragma once

#include "Platform/Audio/VLAudioOutput.h"

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

// An output that renders into memory when the test says so: pull() calls the render callback for as
// many frames as asked, on the test's thread, at the test's pace. It can fail any step with any status,
// present another channel count to the callback than was asked for (as a device with more buffers
// would), and render on a thread of its own as fast as it can between start() and stop().
//
// Threads: the owner's calls, pull() and the own render thread may run on different threads; _lock
// keeps every render call between start() and the return of stop().
class VLAudioMemoryOutput final : public VLAudioOutput {
public:
    struct Options {
        std::optional<double> defaultSampleRate = 48000.0;
        // The channels handed to the render callback; those asked for at open when not set.
        std::optional<uint32_t> presentedChannels;
        // Steps that fail, with their status.
        std::map<Step, int> failures;
        double latency = 0;
        // Render on a thread of the output's own, as fast as it can, while started.
        bool rendersOnOwnThread = false;
        // Frames per render call at most.
        uint32_t chunkFrames = 128;
    };

    VLAudioMemoryOutput() : VLAudioMemoryOutput(Options()) {}
    explicit VLAudioMemoryOutput(Options options) : _options(std::move(options)) {}
    ~VLAudioMemoryOutput() override;

    std::optional<double> defaultSampleRate() override { return _options.defaultSampleRate; }
    std::optional<Failure> open(double sampleRate, uint32_t channels, RenderCallback render) override;
    std::optional<Failure> start() override;
    void stop() override;
    double latency() override { return _options.latency; }

    // Renders `frames` frames, one vector a channel; nothing while not started.
    std::vector<std::vector<float>> pull(size_t frames);

    bool isOpen() const { return _opened.load(); }
    bool isStarted() const;
    double openedSampleRate() const { return _sampleRate; }
    uint32_t openedChannels() const { return _openedChannels; }
    // Render calls so far.
    uint64_t renderCalls() const { return _renderCalls.load(); }

private:
    // Under _lock.
    void renderLocked(std::vector<std::vector<float>>& into, size_t frames);
    void renderContinuously();

    const Options _options;
    std::atomic<bool> _opened{false};
    std::atomic<uint64_t> _renderCalls{0};
    double _sampleRate = 0;
    uint32_t _openedChannels = 0;
    mutable std::mutex _lock; // guards the members below
    RenderCallback _render;
    uint32_t _channels = 0;
    bool _started = false;
    std::thread _renderer; // joined by stop()
};
