#pragma once

#include "Core/Engine/Parts/VLDynamicParts.h"
#include "Core/Engine/Parts/VLPart.h"
#include "Modules/Video/VLVideoJSBinding.h"

#include <optional>
#include <string>
#include <vector>

// The runtime module "Video": the class Video, published as Velto.Video.
class VLVideoModule final : public VLDynamicParts {
public:
    using BindingClass = VLVideoJSBinding;
    static std::optional<std::string> polyfillScript();
    static std::vector<VLPart> exports();
};
