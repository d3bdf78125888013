/*
 * Tells the canvas which WebGL versions it serves (1 and 2), builds an on-screen context for a
 * requested version, and wraps an existing context in the script class that matches that context's
 * version. makeContext comes first; makeJSObject is then given the context it made. Any context
 * that is not a WebGL context gets no script object.
 */
#include "Modules/WebGL/Binding/VLWebGLCanvasContextFactory.h"

#include "Core/Engine/Parts/VLDynamicPartsDescriptor.h"
#include "Modules/WebGL/Binding/VLCanvasWebGL2RenderingContextJSBinding.h"
#include "Modules/WebGL/Binding/VLCanvasWebGLRenderingContextJSBinding.h"
#include "Modules/WebGL/Context/VLCanvasWebGLScreenRenderingContext.h"

VL_EXPORT_PARTS(VLWebGLCanvasContextFactory);

namespace {

// Builds a binding of the given class and hands it the native context and canvas before creating
// its script object, so the binding is set up by the time script can reach it.
template <typename Binding>
JSObjectRef makeJSObjectOfClass(JSContextRef ctx, const std::shared_ptr<VLJSBindingContext>& bindingContext,
                                std::shared_ptr<VLCanvasWebGLRenderingContext> context,
                                const std::shared_ptr<VLCanvasJSBinding>& canvas) {
    auto binding = std::make_shared<Binding>();
    binding->initWithContext(ctx, std::move(context), canvas);
    return Binding::createJSObjectWithContext(ctx, bindingContext, binding);
}

} // namespace

// The one part this module registers is this factory class.
std::vector<VLPart> VLWebGLCanvasContextFactory::exports() {
    return {VLPart::ofClass<VLWebGLCanvasContextFactory>()};
}

bool VLWebGLCanvasContextFactory::offersVersion(uint64_t version) const {
    // Any other version, such as 0 or 3, is refused.
    return version == 1 || version == 2;
}

std::shared_ptr<VLCanvasRenderingContext>
VLWebGLCanvasContextFactory::makeContext(const std::shared_ptr<VLJSBindingContext>& bindingContext,
                                         int16_t width, int16_t height, uint64_t version) const {
    // The version is passed on unchecked; callers are expected to ask offersVersion first.
    return std::make_shared<VLCanvasWebGLScreenRenderingContext>(bindingContext, width, height, version);
}

JSObjectRef
VLWebGLCanvasContextFactory::makeJSObject(JSContextRef ctx,
                                          const std::shared_ptr<VLJSBindingContext>& bindingContext,
                                          const std::shared_ptr<VLCanvasRenderingContext>& context,
                                          const std::shared_ptr<VLCanvasJSBinding>& canvas) const {
    // A context of another kind fails the cast and yields nullptr.
    auto webGLContext = std::dynamic_pointer_cast<VLCanvasWebGLRenderingContext>(context);
    if (!webGLContext)
        return nullptr;
    // The class follows the context's version: a version 2 class never stands over a version 1 context.
    if (webGLContext->version() == 2)
        return makeJSObjectOfClass<VLCanvasWebGL2RenderingContextJSBinding>(ctx, bindingContext,
                                                                            std::move(webGLContext), canvas);
    // Every version other than 2, including 1, gets the version 1 class.
    return makeJSObjectOfClass<VLCanvasWebGLRenderingContextJSBinding>(ctx, bindingContext,
                                                                       std::move(webGLContext), canvas);
}
