#pragma once

#include "Core/Engine/Binding/VLJSBinding.h"
#include "Core/Engine/Binding/VLJSClassBuilder.h"
#include "Core/Engine/JS/VLJSProtectedValue.h"
#include "Modules/Canvas/Bitmap/VLBitmapProcess.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

class VLCanvasDrawable;
class VLEGLContext;
class VLJSBindingBase;

// "ImageBitmapFactory", one per runtime, made by the module's prelude: makes image bitmaps from
// drawables at once (create) and from encoded bytes on the global queue (decode), and tells bitmaps
// from other values. Textures of images, canvases and videos are read through a GL context of its own
// in the runtime's share group, made on the first create.
//
// Threads: everything here belongs to the JavaScript thread; a decode takes only its bytes and request
// to the global queue and comes back through the run loop with the outcome.
class VLCanvasImageBitmapFactoryJSBinding final : public VLJSBinding<VLCanvasImageBitmapFactoryJSBinding> {
public:
    static std::string bindingClassName() { return "ImageBitmapFactory"; }

    void willCollectGarbage() override;

    JSValueRef create(JSContextRef ctx, size_t argc, const JSValueRef argv[], JSValueRef* exception);
    JSValueRef decode(JSContextRef ctx, size_t argc, const JSValueRef argv[], JSValueRef* exception);
    JSValueRef isImageBitmap(JSContextRef ctx, size_t argc, const JSValueRef argv[], JSValueRef* exception);
    // The function made from the named script of Modules/Deferred, which the prelude calls at the first
    // createImageBitmap: a launch neither parses nor runs it.
    JSValueRef deferredScript(JSContextRef ctx, size_t argc, const JSValueRef argv[], JSValueRef* exception);
    static void describe(VLJSClassBuilder<VLCanvasImageBitmapFactoryJSBinding>& b);

private:
    // The pixels of a source, kept alive by `owner`, or the error that refuses it.
    struct SourcePixels {
        VLPixels pixels;
        std::shared_ptr<const void> owner;
        std::string error;
    };

    SourcePixels pixelsOfSource(VLJSBindingBase& source, VLCanvasDrawable& drawable);
    // A picture read back from the drawable's texture, in the factory's context.
    SourcePixels pixelsOfTexture(VLJSBindingBase& source, VLCanvasDrawable& drawable);
    // Calls the decode's callback with the outcome and lets it go.
    void answerDecode(uint64_t call, VLBitmapOutcome outcome, bool premultipliedForWebGL);

    std::shared_ptr<VLEGLContext> _glContext;
    // The callbacks of the decodes under way, by call.
    std::unordered_map<uint64_t, VLJSProtectedValue> _callbacks;
    uint64_t _nextCall = 1;
};
