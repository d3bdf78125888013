#pragma once

#include "Core/Engine/JS/VLJSEngine.h"
#include "Modules/Audio/Device/VLAudioDevice.h"

#include <JavaScriptCore/JavaScript.h>

#include <cstdint>
#include <memory>
#include <unordered_map>

namespace VLAudio {
class Context;
class Node;
} // namespace VLAudio

// One script audio context of the audio binding: its graph (of which the record is the main owner; an
// offline rendering under way holds it too), the nodes the script holds, whether the script wants it
// running and whether the runtime's suspension interrupted it, its device once resumed, and the
// listener object (protected while held) that hears its events. JavaScript thread.
struct VLAudioContextRecord {
    std::shared_ptr<VLAudio::Context> context;
    std::unordered_map<uint32_t, std::shared_ptr<VLAudio::Node>> nodes;
    bool running = false;
    bool interrupted = false;
    std::unique_ptr<VLAudioDevice> device;
    JSObjectRef listener = nullptr;
    // Held while the device plays, so a tool running the widget keeps it going.
    VLJSEngine::PendingWork playing;
};
