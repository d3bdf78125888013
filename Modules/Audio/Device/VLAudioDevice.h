#pragma once

#include "Platform/Audio/VLAudioOutput.h"
#include "Platform/Foundation/VLError.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace VLAudio {
class Context;
}

// Plays one audio context on the system's default output: the output is made at the first start, fed by
// the context's render on the output's render thread, and started and stopped together with the context's
// rendering flag. The audio binding makes one per real-time context.
//
// The output is a VLAudioOutput: PulseAudio's, or what a test installed. Failures are errors in
// VLOSStatusErrorDomain whose description is "<message> (<status>)".
//
// Threads: everything but the render callback on the JavaScript thread; VLAudioDeviceRender runs on the
// output's render thread and never blocks.
class VLAudioDevice final {
public:
    using OutputFactory = std::function<std::shared_ptr<VLAudioOutput>()>;

    // The status of "No audio output unit".
    static constexpr int kNoOutputUnitStatus = -10877;

    // Keeps the context; makes nothing yet.
    explicit VLAudioDevice(std::shared_ptr<VLAudio::Context> context);
    // Stops, then lets the output go.
    ~VLAudioDevice();
    VLAudioDevice(const VLAudioDevice&) = delete;
    VLAudioDevice& operator=(const VLAudioDevice&) = delete;

    // The default output's nominal rate; 48000 without one, when asking fails, or for a value ≤ 0.
    static double defaultSampleRate();
    // Starts once; false with the error when the output can't be made or started (the context is then
    // not rendering, so its commands run at once again).
    bool start(VLErrorRef* error = nullptr);
    // Nothing when not running. No render call follows its return.
    void stop();
    bool isRunning() const { return _running; }
    // How long a sample takes to the speaker, in seconds: the stream's latency, the requested buffer
    // length while the server hasn't told it; 0 before the output exists or without a server.
    double outputLatency();

    // Tests choose the outputs; nullptr brings back PulseAudio's.
    static void setOutputFactoryForTesting(OutputFactory factory);

private:
    bool _makeUnit(VLErrorRef* error);
    static std::shared_ptr<VLAudioOutput> makeOutput();

    const std::shared_ptr<VLAudio::Context> _context;
    std::shared_ptr<VLAudioOutput> _unit; // null until made
    bool _running = false;
};

// An error in VLOSStatusErrorDomain with the status as its code, described "%@ (%d)".
VLErrorRef VLAudioDeviceError(int status, const std::string& message);
// The render callback: the first 32 channels at most, rendered by the context.
void VLAudioDeviceRender(VLAudio::Context* context, float* const* channels, uint32_t channelCount,
                         uint32_t frames);
