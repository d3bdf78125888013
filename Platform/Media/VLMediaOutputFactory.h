#pragma once

#include "Platform/Audio/VLAudioOutput.h"

#include <functional>
#include <memory>

// Where the media engine's outputs come from: a PulseAudio output, unless a test put its own factory in
// place (a memory output that the test pulls). Any thread.
class VLMediaOutputFactory {
public:
    using Factory = std::function<std::shared_ptr<VLAudioOutput>()>;

    VLMediaOutputFactory() = delete;

    static std::shared_ptr<VLAudioOutput> makeOutput();
    // nullptr brings back the PulseAudio outputs.
    static void setFactoryForTesting(Factory factory);
};
