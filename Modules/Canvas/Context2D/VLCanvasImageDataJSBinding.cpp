/*
 * Backs the script ImageData object. Built from sides, it starts with zeroed pixels; built from a
 * Uint8ClampedArray, it premultiplies the array into its own bytes and keeps that array,
 * protected, as `data`. Natively built pixels get an array only when a script first reads `data`;
 * it is filled with un-premultiplied pixels and kept the same way. Once an array is held it is the
 * master copy: imageData() and texture() copy its current bytes back in, premultiplied, and
 * willCollectGarbage unprotects it.
 */
#include "Modules/Canvas/Context2D/VLCanvasImageDataJSBinding.h"

#include "Core/Engine/Binding/VLJSBindingContext.h"
#include "Core/Engine/Binding/VLJSBindingFunctions.h"
#include "Core/Engine/JS/VLJSException.h"
#include "Core/Engine/JS/VLJSExtraMemory.h"
#include "Core/Engine/JS/VLJSValueBridge.h"
#include "Modules/Canvas/Context2D/VLCanvasImageData.h"
#include "Modules/Canvas/GL/VLGLTexture.h"
#include "Modules/Canvas/GL/VLGLTexturePixels.h"

#include <cmath>
#include <cstdlib>
#include <new>
#include <optional>
#include <utility>
#include <vector>

namespace {

// Any thread: the engine frees an array's bytes wherever it sweeps.
void freeBlock(void* bytes, void*) {
    // Frees the std::malloc block that data() hands the engine for a no-copy array.
    std::free(bytes);
}

bool isClampedByteArray(JSContextRef ctx, JSValueRef value) {
    return JSValueGetTypedArrayType(ctx, value, nullptr) == kJSTypedArrayTypeUint8ClampedArray;
}

// A side given to the constructor: a whole number of 1 to 2^32 - 1 once truncated.
std::optional<uint32_t> constructorSide(JSContextRef ctx, JSValueRef value, JSValueRef* exception) {
    const double side = VLJSValueToNumberFast(ctx, value);
    // Checked in double before the cast, since converting a NaN, infinite or out-of-range double
    // to uint32_t is undefined. For example, 3.7 passes and becomes 3, while -1 and 2^32 throw.
    if (!std::isfinite(side) || side < 0 || side > 4294967295.0) {
        VLJSThrowException(ctx, exception,
                           "TypeError: ImageData's width and height must be whole numbers, not negative");
        return std::nullopt;
    }
    const auto truncated = uint32_t(side);
    // 0.5 passes the range check but truncates to 0, so it throws IndexSizeError rather than
    // TypeError.
    if (truncated == 0) {
        VLJSThrowException(ctx, exception, "IndexSizeError: ImageData's width and height must not be zero");
        return std::nullopt;
    }
    return truncated;
}

// Zeroed bytes for pixels; a RangeError when the process cannot have them, which would end it if thrown
// on through the engine.
std::optional<std::vector<uint8_t>> pixelsOrRangeError(JSContextRef ctx, size_t byteCount,
                                                       JSValueRef* exception) {
    try {
        return std::vector<uint8_t>(byteCount);
    } catch (const std::bad_alloc&) {
        VLJSThrowException(ctx, exception, "RangeError: ImageData is out of memory");
        return std::nullopt;
    }
}

} // namespace

bool VLCanvasImageDataJSBinding::initWithContext(JSContextRef ctx, size_t argc, const JSValueRef argv[],
                                                 JSValueRef* exception) {
    if (argc < 2) {
        VLJSThrowException(
            ctx, exception,
            "TypeError: ImageData takes a width and a height, or a Uint8ClampedArray and a width");
        return false;
    }
    // With an array first, width and height move one argument along, to argv[1] and argv[2].
    const bool fromArray = isClampedByteArray(ctx, argv[0]);
    const size_t heightIndex = fromArray ? 2 : 1;
    const std::optional<uint32_t> width = constructorSide(ctx, argv[heightIndex - 1], exception);
    if (!width)
        return false;
    std::optional<uint32_t> height;
    // An undefined height counts as absent, so `new ImageData(array, 4, undefined)` takes its rows
    // from the array's length.
    if (argc > heightIndex && !JSValueIsUndefined(ctx, argv[heightIndex])) {
        height = constructorSide(ctx, argv[heightIndex], exception);
        if (!height)
            return false;
    }
    if (fromArray)
        return initWithArray(ctx, argv[0], *width, height, exception);
    if (!height) {
        VLJSThrowException(ctx, exception, "TypeError: ImageData takes a width and a height");
        return false;
    }
    // Checked before allocating: 40000 × 40000 × 4 = 6.4e9 bytes is over the limit and throws
    // without any attempt to allocate.
    if (!VLCanvasImageData::fitsSize(*width, *height)) {
        VLJSThrowException(ctx, exception, "RangeError: ImageData is too large");
        return false;
    }
    // Transparent black.
    std::optional<std::vector<uint8_t>> pixels =
        pixelsOrRangeError(ctx, size_t(*width) * *height * 4, exception);
    if (!pixels)
        return false;
    keepImageData(ctx, std::make_shared<VLCanvasImageData>(*width, *height, std::move(*pixels)));
    return true;
}

