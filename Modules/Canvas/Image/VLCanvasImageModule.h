#pragma once

#include "Core/Engine/Parts/VLDynamicParts.h"
#include "Modules/Canvas/Image/VLCanvasImageJSBinding.h"

#include <optional>
#include <string>

// The runtime module "CanvasImage": the class CanvasImage, published as Velto.CanvasImage. Registered by
// VLCanvasModuleExports.
class VLCanvasImageModule final : public VLDynamicParts {
public:
    using BindingClass = VLCanvasImageJSBinding;
    static std::optional<std::string> polyfillScript();
};
