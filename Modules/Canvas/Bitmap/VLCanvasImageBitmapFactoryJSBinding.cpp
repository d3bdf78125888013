/*
 * Script bindings for createImageBitmap. create reads a drawable source's pixels and processes
 * them at once on the JavaScript thread, while decode copies encoded bytes, decodes them on the
 * global queue and answers a stored callback back on the JavaScript thread. Image bitmaps and
 * ImageData are read straight from memory; any other drawable is read from its GL texture inside a
 * GL context the factory makes on the first create. Callbacks wait in _callbacks under a
 * counter-made key, so an answer arriving after garbage collection finds no entry and does
 * nothing.
 */
#include "Modules/Canvas/Bitmap/VLCanvasImageBitmapFactoryJSBinding.h"

#include "Core/Engine/Binding/VLJSBindingContext.h"
#include "Core/Engine/Binding/VLJSBindingFunctions.h"
#include "Core/Engine/JS/VLJSEngine.h"
#include "Core/Engine/JS/VLJSException.h"
#include "Core/Engine/JS/VLJSValueBridge.h"
#include "Modules/Canvas/Bitmap/VLBitmapDecode.h"
#include "Modules/Canvas/Bitmap/VLCanvasImageBitmapJSBinding.h"
#include "Modules/Canvas/Context2D/VLCanvasImageData.h"
#include "Modules/Canvas/Context2D/VLCanvasImageDataJSBinding.h"
#include "Modules/Canvas/GL/VLEGLContext.h"
#include "Modules/Canvas/GL/VLEGLContextScope.h"
#include "Modules/Canvas/GL/VLEGLDisplay.h"
#include "Modules/Canvas/GL/VLGLTexture.h"
#include "Modules/Canvas/GL/VLGLTexturePixels.h"
#include "Modules/Canvas/Image/VLCanvasImageJSBinding.h"
#include "Modules/Canvas/VLCanvasServices.h"
#include "Modules/Canvas/VLCanvasVideoSource.h"
#include "Platform/Foundation/VLGlobalQueue.h"

#include <string_view>
#include <utility>

namespace {

// The text before ": " picks the script's error type; decode callbacks get only the text after it.
constexpr const char* kNotASource =
    "TypeError: createImageBitmap takes an image, a canvas, a video, ImageData, an ImageBitmap or a Blob";
constexpr const char* kClosed = "InvalidStateError: the ImageBitmap is closed";
constexpr const char* kNoGPU =
    "InvalidStateError: canvas is unavailable, this Mac's graphics don't support Metal";
constexpr const char* kNotLoaded = "InvalidStateError: the image hasn't loaded";
constexpr const char* kNoVideoFrame = "InvalidStateError: the video has no frame yet";
constexpr const char* kNoPixels = "InvalidStateError: the source has no pixels";
constexpr const char* kUnreadable = "InvalidStateError: the source's pixels couldn't be read";
constexpr const char* kDecodeArguments = "TypeError: decode needs the bytes, the request and a callback";

// What the decode's callback is told: the text after the error's name.
std::string_view messageOf(std::string_view error) {
    // Example: "InvalidStateError: the image is too large" gives "the image is too large"; a
    // string without the separator passes whole.
    const size_t separator = error.find(": ");
    return separator == std::string_view::npos ? error : error.substr(separator + 2);
}

} // namespace

void VLCanvasImageBitmapFactoryJSBinding::willCollectGarbage() {
    // With the protected callbacks gone, a decode answering later finds no entry and calls
    // nothing.
    _callbacks.clear();
    _glContext = nullptr;
    Super::willCollectGarbage();
}

JSValueRef VLCanvasImageBitmapFactoryJSBinding::create(JSContextRef ctx, size_t argc, const JSValueRef argv[],
                                                       JSValueRef* exception) {
    // Made only where EGL is supported, in the canvas services' sharegroup; without it,
    // texture-backed sources fail with kNoGPU.
    if (!_glContext && VLEGLIsSupported())
        _glContext = VLEGLContext::create(2, VLCanvasServices::glSharegroup(bindingContext()));
    // Any bound object that is a VLCanvasDrawable is a source; anything else, or no argument at
    // all, throws the TypeError.
    VLJSBindingBase* object = argc > 0 ? VLJSBindingGetObject(ctx, argv[0]) : nullptr;
    auto* drawable = dynamic_cast<VLCanvasDrawable*>(object);
    if (!drawable) {
        VLJSThrowException(ctx, exception, kNotASource);
        return nullptr;
    }
    const SourcePixels source = pixelsOfSource(*object, *drawable);
    if (!source.error.empty()) {
        VLJSThrowException(ctx, exception, source.error);
        return nullptr;
    }
    // argc is at least 1 here, since a drawable was found in argv[0]; the request values follow
    // it.
    const VLBitmapRequest request = VLBitmapRequestFromArguments(ctx, argc - 1, argv + 1);
    // No adoptable bitmap: the source's bytes belong to another object or a readback buffer, so
    // VLBitmapProcess copies them.
    VLBitmapOutcome outcome = VLBitmapProcess(source.pixels, nullptr, request);
    if (!outcome.bitmap) {
        VLJSThrowException(ctx, exception, outcome.error);
        return nullptr;
    }
    // premultiply is not applied to the pixels; it goes with the new object, whose pixels stay
    // premultiplied.
    return VLCanvasImageBitmapJSBinding::makeJSObject(ctx, bindingContext(), std::move(outcome.bitmap),
                                                      request.premultiply);
}

