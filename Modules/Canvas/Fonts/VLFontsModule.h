#pragma once

#include "Core/Engine/Parts/VLDynamicParts.h"
#include "Core/Engine/Parts/VLPart.h"
#include "Modules/Canvas/Fonts/VLFontsJSBinding.h"

#include <optional>
#include <string>
#include <vector>

// The runtime module "Fonts": the class Fonts, and with the resource script "fonts" the globals
// FontFace and fonts.
class VLFontsModule final : public VLDynamicParts {
public:
    using BindingClass = VLFontsJSBinding;
    // "events", then "fonts".
    static std::optional<std::string> polyfillScript();
    static std::vector<VLPart> exports();
};
