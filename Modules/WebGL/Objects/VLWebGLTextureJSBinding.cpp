/*
 * Gives each script texture an empty VLGLTexture held by the wrapper. invalidate deletes its GL
 * name through the context and lets the texture go, while collection hands the texture to the
 * context instead. Script values resolve to that shared texture.
 */
#include "Modules/WebGL/Objects/VLWebGLTextureJSBinding.h"

#include "Core/Engine/Binding/VLJSBindingFunctions.h"
#include "Modules/Canvas/GL/VLGLTexture.h"
#include "Modules/WebGL/Context/VLCanvasWebGLRenderingContext.h"

void VLWebGLTextureJSBinding::initWithRenderingContext(
    const std::shared_ptr<VLCanvasWebGLRenderingContext>& renderingContext) {
    VLWebGLObjectJSBindingBase::initWithRenderingContext(renderingContext, 0);
    _texture = VLGLTexture::createEmptyForWebGL();
}

void VLWebGLTextureJSBinding::invalidate() {
    std::shared_ptr<VLCanvasWebGLRenderingContext> renderingContext = this->renderingContext();
    if (_texture && renderingContext) {
        // A texture that was never bound has name 0, so there is nothing to delete.
        if (const GLuint name = _texture->textureId())
            renderingContext->deleteTexture(name);
    }
    _texture = nullptr;
    VLWebGLObjectJSBindingBase::invalidate();
}

void VLWebGLTextureJSBinding::handOverToRenderingContext(VLCanvasWebGLRenderingContext& renderingContext) {
    renderingContext.adoptTexture(_texture);
    // Cleared so that a later invalidate finds no texture and deletes nothing the context now
    // holds.
    _texture = nullptr;
}

std::shared_ptr<VLGLTexture> VLGetTextureFromJSValue(JSContextRef ctx, JSValueRef value) {
    VLWebGLTextureJSBinding* binding = VLJSBindingGetObjectOfClass<VLWebGLTextureJSBinding>(ctx, value);
    return binding ? binding->texture() : nullptr;
}