VLCanvasImageBitmapFactoryJSBinding::SourcePixels
VLCanvasImageBitmapFactoryJSBinding::pixelsOfSource(VLJSBindingBase& source, VLCanvasDrawable& drawable) {
    // The second member holds the owner of the bytes, so the VLPixels view stays valid while it is
    // processed.
    if (auto* bitmap = dynamic_cast<VLCanvasImageBitmapJSBinding*>(&source)) {
        if (bitmap->isClosed())
            return {{}, nullptr, kClosed};
        const std::shared_ptr<const VLBitmap>& pixels = bitmap->pixels();
        return {pixels->pixels(), pixels, {}};
    }
    if (auto* imageData = dynamic_cast<VLCanvasImageDataJSBinding*>(&source)) {
        std::shared_ptr<VLCanvasImageData> data = imageData->imageData();
        // ImageData rows are packed RGBA, 4 bytes a pixel, with no padding.
        const VLPixels pixels{data->pixels().data(), data->width(), data->height(), size_t(data->width()) * 4,
                              VLBitmapByteOrder::RGBA};
        return {pixels, std::move(data), {}};
    }
    if (!_glContext)
        return {{}, nullptr, kNoGPU};
    // Stays kUnreadable if the block does not run in the context.
    SourcePixels pixels{{}, nullptr, kUnreadable};
    VLGLEnterContextWithBlockScope(_glContext, [&] { pixels = pixelsOfTexture(source, drawable); });
    return pixels;
}

VLCanvasImageBitmapFactoryJSBinding::SourcePixels
VLCanvasImageBitmapFactoryJSBinding::pixelsOfTexture(VLJSBindingBase& source, VLCanvasDrawable& drawable) {
    const std::shared_ptr<VLGLTexture> texture = drawable.texture();
    // An image counts as loaded only when it has a texture that is lazily loaded or already has a
    // GL name.
    if (dynamic_cast<VLCanvasImageJSBinding*>(&source) &&
        !(texture && (texture->lazyLoaded() || texture->textureId() != 0)))
        return {{}, nullptr, kNotLoaded};
    if (!texture && dynamic_cast<VLCanvasVideoSource*>(&drawable))
        return {{}, nullptr, kNoVideoFrame};
    const int16_t width = texture ? int16_t(texture->width()) : 0;
    const int16_t height = texture ? int16_t(texture->height()) : 0;
    // No texture, or a texture of zero size, ends here before any pixels are read.
    if (width <= 0 || height <= 0)
        return {{}, nullptr, kNoPixels};
    // The pixels are copied into their own buffer before maybeReleaseStorage is called on the
    // texture.
    auto data = std::make_shared<VLData>(texture->pixels());
    texture->maybeReleaseStorage();
    const size_t rowBytes = size_t(width) * 4;
    // A readback shorter than width × height × 4 bytes is refused rather than viewed past its end.
    if (data->size() < rowBytes * size_t(height))
        return {{}, nullptr, kUnreadable};
    // A texture drawn flipped is turned so its rows run top to bottom, as VLBitmapProcess expects.
    if (texture->drawFlippedY())
        VLGLTextureFlipPixelsY(data->data(), rowBytes, size_t(height));
    const VLPixels pixels{data->data(), uint32_t(width), uint32_t(height), rowBytes, VLBitmapByteOrder::RGBA};
    return {pixels, std::move(data), {}};
}

