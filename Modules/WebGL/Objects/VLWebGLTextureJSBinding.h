#pragma once

#include "Modules/WebGL/Objects/VLWebGLObjectJSBindingBase.h"

#include <memory>
#include <string>

class VLGLTexture;

// "WebGLTexture": its GL name lives in its VLGLTexture, made when the texture is first bound (the
// index stays 0). Collected, it hands the texture to the context, which keeps it (and its GL texture)
// while a framebuffer holds it. JavaScript thread only.
class VLWebGLTextureJSBinding final
    : public VLJSBinding<VLWebGLTextureJSBinding, VLWebGLObjectJSBindingBase> {
public:
    static std::string bindingClassName() { return "WebGLTexture"; }

    // An empty texture for WebGL.
    void initWithRenderingContext(const std::shared_ptr<VLCanvasWebGLRenderingContext>& renderingContext);

    // nullptr once deleted or handed over.
    const std::shared_ptr<VLGLTexture>& texture() const { return _texture; }

    // The context deletes the name (unbinding it from every unit); the texture is let go.
    void invalidate() override;
    void handOverToRenderingContext(VLCanvasWebGLRenderingContext& renderingContext) override;

private:
    std::shared_ptr<VLGLTexture> _texture;
};

// The texture of a "WebGLTexture" object, nullptr for any other value and for a deleted one.
std::shared_ptr<VLGLTexture> VLGetTextureFromJSValue(JSContextRef ctx, JSValueRef value);
