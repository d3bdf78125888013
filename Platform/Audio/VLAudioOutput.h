#pragma once

#include <cstdint>
#include <functional>
#include <optional>

// A stream of float samples to the system's default output, fed by a render callback on a real-time
// thread of the output's own. Implementations: the PulseAudio output, the media engine's null output and
// the tests' memory output.
//
// Threads: the owner calls every member from one thread at a time; the render callback runs on the
// output's render thread between start() and the return of stop(), never after.
class VLAudioOutput {
public:
    // Fills `channelCount` planar buffers with `frames` frames each. Real-time: it must not block,
    // allocate or take a lock that another thread holds for long.
    using RenderCallback =
        std::function<void(float* const* channels, uint32_t channelCount, uint32_t frames)>;

    // The step that failed, with the system's status.
    enum class Step {
        Connect, // no server could be reached
        Make,    // the stream could not be made (a format the server can't take)
        SetUp,   // the stream could not be connected or didn't become ready
        Start,   // the stream could not be started
    };
    struct Failure {
        Step step;
        int status;
    };

    virtual ~VLAudioOutput() = default;

    // The default output's nominal sample rate; nothing when there is none (no server, no sink).
    virtual std::optional<double> defaultSampleRate() = 0;
    // Makes the stream at the rate, with `channels` planar channels handed to the callback. Once only.
    virtual std::optional<Failure> open(double sampleRate, uint32_t channels, RenderCallback render) = 0;
    // Starts the render calls; an open output only.
    virtual std::optional<Failure> start() = 0;
    // Stops the render calls: none runs once this returns. Nothing when not started.
    virtual void stop() = 0;
    // How long a sample takes from the render callback to the speaker, in seconds; 0 when not known.
    virtual double latency() = 0;
};