bool VLCanvasImageDataJSBinding::initWithArray(JSContextRef ctx, JSValueRef array, uint32_t width,
                                               std::optional<uint32_t> height, JSValueRef* exception) {
    size_t byteLength = 0;
    const auto* bytes = static_cast<const uint8_t*>(VLJSValueGetTypedArrayPtr(ctx, array, &byteLength));
    // An array that yields no bytes, including an empty one, gets the same error as a length that
    // is not a multiple of 4.
    if (!bytes || byteLength == 0 || byteLength % 4 != 0) {
        VLJSThrowException(ctx, exception,
                           "InvalidStateError: ImageData's data must have a multiple of 4 bytes");
        return false;
    }
    const size_t pixelCount = byteLength / 4;
    // The rows follow from the length: 48 bytes at width 4 make 12 pixels in 3 rows. At width 5
    // the remainder of 2 throws, and a given height must equal the rows.
    const size_t rows = pixelCount / width;
    if (pixelCount % width != 0 || (height && *height != rows)) {
        VLJSThrowException(ctx, exception,
                           "IndexSizeError: ImageData's data must have width * height * 4 bytes");
        return false;
    }
    // This check comes after the shape check, so a mismatched length reports IndexSizeError first;
    // the bound is the one fitsSize uses.
    if (byteLength > 2147483647) {
        VLJSThrowException(ctx, exception, "RangeError: ImageData is too large");
        return false;
    }
    std::optional<std::vector<uint8_t>> pixels = pixelsOrRangeError(ctx, byteLength, exception);
    if (!pixels)
        return false;
    // The script's bytes are straight alpha; the copy is premultiplied, the form VLCanvasImageData
    // keeps.
    VLGLTexturePremultiplyPixels(bytes, byteLength, GL_RGBA, pixels->data());
    keepImageData(ctx, std::make_shared<VLCanvasImageData>(width, uint32_t(rows), std::move(*pixels)));
    // The script's own array becomes `data`, so what the script writes to it later is what
    // imageData() reads back.
    holdDataBuffer(ctx, JSValueToObject(ctx, array, nullptr));
    return true;
}

void VLCanvasImageDataJSBinding::initWithContext(JSContextRef ctx,
                                                 std::shared_ptr<VLCanvasImageData> imageData) {
    keepImageData(ctx, std::move(imageData));
}

void VLCanvasImageDataJSBinding::keepImageData(JSContextRef ctx,
                                               std::shared_ptr<VLCanvasImageData> imageData) {
    _imageData = std::move(imageData);
    VLJSReportExtraMemoryCost(ctx, size_t(_imageData->width()) * _imageData->height() * 4);
}

JSObjectRef
VLCanvasImageDataJSBinding::makeJSObject(JSContextRef ctx,
                                         const std::shared_ptr<VLJSBindingContext>& bindingContext,
                                         std::shared_ptr<VLCanvasImageData> imageData) {
    auto binding = std::make_shared<VLCanvasImageDataJSBinding>();
    binding->initWithContext(ctx, std::move(imageData));
    return createJSObjectWithContext(ctx, bindingContext, binding);
}

void VLCanvasImageDataJSBinding::holdDataBuffer(JSContextRef ctx, JSObjectRef array) {
    // Protected so the array lives as long as the binding uses its bytes, whatever references
    // scripts drop; willCollectGarbage unprotects it.
    VLJSValueProtect(ctx, array);
    _dataBuffer = array;
}

void VLCanvasImageDataJSBinding::willCollectGarbage() {
    Super::willCollectGarbage();
    // Taken with exchange, so a second call finds nullptr and cannot unprotect twice.
    JSObjectRef buffer = std::exchange(_dataBuffer, nullptr);
    std::shared_ptr<VLJSBindingContext> bindingContext = this->bindingContext();
    if (buffer && bindingContext)
        VLJSValueUnprotect(bindingContext->globalCtx(), buffer);
}

