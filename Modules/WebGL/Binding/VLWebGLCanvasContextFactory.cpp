#include "Modules/WebGL/Binding/VLWebGLCanvasContextFactory.h"

#include "Core/Engine/Parts/VLDynamicPartsDescriptor.h"
#include "Modules/WebGL/Binding/VLCanvasWebGLRenderingContextJSBinding.h"
#include "Modules/WebGL/Context/VLCanvasWebGLScreenRenderingContext.h"

VL_EXPORT_PARTS(VLWebGLCanvasContextFactory);

std::vector<VLPart> VLWebGLCanvasContextFactory::exports() {
    return {VLPart::ofClass<VLWebGLCanvasContextFactory>()};
}

bool VLWebGLCanvasContextFactory::offersVersion(uint64_t version) const {
    return version == 1;
}

std::shared_ptr<VLCanvasRenderingContext>
VLWebGLCanvasContextFactory::makeContext(const std::shared_ptr<VLJSBindingContext>& bindingContext,
                                         int16_t width, int16_t height, uint64_t version) const {
    return std::make_shared<VLCanvasWebGLScreenRenderingContext>(bindingContext, width, height, version);
}

JSObjectRef
VLWebGLCanvasContextFactory::makeJSObject(JSContextRef ctx,
                                          const std::shared_ptr<VLJSBindingContext>& bindingContext,
                                          const std::shared_ptr<VLCanvasRenderingContext>& context,
                                          const std::shared_ptr<VLCanvasJSBinding>& canvas) const {
    auto webGLContext = std::dynamic_pointer_cast<VLCanvasWebGLRenderingContext>(context);
    if (!webGLContext)
        return nullptr;
    auto binding = std::make_shared<VLCanvasWebGLRenderingContextJSBinding>();
    binding->initWithContext(ctx, std::move(webGLContext), canvas);
    return VLCanvasWebGLRenderingContextJSBinding::createJSObjectWithContext(ctx, bindingContext, binding);
}