JSValueRef VLCanvasImageBitmapFactoryJSBinding::decode(JSContextRef ctx, size_t argc, const JSValueRef argv[],
                                                       JSValueRef* exception) {
    constexpr size_t kArgumentCount = 2 + VLBitmapRequest::kValueCount;
    // At least 12 arguments: the bytes, the ten request values, and the callback, which is taken
    // from the last argument.
    JSObjectRef callback = argc >= kArgumentCount && JSValueIsObject(ctx, argv[argc - 1])
                               ? JSValueToObject(ctx, argv[argc - 1], nullptr)
                               : nullptr;
    if (!callback || !JSObjectIsFunction(ctx, callback)) {
        VLJSThrowException(ctx, exception, kDecodeArguments);
        return nullptr;
    }
    // The one copy of the bytes, which the queue then owns.
    size_t length = 0;
    const auto* bytes = static_cast<const uint8_t*>(VLJSValueGetTypedArrayPtr(ctx, argv[0], &length));
    VLData copy(bytes, bytes + length);
    // Exactly kValueCount values are read from argv + 1, so any extra arguments before the
    // callback are ignored.
    const VLBitmapRequest request = VLBitmapRequestFromArguments(ctx, VLBitmapRequest::kValueCount, argv + 1);

    // Each call gets its own key, so several decodes may be in flight and be answered in any
    // order.
    const uint64_t call = _nextCall++;
    _callbacks.emplace(call, VLJSProtectedValue(ctx, callback));
    std::shared_ptr<VLJSBindingContext> bindingContext = this->bindingContext();
    std::shared_ptr<VLJSEngine> engine = bindingContext ? bindingContext->engine() : nullptr;
    // Held until the answer ran or was dropped, so that a tool running the script waits for it.
    VLJSEngine::PendingWork work = engine ? engine->beginPendingWork() : nullptr;
    // Only weak pointers to the factory and the binding context are captured; if the factory is
    // gone when the answer arrives, it is skipped, but the pending work still ends.
    VLGlobalQueue::async([weakSelf = std::weak_ptr(sharedFromThis()),
                          weakContext = std::weak_ptr(bindingContext), call, bytes = std::move(copy), request,
                          work = std::move(work)]() mutable {
        VLBitmapOutcome outcome = VLBitmapDecode(bytes, request);
        // The bytes go here, not on the JavaScript thread.
        VLData().swap(bytes);
        VLJSBindingPerformBlockOnThread(weakContext.lock(), [weakSelf, call, outcome = std::move(outcome),
                                                             premultiply = request.premultiply,
                                                             work = std::move(work)]() mutable {
            if (std::shared_ptr<VLCanvasImageBitmapFactoryJSBinding> self = weakSelf.lock())
                self->answerDecode(call, std::move(outcome), premultiply);
            // Reset here so the pending work ends on the JavaScript thread right after the answer.
            work.reset();
        });
    });
    return nullptr;
}

void VLCanvasImageBitmapFactoryJSBinding::answerDecode(uint64_t call, VLBitmapOutcome outcome,
                                                       bool premultipliedForWebGL) {
    // extract removes the entry before the call, so a callback is answered at most once; no entry
    // means garbage collection already cleared it.
    auto entry = _callbacks.extract(call);
    if (entry.empty())
        return;
    // Let go of when this returns, whether or not it was called.
    const VLJSProtectedValue callback = std::move(entry.mapped());
    std::shared_ptr<VLJSBindingContext> bindingContext = this->bindingContext();
    JSGlobalContextRef ctx = bindingContext ? bindingContext->globalCtx() : nullptr;
    // With no context, or a terminated one, nothing is called, but the callback is still released.
    if (!ctx || bindingContext->isTerminated())
        return;
    JSValueRef arguments[2];
    if (outcome.bitmap) {
        arguments[0] = VLCanvasImageBitmapJSBinding::makeJSObject(
            ctx, bindingContext, std::move(outcome.bitmap), premultipliedForWebGL);
        arguments[1] = JSValueMakeNull(ctx);
    } else {
        arguments[0] = JSValueMakeNull(ctx);
        // The callback gets the message without its error-name prefix.
        arguments[1] = VLJSValueFromNSString(ctx, messageOf(outcome.error));
    }
    JSValueRef exception = nullptr;
    // Called with no this; an exception it throws goes to the binding context rather than back to
    // the caller.
    JSObjectCallAsFunction(ctx, callback.object(), nullptr, 2, arguments, &exception);
    if (exception)
        bindingContext->notifyException(exception);
}

JSValueRef VLCanvasImageBitmapFactoryJSBinding::isImageBitmap(JSContextRef ctx, size_t argc,
                                                              const JSValueRef argv[], JSValueRef*) {
    // True only for an ImageBitmap binding object; any other value, or no argument, gives false.
    return JSValueMakeBoolean(
        ctx, argc > 0 && VLJSBindingGetObjectOfClass<VLCanvasImageBitmapJSBinding>(ctx, argv[0]) != nullptr);
}

void VLCanvasImageBitmapFactoryJSBinding::describe(VLJSClassBuilder<VLCanvasImageBitmapFactoryJSBinding>& b) {
    using T = VLCanvasImageBitmapFactoryJSBinding;
    // The names under which the script sees the four functions.
    b.function<"create", &T::create>();
    b.function<"decode", &T::decode>();
    b.function<"isImageBitmap", &T::isImageBitmap>();
    b.function<"deferredScript", &T::deferredScript>();
}

JSValueRef VLCanvasImageBitmapFactoryJSBinding::deferredScript(JSContextRef ctx, size_t argc,
                                                               const JSValueRef argv[],
                                                               JSValueRef* exception) {
    // Hands the call to the binding context under the name "CanvasImageBitmap".
    return VLJSBindingContext::deferredScriptMethod(bindingContext(), ctx, "CanvasImageBitmap", argc, argv,
                                                    exception);
}