const std::shared_ptr<VLCanvasImageData>& VLCanvasImageDataJSBinding::imageData() {
    // A buffer that was transferred away since has no bytes: the pixels stay as they were.
    const std::span<const uint8_t> bytes = dataBytes();
    // Each call premultiplies the whole array in again through pixelsToReplace, which also drops
    // any picture, so the pixels follow the latest script writes.
    if (!bytes.empty())
        VLGLTexturePremultiplyPixels(bytes.data(), bytes.size(), GL_RGBA,
                                     _imageData->pixelsToReplace().data());
    return _imageData;
}

std::span<const uint8_t> VLCanvasImageDataJSBinding::dataBytes() {
    std::shared_ptr<VLJSBindingContext> bindingContext = this->bindingContext();
    JSContextRef ctx = bindingContext ? bindingContext->globalCtx() : nullptr;
    if (!_dataBuffer || !ctx)
        return {};
    size_t byteLength = 0;
    const auto* bytes = static_cast<const uint8_t*>(VLJSValueGetTypedArrayPtr(ctx, _dataBuffer, &byteLength));
    // A length other than width × height × 4 gives an empty span, so nothing reads past the array
    // and imageData() leaves the pixels as they were.
    if (!bytes || byteLength != size_t(_imageData->width()) * _imageData->height() * 4)
        return {};
    return {bytes, byteLength};
}

uint32_t VLCanvasImageDataJSBinding::pixelWidth() const {
    return _imageData->width();
}

uint32_t VLCanvasImageDataJSBinding::pixelHeight() const {
    return _imageData->height();
}

void VLCanvasImageDataJSBinding::letPictureGo() {
    // A use count of 1 means only this binding holds the pixels. Releasing the picture while
    // another holder shares the pixels would turn that holder's unread pixels to transparent black
    // too.
    if (_dataBuffer && _imageData.use_count() == 1)
        _imageData->releasePicture();
}

std::shared_ptr<VLGLTexture> VLCanvasImageDataJSBinding::texture() {
    // What the script wrote into `data` is what draws.
    return imageData()->texture();
}

JSValueRef VLCanvasImageDataJSBinding::width(JSContextRef ctx) {
    return JSValueMakeNumber(ctx, _imageData->width());
}

JSValueRef VLCanvasImageDataJSBinding::height(JSContextRef ctx) {
    return JSValueMakeNumber(ctx, _imageData->height());
}

JSValueRef VLCanvasImageDataJSBinding::data(JSContextRef ctx, JSValueRef* exception) {
    // The same array comes back on every read, so script writes persist between reads.
    if (_dataBuffer)
        return _dataBuffer;
    const size_t length = size_t(_imageData->width()) * _imageData->height() * 4;
    // Bytes of the C heap, written once by the read, where the engine would zero-fill its own first.
    void* block = std::malloc(length);
    // If malloc fails, an engine-made array is used instead; either way the read below writes all
    // length bytes.
    JSObjectRef array =
        block ? JSObjectMakeTypedArrayWithBytesNoCopy(ctx, kJSTypedArrayTypeUint8ClampedArray, block, length,
                                                      freeBlock, nullptr, exception)
              : JSObjectMakeTypedArray(ctx, kJSTypedArrayTypeUint8ClampedArray, length, exception);
    auto* bytes = static_cast<uint8_t*>(VLJSValueGetTypedArrayPtr(ctx, array));
    // When no array was made, nothing is held, so the next read of `data` tries again.
    if (!bytes)
        return nullptr;
    // Un-premultiplied because scripts see straight alpha; a picture not read yet goes straight
    // into the array, and the pixels keep no byte copy.
    _imageData->unPremultipliedPixelsInto(bytes);
    holdDataBuffer(ctx, array);
    return array;
}

void VLCanvasImageDataJSBinding::describe(VLJSClassBuilder<VLCanvasImageDataJSBinding>& b) {
    using T = VLCanvasImageDataJSBinding;
    b.getter<"width", &T::width>();
    b.getter<"height", &T::height>();
    b.getter<"data", &T::data>();
}

VLCanvasImageDataJSBinding* VLGetImageDataFromJSValue(JSContextRef ctx, JSValueRef value) {
    return VLJSBindingGetObjectOfClass<VLCanvasImageDataJSBinding>(ctx, value);
}
