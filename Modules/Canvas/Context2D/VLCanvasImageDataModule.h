#pragma once

#include "Core/Engine/Parts/VLDynamicParts.h"
#include "Modules/Canvas/Context2D/VLCanvasImageDataJSBinding.h"

#include <optional>
#include <string>

// The runtime module "CanvasImageData": the class ImageData, and the prelude that makes it the global
// `ImageData`. Registered by VLCanvasModuleExports.
class VLCanvasImageDataModule final : public VLDynamicParts {
public:
    using BindingClass = VLCanvasImageDataJSBinding;
    static std::optional<std::string> polyfillScript();
};
