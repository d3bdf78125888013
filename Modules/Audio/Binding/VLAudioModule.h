#pragma once

#include "Core/Engine/Parts/VLDynamicParts.h"
#include "Core/Engine/Parts/VLPart.h"
#include "Modules/Audio/Binding/VLAudioJSBinding.h"

#include <optional>
#include <string>
#include <vector>

// The runtime module "Audio": VeltoRuntime.Audio, and the prelude that builds the web's audio classes on
// it from the "audio" resource script.
class VLAudioModule final : public VLDynamicParts {
public:
    using BindingClass = VLAudioJSBinding;
    static std::optional<std::string> polyfillScript();
    static std::vector<VLPart> exports();
};
