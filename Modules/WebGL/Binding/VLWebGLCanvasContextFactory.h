#pragma once

#include "Core/Engine/Parts/VLDynamicParts.h"
#include "Core/Engine/Parts/VLPart.h"
#include "Modules/Canvas/Element/VLCanvasWebGLContextFactory.h"

#include <vector>

// The canvas element's maker of WebGL contexts: on-screen contexts and their script objects,
// "WebGLRenderingContext" for version 1 and "WebGL2RenderingContext" for version 2. Registered as a part;
// stateless.
class VLWebGLCanvasContextFactory final : public VLDynamicParts, public VLCanvasWebGLContextFactory {
public:
    static std::vector<VLPart> exports();

    bool offersVersion(uint64_t version) const override;
    std::shared_ptr<VLCanvasRenderingContext>
    makeContext(const std::shared_ptr<VLJSBindingContext>& bindingContext, int16_t width, int16_t height,
                uint64_t version) const override;
    JSObjectRef makeJSObject(JSContextRef ctx, const std::shared_ptr<VLJSBindingContext>& bindingContext,
                             const std::shared_ptr<VLCanvasRenderingContext>& context,
                             const std::shared_ptr<VLCanvasJSBinding>& canvas) const override;
};
