#pragma once

#include "Core/Engine/Binding/VLJSBinding.h"
#include "Core/Engine/Binding/VLJSClassBuilder.h"

#include <memory>
#include <string>

class VLCanvasWebGLRenderingContext;

// The base of the script objects that a WebGL context's getExtension hands out, one class per extension
// named after it: its constants are set on every object, and its methods forward to the context, held
// weakly, and do nothing once it is gone. The context keeps each object for its life.
//
// Made by the context on the runtime's JavaScript thread, where all of it runs.
class VLWebGLExtensionsJSBindingBase : public VLJSBinding<VLWebGLExtensionsJSBindingBase> {
public:
    static std::string bindingClassName() { return "WebGLExtension"; }
    // Drawing loops call through extensions as through the context.
    static constexpr bool kPlainScriptObjects = true;
    static void describe(VLJSClassBuilder<VLWebGLExtensionsJSBindingBase>&) {}

    using Super::initWithContext;
    void initWithContext(JSContextRef ctx,
                         const std::shared_ptr<VLCanvasWebGLRenderingContext>& renderingContext);

    std::shared_ptr<VLCanvasWebGLRenderingContext> renderingContext() const {
        return _renderingContext.lock();
    }

private:
    std::weak_ptr<VLCanvasWebGLRenderingContext> _renderingContext;
};
