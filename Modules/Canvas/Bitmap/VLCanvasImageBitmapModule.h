#pragma once

#include "Core/Engine/Parts/VLDynamicParts.h"
#include "Modules/Canvas/Bitmap/VLCanvasImageBitmapFactoryJSBinding.h"

#include <optional>
#include <string>

// The runtime module "CanvasImageBitmap": the class ImageBitmapFactory, and the prelude that makes the
// globals `ImageBitmap` and `createImageBitmap` on one factory. Registered by VLCanvasModuleExports.
class VLCanvasImageBitmapModule final : public VLDynamicParts {
public:
    using BindingClass = VLCanvasImageBitmapFactoryJSBinding;
    static std::optional<std::string> polyfillScript();
};
