#pragma once

#include "Core/Engine/Binding/VLJSBinding.h"
#include "Core/Engine/Binding/VLJSClassBuilder.h"
#include "Modules/Canvas/VLCanvasDrawable.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

class VLCanvasImageData;

// "ImageData": a block of pixels that scripts read and write through `data`, un-premultiplied, while the
// engine keeps them premultiplied in its VLCanvasImageData. Once a script has read `data` (or built the
// object from an array), that array is the master copy: natives take the pixels through imageData(),
// which premultiplies it in again. A drawable source too, of those pixels.
//
// JavaScript thread only.
class VLCanvasImageDataJSBinding final : public VLJSBinding<VLCanvasImageDataJSBinding>,
                                         public VLCanvasDrawable {
public:
    static std::string bindingClassName() { return "ImageData"; }

    // A script's `new ImageData(width, height)` or `new ImageData(array, width[, height])`.
    using Super::initWithContext;
    bool initWithContext(JSContextRef ctx, size_t argc, const JSValueRef argv[],
                         JSValueRef* exception) override;
    // Native construction: wraps the pixels, with no array until a script reads `data`.
    void initWithContext(JSContextRef ctx, std::shared_ptr<VLCanvasImageData> imageData);
    // A new script object wrapping the pixels.
    static JSObjectRef makeJSObject(JSContextRef ctx,
                                    const std::shared_ptr<VLJSBindingContext>& bindingContext,
                                    std::shared_ptr<VLCanvasImageData> imageData);
    void willCollectGarbage() override;

    // The pixels, with the script's array premultiplied into them first when there is one.
    const std::shared_ptr<VLCanvasImageData>& imageData();
    // The bytes of the script's array, un-premultiplied as the script left them, while it holds all the
    // pixels; empty when there is no array (or it was transferred away). Valid until the script runs.
    std::span<const uint8_t> dataBytes();
    uint32_t pixelWidth() const;
    uint32_t pixelHeight() const;
    // With an array, which is the pixels' master copy, the texture they may still be is let go unread
    // (unless something else shares the pixels); were the array then transferred away, they would read
    // as transparent black.
    void letPictureGo();
    // A new texture of the pixels, the array's bytes read first; nullptr when they do not fit a texture.
    std::shared_ptr<VLGLTexture> texture() override;

    // Script face.
    JSValueRef width(JSContextRef ctx);
    JSValueRef height(JSContextRef ctx);
    // Made on first read, then the same array.
    JSValueRef data(JSContextRef ctx, JSValueRef* exception);
    static void describe(VLJSClassBuilder<VLCanvasImageDataJSBinding>& b);

private:
    bool initWithArray(JSContextRef ctx, JSValueRef array, uint32_t width, std::optional<uint32_t> height,
                       JSValueRef* exception);
    // Takes the pixels, telling the collector how many bytes they hold: a script making many large
    // ImageData objects brings collections on by their pixels, not by their small script objects.
    void keepImageData(JSContextRef ctx, std::shared_ptr<VLCanvasImageData> imageData);
    // Keeps the array as `data`, protected until the binding is collected.
    void holdDataBuffer(JSContextRef ctx, JSObjectRef array);

    std::shared_ptr<VLCanvasImageData> _imageData;
    JSObjectRef _dataBuffer = nullptr;
};

// The ImageData binding behind a value, nullptr for any other value; valid while the object lives.
VLCanvasImageDataJSBinding* VLGetImageDataFromJSValue(JSContextRef ctx, JSValueRef value);
