/*
 * Holds an image bitmap's RGBA pixels and size, and gives drawing code a GL texture made from them
 * on demand. makeJSObject takes the size from the pixels and wraps a new binding in a script
 * object. texture() reuses the cached texture while the current context shares its group, and
 * uploads again otherwise. close(), from script or at garbage collection, drops pixels, texture
 * and size, so texture() then gives nullptr and width and height read 0.
 */
#include "Modules/Canvas/Bitmap/VLCanvasImageBitmapJSBinding.h"

#include "Modules/Canvas/GL/VLEGLContext.h"
#include "Modules/Canvas/GL/VLGLPixelStore.h"
#include "Modules/Canvas/GL/VLGLTexture.h"
#include "Modules/Canvas/GL/VLGLTexturePixels.h"
#include "Platform/Graphics/VLBitmap.h"

#include <span>
#include <utility>

void VLCanvasImageBitmapJSBinding::initWithContext(JSContextRef, std::shared_ptr<const VLBitmap> pixels,
                                                   int32_t width, int32_t height,
                                                   bool premultipliedForWebGL) {
    _pixels = std::move(pixels);
    _width = width;
    _height = height;
    _premultipliedForWebGL = premultipliedForWebGL;
}

JSObjectRef VLCanvasImageBitmapJSBinding::makeJSObject(
    JSContextRef ctx, const std::shared_ptr<VLJSBindingContext>& bindingContext,
    std::shared_ptr<const VLBitmap> pixels, bool premultipliedForWebGL) {
    auto binding = std::make_shared<VLCanvasImageBitmapJSBinding>();
    // The size is read before `pixels` is moved into initWithContext, which leaves it empty.
    const auto width = int32_t(pixels->width()), height = int32_t(pixels->height());
    binding->initWithContext(ctx, std::move(pixels), width, height, premultipliedForWebGL);
    return createJSObjectWithContext(ctx, bindingContext, binding);
}

void VLCanvasImageBitmapJSBinding::willCollectGarbage() {
    close();
    Super::willCollectGarbage();
}

std::shared_ptr<VLGLTexture> VLCanvasImageBitmapJSBinding::texture() {
    const std::shared_ptr<VLEGLContext> current = VLEGLContext::currentContext();
    // A closed bitmap, or no current context, gives no texture and leaves any cached one in place.
    if (!_pixels || !current)
        return nullptr;
    if (_texture) {
        const std::shared_ptr<VLEGLContext> owner = _texture->glContext();
        // An owner that is gone fails this test, so the pixels are uploaded again into the current
        // context.
        if (owner && (owner == current || owner->sharegroup() == current->sharegroup()))
            return _texture;
    }
    std::shared_ptr<VLGLTexture> texture;
    const std::span<const uint8_t> pixels(_pixels->bytes(), _pixels->byteCount());
    VLGLWithDefaultPixelStore([&] { texture = VLGLTexture::createWithWidth(_width, _height, pixels); });
    // A failed upload returns nullptr and keeps the earlier texture cached.
    if (!texture || texture->textureId() == 0)
        return nullptr;
    // A bitmap's pixels never change: drawn opaque, it may replace what is under it.
    texture->setOpaque(VLGLTexturePixelsAreOpaque(pixels));
    // Uploads take the pixels as they are, whatever the script set for unpacking.
    texture->setIgnoresUnpackParameters(true);
    texture->setPremultipliedForWebGL(_premultipliedForWebGL);
    // This replaces the texture of another share group, letting the old one go.
    _texture = texture;
    return _texture;
}

void VLCanvasImageBitmapJSBinding::close() {
    _pixels = nullptr;
    _texture = nullptr;
    _width = 0;
    _height = 0;
}

JSValueRef VLCanvasImageBitmapJSBinding::width(JSContextRef ctx) {
    return JSValueMakeNumber(ctx, _width);
}

JSValueRef VLCanvasImageBitmapJSBinding::height(JSContextRef ctx) {
    return JSValueMakeNumber(ctx, _height);
}

JSValueRef VLCanvasImageBitmapJSBinding::close(JSContextRef) {
    close();
    return nullptr;
}

void VLCanvasImageBitmapJSBinding::describe(VLJSClassBuilder<VLCanvasImageBitmapJSBinding>& b) {
    using T = VLCanvasImageBitmapJSBinding;
    // The casts pick the script overloads of width, height and close over the native ones.
    b.getter<"width", static_cast<JSValueRef (T::*)(JSContextRef)>(&T::width)>();
    b.getter<"height", static_cast<JSValueRef (T::*)(JSContextRef)>(&T::height)>();
    b.method<"close", static_cast<JSValueRef (T::*)(JSContextRef)>(&T::close)>();
}
