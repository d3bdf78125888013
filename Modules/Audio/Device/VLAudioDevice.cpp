/*
 * Opens the platform audio output on demand, feeds it through the context's render, and ties the
 * context's rendering flag to the output's start and stop. makeOutput takes the output from a
 * process-wide factory guarded by a mutex, falling back to PulseAudio's output when none is
 * installed. start builds the unit once through _makeUnit, turns rendering on and then starts the
 * output, turning rendering off again if the start fails. stop works in the reverse order: the
 * output stops first, then rendering is turned off.
 */
#include "Modules/Audio/Device/VLAudioDevice.h"

#include "Core/Engine/Log/VLLog.h"
#include "Modules/Audio/Graph/VLAudioContext.h"
#include "Platform/Audio/VLPulseAudioOutput.h"
#include "Platform/Foundation/VLStringWithFormat.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace {

// A device renders into the first 32 channels at most.
constexpr uint32_t kMaximumChannels = 32;
// The context's stream: planar float, two channels.
constexpr uint32_t kStreamChannels = 2;

// Made with new and never deleted, so the factory stays reachable even while statics are destroyed
// at exit.
struct OutputFactoryStore {
    std::mutex lock; // guards factory
    VLAudioDevice::OutputFactory factory;

    static OutputFactoryStore& shared() {
        static auto* store = new OutputFactoryStore();
        return *store;
    }
};

} // namespace

VLErrorRef VLAudioDeviceError(int status, const std::string& message) {
    return VLError::make(
        VLOSStatusErrorDomain, status,
        VLDictionary{{VLLocalizedDescriptionKey, VLStringWithFormat("%@ (%d)", message, status)}});
}

void VLAudioDeviceRender(VLAudio::Context* context, float* const* channels, uint32_t channelCount,
                         uint32_t frames) {
    // A device with more than 32 channels passes only 32; for example, 40 gives the context 32.
    context->render(channels, std::min(channelCount, kMaximumChannels), frames);
}

VLAudioDevice::VLAudioDevice(std::shared_ptr<VLAudio::Context> context) : _context(std::move(context)) {}

VLAudioDevice::~VLAudioDevice() {
    // Stopped before the unit is released, so no render callback can still be using the context.
    stop();
    _unit.reset();
}

void VLAudioDevice::setOutputFactoryForTesting(OutputFactory factory) {
    OutputFactoryStore& store = OutputFactoryStore::shared();
    std::lock_guard lock(store.lock);
    store.factory = std::move(factory);
}

std::shared_ptr<VLAudioOutput> VLAudioDevice::makeOutput() {
    OutputFactoryStore& store = OutputFactoryStore::shared();
    OutputFactory factory;
    {
        std::lock_guard lock(store.lock);
        // The factory is copied under the lock and called outside it, so a factory that installs
        // another doesn't deadlock on the non-recursive mutex.
        factory = store.factory;
    }
    return factory ? factory() : std::make_shared<VLPulseAudioOutput>();
}

double VLAudioDevice::defaultSampleRate() {
    const std::optional<double> rate = makeOutput()->defaultSampleRate();
    // A missing, NaN, infinite, zero or negative rate falls back to 48000.
    return rate && std::isfinite(*rate) && *rate > 0 ? *rate : 48000.0;
}

bool VLAudioDevice::start(VLErrorRef* error) {
    if (_running)
        return true;
    if (!_makeUnit(error))
        return false;
    // Rendering is turned on before the output starts, so from the first callback the JavaScript
    // thread's commands are queued rather than run under the graph.
    _context->setRendering(true);
    if (const auto failure = _unit->start()) {
        // Turning rendering off drains the commands that were queued meanwhile.
        _context->setRendering(false);
        if (error)
            *error = VLAudioDeviceError(failure->status, "Couldn't start the audio output");
        VLLogError("VLAudioDevice", "Couldn't start the audio output: %d", failure->status);
        return false;
    }
    _running = true;
    return true;
}

void VLAudioDevice::stop() {
    if (!_running)
        return;
    // Cleared first, so a second stop returns at once.
    _running = false;
    _unit->stop();
    _context->setRendering(false);
}

double VLAudioDevice::outputLatency() {
    return _unit ? _unit->latency() : 0.0;
}

bool VLAudioDevice::_makeUnit(VLErrorRef* error) {
    if (_unit)
        return true;
    std::shared_ptr<VLAudioOutput> output = makeOutput();
    VLAudio::Context* context = _context.get();
    const auto failure =
        output->open(context->sampleRate(), kStreamChannels,
                     [context](float* const* channels, uint32_t channelCount, uint32_t frames) {
                         VLAudioDeviceRender(context, channels, channelCount, frames);
                     });
    // Only an output that opened is kept; a failed one is dropped, so the next start makes a fresh
    // one.
    if (!failure) {
        _unit = std::move(output);
        return true;
    }
    if (error) {
        switch (failure->step) {
        // A Connect failure reports the fixed no-unit status instead of the output's status, and a
        // Start failure during open shares the set-up message.
        case VLAudioOutput::Step::Connect:
            *error = VLAudioDeviceError(kNoOutputUnitStatus, "No audio output unit");
            break;
        case VLAudioOutput::Step::Make:
            *error = VLAudioDeviceError(failure->status, "Couldn't make the audio output unit");
            break;
        case VLAudioOutput::Step::SetUp:
        case VLAudioOutput::Step::Start:
            *error = VLAudioDeviceError(failure->status, "Couldn't set up the audio output");
            break;
        }
    }
    return false;
}
