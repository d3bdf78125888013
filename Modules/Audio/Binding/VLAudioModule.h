#pragma once

#include "Core/Engine/Parts/VLDynamicParts.h"
#include "Core/Engine/Parts/VLPart.h"
#include "Modules/Audio/Binding/VLAudioJSBinding.h"

#include <optional>
#include <string>
#include <vector>

class VLRuntimeModuleScripts;

// The runtime module "Audio": VeltoRuntime.Audio, and the prelude that builds the web's audio classes on
// it from the resource scripts "audio" (Web Audio) and "audio-player" (Audio and Velto.audioSettings),
// whose classes are made from the deferred scripts "audio-classes" (with "audio-params", "audio-nodes",
// "audio-sources" and "audio-effects") and "audio-player" at the first read of one of their globals.
class VLAudioModule final : public VLDynamicParts {
public:
    using BindingClass = VLAudioJSBinding;
    static std::optional<std::string> polyfillScript();
    // The prelude made of the given scripts; empty when one is missing.
    static std::string polyfillScriptWithScripts(VLRuntimeModuleScripts& scripts);
    static std::vector<VLPart> exports();
};
