#pragma once

#include "Core/Engine/Binding/VLJSBinding.h"
#include "Core/Engine/Binding/VLJSClassBuilder.h"
#include "Modules/Canvas/VLCanvasDrawable.h"

#include <cstdint>
#include <memory>
#include <string>

class VLBitmap;

// "ImageBitmap": RGBA pixels held in memory, rows top to bottom, that 2D contexts draw and WebGL
// uploads. Decoded pictures are premultiplied; pixels taken from ImageData, another bitmap or a texture
// are kept as their source holds them. The texture is made from the pixels for the first share group
// that asks, and made again only for another group. close() drops pixels and texture for good.
// Scripts cannot construct one: the factory makes them.
//
// JavaScript thread only.
class VLCanvasImageBitmapJSBinding final : public VLJSBinding<VLCanvasImageBitmapJSBinding>,
                                           public VLCanvasDrawable {
public:
    static std::string bindingClassName() { return "ImageBitmap"; }

    using Super::initWithContext;
    void initWithContext(JSContextRef ctx, std::shared_ptr<const VLBitmap> pixels, int32_t width,
                         int32_t height, bool premultipliedForWebGL);
    // Drops pixels and texture here, on the JavaScript thread, where the texture's context is at hand.
    void willCollectGarbage() override;
    // A new script object for the pixels.
    static JSObjectRef makeJSObject(JSContextRef ctx,
                                    const std::shared_ptr<VLJSBindingContext>& bindingContext,
                                    std::shared_ptr<const VLBitmap> pixels, bool premultipliedForWebGL);

    // nullptr once closed.
    const std::shared_ptr<const VLBitmap>& pixels() const { return _pixels; }
    int32_t width() const { return _width; }
    int32_t height() const { return _height; }
    bool isClosed() const { return !_pixels; }
    // The texture for the current GL context's share group; nullptr once closed or without a context.
    std::shared_ptr<VLGLTexture> texture() override;
    void close();

    // Script face.
    JSValueRef width(JSContextRef ctx);
    JSValueRef height(JSContextRef ctx);
    JSValueRef close(JSContextRef ctx);
    static void describe(VLJSClassBuilder<VLCanvasImageBitmapJSBinding>& b);

private:
    std::shared_ptr<const VLBitmap> _pixels;
    int32_t _width = 0;
    int32_t _height = 0;
    bool _premultipliedForWebGL = false;
    std::shared_ptr<VLGLTexture> _texture;
};
