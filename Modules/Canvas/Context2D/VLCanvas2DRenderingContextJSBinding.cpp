/*
 * Binds a 2D rendering context to JavaScript. describe registers each property and method with the
 * class builder, mostly through templated forwarders that check a context is attached, read the
 * arguments and call the matching member of the rendering context. initWithContext attaches the
 * context and a weak link to the canvas binding and counts the binding as live. willCollectGarbage
 * uncounts it and, once no binding is left, resets the GL sharegroup, font cache and texture
 * loader. drawImage and createPattern turn their first argument into a texture through
 * imageTexture, which makes the context current first.
 */
#include "Modules/Canvas/Context2D/VLCanvas2DRenderingContextJSBinding.h"

#include "Core/Engine/Binding/VLJSArgument.h"
#include "Core/Engine/JS/VLJSConsole.h"
#include "Core/Engine/JS/VLJSException.h"
#include "Core/Engine/JS/VLJSValueBridge.h"
#include "Modules/Canvas/Context2D/VLCanvas2DPathCall.h"
#include "Modules/Canvas/Context2D/VLCanvas2DRenderingContext.h"
#include "Modules/Canvas/Context2D/VLCanvasPath2DJSBinding.h"
#include "Modules/Canvas/Context2D/VLCanvasState.h"
#include "Modules/Canvas/Context2D/VLColorRGBAJSValue.h"
#include "Modules/Canvas/Element/VLCanvasJSBinding.h"
#include "Modules/Canvas/GL/VLGLTexture.h"
#include "Modules/Canvas/VLCanvasDrawable.h"
#include "Modules/Canvas/VLCanvasServices.h"
#include "Modules/Canvas/VLCanvasVideoSource.h"
#include "Platform/Foundation/VLStringWithFormat.h"
#include "Platform/Foundation/VLValue.h"

#include <algorithm>
#include <array>
#include <optional>
#include <type_traits>

namespace {

using Context = VLCanvas2DRenderingContext;

// Passed as the format to VLStringWithFormat and logged as a console warning only when the image
// argument is an object that fetchDrawable cannot use.
constexpr const char* kDrawImageNotAnImage =
    "`CanvasRenderingContext2D.drawImage` image is not an Image, ImageData, ImageBitmap, Canvas or Video";
constexpr const char* kCreatePatternNotAnImage =
    "`CanvasRenderingContext2D.createPattern` image is not an Image, ImageData, ImageBitmap, Canvas or Video";

// Lets context methods with optional trailing arguments see undefined instead of reading past
// argc, the same value a script gets for an omitted argument.
JSValueRef argumentOrUndefined(JSContextRef ctx, size_t index, size_t argc, const JSValueRef argv[]) {
    return index < argc ? argv[index] : JSValueMakeUndefined(ctx);
}

// No bounds check: each caller must already know that index is below argc.
double numberAt(JSContextRef ctx, size_t index, const JSValueRef argv[]) {
    return VLJSArgument<double>::read(ctx, argv[index]);
}

// A matrix entry read as a double, narrowed as the float arguments are: beyond the range, infinite.
float entryAsFloat(JSContextRef ctx, double entry) {
    return VLJSArgument<float>::read(ctx, JSValueMakeNumber(ctx, entry));
}

float floatAt(JSContextRef ctx, size_t index, const JSValueRef argv[]) {
    return VLJSArgument<float>::read(ctx, argv[index]);
}

// A source corner: truncated toward zero, then held to the signed 16-bit range.
float sourceCornerAt(JSContextRef ctx, size_t index, const JSValueRef argv[]) {
    // With an integer input, 40000 becomes 32767 and -40000 becomes -32768, so a corner never
    // leaves the range that the 16-bit source sides can reach.
    return float(std::clamp<int64_t>(VLJSArgument<int64_t>::read(ctx, argv[index]), INT16_MIN, INT16_MAX));
}

// A source side: truncated toward zero, then its low 16 bits as a signed value.
float sourceSideAt(JSContextRef ctx, size_t index, const JSValueRef argv[]) {
    // Worked through: 65546 keeps its low bits and gives 10, and 40000 gives 40000 - 65536 =
    // -25536. A negative side is still passed on; the context's drawImage makes spans run forward
    // before clipping.
    return float(VLJSArgument<int16_t>::read(ctx, argv[index]));
}

// The Path2D behind the first argument, when there is one; `next` is the index of the argument after it.
const VLCanvasPath2D* leadingPath(JSContextRef ctx, size_t argc, const JSValueRef argv[], size_t& next) {
    // When the first argument is not a Path2D, next stays 0, so that argument is read as the fill
    // rule or the point's x instead.
    const VLCanvasPath2D* path = argc > 0 ? VLGetPath2DFromJSValue(ctx, argv[0]) : nullptr;
    next = path ? 1 : 0;
    return path;
}

} // namespace

// Counts bindings that have passed through initWithContext and not yet through willCollectGarbage;
// reaching zero triggers the release of the process-wide canvas resources.
std::atomic<int64_t> VLCanvas2DRenderingContextJSBinding::sLiveCount{0};

void VLCanvas2DRenderingContextJSBinding::describe(VLJSClassBuilder<VLCanvas2DRenderingContextJSBinding>& b) {
    using T = VLCanvas2DRenderingContextJSBinding;
    b.getter<"canvas", &T::canvas>();
    b.property<"globalCompositeOperation", &T::contextGetter<&Context::globalCompositeOperationByJSValue>,
               &T::contextSetter<&Context::setGlobalCompositeOperationWith>>();
    b.property<"lineCap", &T::contextGetter<&Context::lineCapByJSValue>,
               &T::contextSetter<&Context::setLineCapWith>>();
    b.property<"lineJoin", &T::contextGetter<&Context::lineJoinByJSValue>,
               &T::contextSetter<&Context::setLineJoinWith>>();
    b.property<"textAlign", &T::contextGetter<&Context::textAlignByJSValue>,
               &T::contextSetter<&Context::setTextAlignWith>>();
    b.property<"textBaseline", &T::contextGetter<&Context::textBaseLineByJSValue>,
               &T::contextSetter<&Context::setTextBaseLineWith>>();
    b.property<"fillStyle", &T::contextGetter<&Context::fillStyle>,
               &T::contextSetter<&Context::setFillStyleWith>>();
    b.property<"strokeStyle", &T::contextGetter<&Context::strokeStyle>,
               &T::contextSetter<&Context::setStrokeStyleWith>>();
    // globalAlpha and the shadow numbers go through the context's setters, while lineWidth,
    // miterLimit and lineDashOffset are written straight into the state below, so those three
    // store any float, NaN or negative included, unchecked here.
    b.property<"globalAlpha", &T::stateNumber<&VLCanvasState::globalAlpha>,
               &T::setNumber<&Context::setGlobalAlpha>>();
    b.property<"lineWidth", &T::stateNumber<&VLCanvasState::lineWidth>,
               &T::setStateNumber<&VLCanvasState::lineWidth>>();
    b.property<"miterLimit", &T::stateNumber<&VLCanvasState::miterLimit>,
               &T::setStateNumber<&VLCanvasState::miterLimit>>();
    b.property<"lineDashOffset", &T::stateNumber<&VLCanvasState::lineDashOffset>,
               &T::setStateNumber<&VLCanvasState::lineDashOffset>>();
    b.property<"imageSmoothingEnabled", &T::imageSmoothingEnabled, &T::setImageSmoothingEnabled>();
    b.property<"shadowColor", &T::shadowColor, &T::contextSetter<&Context::setShadowColorWith>>();
    b.property<"shadowBlur", &T::stateNumber<&VLCanvasState::shadowBlur>,
               &T::setNumber<&Context::setShadowBlur>>();
    b.property<"shadowOffsetX", &T::stateNumber<&VLCanvasState::shadowOffsetX>,
               &T::setNumber<&Context::setShadowOffsetX>>();
    b.property<"shadowOffsetY", &T::stateNumber<&VLCanvasState::shadowOffsetY>,
               &T::setNumber<&Context::setShadowOffsetY>>();

    b.method<"isContextLost", &T::isContextLost>();
    b.method<"save", &T::forward<&Context::save>, VLJSLockedCall()>();
    b.method<"restore", &T::forward<&Context::restore>, VLJSLockedCall()>();
    b.method<"resetCurrentState", &T::forward<&Context::resetCurrentState>>();
    b.method<"beginPath", &T::forward<&Context::beginPath>, VLJSLockedCall()>();
    b.method<"resetClip", &T::forward<&Context::resetClip>>();
    // forwardIfFinite drops the whole call when any argument is NaN or infinite, so
    // translate(Infinity, 0) leaves the transform as it was.
    b.method<"rotate", &T::forwardIfFinite<&Context::rotate, float>, VLJSLockedCall()>();
    b.method<"translate", &T::forwardIfFinite<&Context::translateX, float, float>, VLJSLockedCall()>();
    b.method<"scale", &T::forwardIfFinite<&Context::scaleX, float, float>, VLJSLockedCall()>();
    b.method<"transform",
             &T::forwardIfFinite<&Context::transformM11, float, float, float, float, float, float>,
             VLJSLockedCall()>();
    b.function<"setTransform", &T::setTransform, VLJSLockedCall()>();
    b.method<"getTransform", &T::getTransform>();
    b.method<"resetTransform", &T::resetTransform>();
    b.function<"drawImage", &T::drawImage>();
    // These use plain forward, so non-finite rectangle values reach the context unchanged.
    b.method<"fillRect", &T::forward<&Context::fillRectX, float, float, float, float>, VLJSLockedCall()>();
    b.method<"strokeRect", &T::forward<&Context::strokeRectX, float, float, float, float>,
             VLJSLockedCall()>();
    b.method<"clearRect", &T::forward<&Context::clearRectX, float, float, float, float>, VLJSLockedCall()>();
    b.method<"getImageData",
             &T::forwardWithContext<&Context::getImageData, double, double, double, double, JSValueRef*>>();
    // The data argument is optional; a missing one reaches the context as nullptr.
    b.method<"createImageData",
             &T::forwardWithContext<&Context::createImageData, double, double, JSValueRef, JSValueRef*>,
             VLJSMinimum(2)>();
    b.function<"putImageData", &T::putImageData>();
    b.method<"createLinearGradient",
             &T::forwardWithContext<&Context::createLinearGradient, float, float, float, float>>();
    b.method<"createRadialGradient", &T::forwardWithContext<&Context::createRadialGradient, float, float,
                                                            float, float, float, float>>();
    b.method<"createConicGradient",
             &T::forwardWithContext<&Context::createConicGradient, float, float, float>>();
    b.function<"createPattern", &T::createPattern>();
    // fill and clip share fillPath and differ only in the context member it calls.
    b.function<"fill", &T::fillPath<&Context::fill>, VLJSLockedCall()>();
    b.function<"clip", &T::fillPath<&Context::clip>, VLJSLockedCall()>();
    b.function<"stroke", &T::stroke, VLJSLockedCall()>();
    b.function<"isPointInPath", &T::isPointInPath>();
    b.function<"isPointInStroke", &T::isPointInStroke>();
    VLCanvas2DDescribePathCalls(b);
    b.method<"getLineDash", &T::getLineDash>();
    b.method<"setLineDash", &T::forwardWithContext<&Context::setLineDashWith, JSValueRef>>();
    b.property<"font", &T::font, &T::contextSetter<&Context::setFontWith>>();
    b.property<"letterSpacing", &T::letterSpacing, &T::setLetterSpacing>();
    b.property<"wordSpacing", &T::wordSpacing, &T::setWordSpacing>();
    b.function<"fillText", &T::fillText>();
    b.function<"strokeText", &T::strokeText>();
    b.method<"measureText", &T::forwardWithContext<&Context::measureText, JSValueRef>>();
}

void VLCanvas2DRenderingContextJSBinding::initWithContext(
    JSContextRef, std::shared_ptr<VLCanvas2DRenderingContext> renderingContext,
    const std::shared_ptr<VLCanvasJSBinding>& canvasJSBinding) {
    // A second call replaces the context, while _counted keeps the live count from rising twice
    // for the same binding.
    _renderingContext = std::move(renderingContext);
    // Held weakly, as canvas() shows by locking it, so this binding does not keep the canvas
    // binding alive.
    _canvasJSBinding = canvasJSBinding;
    if (!_counted) {
        _counted = true;
        sLiveCount.fetch_add(1);
    }
}

void VLCanvas2DRenderingContextJSBinding::willCollectGarbage() {
    // The base class cleanup runs first, whether or not this binding was counted.
    Super::willCollectGarbage();
    if (!_counted)
        return;
    _counted = false;
    // fetch_sub returns the value before the decrement: 1 means this binding was the last, and the
    // count is now zero.
    if (sLiveCount.fetch_sub(1) != 1)
        return;
    // The last 2D context of the process: what its runtime shares between canvases goes too.
    if (std::shared_ptr<VLJSBindingContext> bindingContext = this->bindingContext()) {
        VLCanvasServices::resetGLSharegroup(bindingContext);
        VLCanvasServices::resetFontCache(bindingContext);
        VLCanvasServices::resetTextureLoader(bindingContext);
    }
}

JSValueRef VLCanvas2DRenderingContextJSBinding::canvas(JSContextRef ctx) {
    std::shared_ptr<VLCanvasJSBinding> canvas = _canvasJSBinding.lock();
    JSObjectRef object = canvas ? canvas->jsObject() : nullptr;
    // Null rather than undefined when the canvas binding is gone or has no JS object.
    return object ? static_cast<JSValueRef>(object) : JSValueMakeNull(ctx);
}

// Every member below runs only with a context: an object made without one answers undefined.

template <auto Get>
JSValueRef VLCanvas2DRenderingContextJSBinding::contextGetter(JSContextRef ctx) {
    // Get builds the JS value itself from ctx, so each getter chooses its own conversion.
    return _renderingContext ? (_renderingContext.get()->*Get)(ctx) : JSValueMakeUndefined(ctx);
}

template <auto Set>
void VLCanvas2DRenderingContextJSBinding::contextSetter(JSContextRef ctx, JSValueRef value) {
    if (_renderingContext)
        (_renderingContext.get()->*Set)(ctx, value);
}

template <float VLCanvasState::*Field>
JSValueRef VLCanvas2DRenderingContextJSBinding::stateNumber(JSContextRef ctx) {
    // Reads the float field of the current state, which JSValueMakeNumber widens to a double.
    return _renderingContext ? JSValueMakeNumber(ctx, _renderingContext->state()->*Field)
                             : JSValueMakeUndefined(ctx);
}

template <float VLCanvasState::*Field>
void VLCanvas2DRenderingContextJSBinding::setStateNumber(JSContextRef, float value) {
    if (_renderingContext)
        _renderingContext->state()->*Field = value;
}

template <auto Set>
void VLCanvas2DRenderingContextJSBinding::setNumber(JSContextRef, float value) {
    // Unlike setStateNumber, the value goes through a context member that can check or derive
    // state from it.
    if (_renderingContext)
        (_renderingContext.get()->*Set)(value);
}

JSValueRef VLCanvas2DRenderingContextJSBinding::imageSmoothingEnabled(JSContextRef ctx) {
    return _renderingContext ? JSValueMakeBoolean(ctx, _renderingContext->imageSmoothingEnabled())
                             : JSValueMakeUndefined(ctx);
}

void VLCanvas2DRenderingContextJSBinding::setImageSmoothingEnabled(JSContextRef, bool enabled) {
    if (_renderingContext)
        _renderingContext->setImageSmoothingEnabled(enabled);
}

JSValueRef VLCanvas2DRenderingContextJSBinding::shadowColor(JSContextRef ctx) {
    return _renderingContext ? VLColorRGBAToJSValue(ctx, _renderingContext->state()->shadowColor)
                             : JSValueMakeUndefined(ctx);
}

template <auto Native, typename... Arguments>
void VLCanvas2DRenderingContextJSBinding::forward(JSContextRef, Arguments... arguments) {
    // The JS context is dropped: these members take only the converted arguments.
    if (_renderingContext)
        (_renderingContext.get()->*Native)(arguments...);
}

template <auto Native, typename... Arguments>
JSValueRef VLCanvas2DRenderingContextJSBinding::forwardWithContext(JSContextRef ctx, Arguments... arguments) {
    if (!_renderingContext)
        return nullptr;
    // The context member's return type picks the branch at compile time: void members give nullptr
    // to the caller, others hand back the value they return.
    if constexpr (std::is_void_v<decltype((_renderingContext.get()->*Native)(ctx, arguments...))>) {
        (_renderingContext.get()->*Native)(ctx, arguments...);
        return nullptr;
    } else {
        return (_renderingContext.get()->*Native)(ctx, arguments...);
    }
}

template <auto Native, typename... Floats>
void VLCanvas2DRenderingContextJSBinding::forwardIfFinite(JSContextRef, Floats... values) {
    // The fold needs every value finite and stops at the first one that is not.
    if (_renderingContext && (std::isfinite(values) && ...))
        (_renderingContext.get()->*Native)(values...);
}

template <int CallIndex>
JSValueRef VLCanvas2DRenderingContextJSBinding::pathCall(JSContextRef ctx, size_t argc,
                                                         const JSValueRef argv[], JSValueRef* exception) {
    // CallIndex chooses which path operation VLCanvas2DPathCall carries out on this context.
    return _renderingContext ? VLCanvas2DPathCall(*_renderingContext, CallIndex, ctx, argc, argv, exception)
                             : nullptr;
}

JSValueRef VLCanvas2DRenderingContextJSBinding::isContextLost(JSContextRef ctx) {
    if (!_renderingContext)
        return nullptr;
    // Made current first, so the lost-context check runs against this context's GL state.
    _renderingContext->makeContextCurrent();
    return JSValueMakeBoolean(ctx, _renderingContext->checkContextLost());
}

JSValueRef VLCanvas2DRenderingContextJSBinding::setTransform(JSContextRef ctx, size_t argc,
                                                             const JSValueRef argv[], JSValueRef* exception) {
    // Only the matrix form (zero or one argument) and the six-number form are accepted; two to
    // five arguments are ignored without an error.
    if (!_renderingContext || (argc > 1 && argc < 6))
        return nullptr;
    std::array<float, 6> m;
    if (argc >= 6) {
        for (size_t index = 0; index < m.size(); ++index)
            m[index] = floatAt(ctx, index, argv);
    } else {
        VLAffineTransform transform;
        // With no argument, nullptr reaches VLJSValueGetMatrix2D; when it fails, the transform is
        // left unchanged.
        if (!VLJSValueGetMatrix2D(ctx, argc > 0 ? argv[0] : nullptr, &transform, "setTransform", exception))
            return nullptr;
        // Each entry is narrowed exactly as in the six-number form, so a matrix entry of 1e39
        // becomes infinite and the check below drops the whole call.
        m = {entryAsFloat(ctx, transform.a),  entryAsFloat(ctx, transform.b),
             entryAsFloat(ctx, transform.c),  entryAsFloat(ctx, transform.d),
             entryAsFloat(ctx, transform.tx), entryAsFloat(ctx, transform.ty)};
    }
    // One non-finite entry is enough to keep the current transform.
    if (std::all_of(m.begin(), m.end(), [](float value) { return std::isfinite(value); }))
        _renderingContext->setTransformM11(m[0], m[1], m[2], m[3], m[4], m[5]);
    return nullptr;
}

JSValueRef VLCanvas2DRenderingContextJSBinding::getTransform(JSContextRef ctx) {
    if (!_renderingContext)
        return nullptr;
    const VLAffineTransform& t = _renderingContext->state()->transform;
    // Shaped like a 2D DOMMatrix: a to f and their m11 to m42 twins come from the transform, while
    // every z and w entry is fixed to the identity's value.
    const VLDictionary matrix{
        {"a", t.a},   {"b", t.b},   {"c", t.c},     {"d", t.d},
        {"e", t.tx},  {"f", t.ty},  {"m11", t.a},   {"m12", t.b},
        {"m13", 0.0}, {"m14", 0.0}, {"m21", t.c},   {"m22", t.d},
        {"m23", 0.0}, {"m24", 0.0}, {"m31", 0.0},   {"m32", 0.0},
        {"m33", 1.0}, {"m34", 0.0}, {"m41", t.tx},  {"m42", t.ty},
        {"m43", 0.0}, {"m44", 1.0}, {"is2D", true}, {"isIdentity", t.isIdentity()},
    };
    // A new object is built on every call from the current state's transform.
    return VLJSValueFromNSObject(ctx, matrix);
}

void VLCanvas2DRenderingContextJSBinding::resetTransform(JSContextRef) {
    if (_renderingContext)
        _renderingContext->setTransformM11(1, 0, 0, 1, 0, 0);
}

std::shared_ptr<VLGLTexture> VLCanvas2DRenderingContextJSBinding::imageTexture(JSContextRef ctx,
                                                                               JSValueRef image,
                                                                               const char* warning,
                                                                               bool frameCopy) {
    // Assumes a context is attached, which every caller checks; making it current first means the
    // GL calls made while fetching or reading the texture go to this context.
    _renderingContext->makeContextCurrent();
    std::shared_ptr<VLCanvasDrawable> drawable = _renderingContext->fetchDrawable(image);
    if (!drawable) {
        // Primitives such as undefined or a number fail without a warning; only objects of the
        // wrong kind are reported.
        if (JSValueIsObject(ctx, image))
            VLJSConsoleWarn(ctx)(VLStringWithFormat(warning));
        return nullptr;
    }
    if (frameCopy) {
        // With frameCopy set, a video source gives newFrameTexture instead of the drawable's
        // texture; other drawables ignore the flag.
        if (auto* video = dynamic_cast<VLCanvasVideoSource*>(drawable.get()))
            return video->newFrameTexture();
    }
    return drawable->texture();
}

JSValueRef VLCanvas2DRenderingContextJSBinding::drawImage(JSContextRef ctx, size_t argc,
                                                          const JSValueRef argv[], JSValueRef*) {
    // Fewer than three arguments cannot name a destination, so nothing happens.
    if (!_renderingContext || argc < 3)
        return nullptr;
    std::shared_ptr<VLGLTexture> texture = imageTexture(ctx, argv[0], kDrawImageNotAnImage, false);
    // Texture name 0 is not a GL texture, so there is nothing to sample.
    if (!texture || texture->textureId() == 0)
        return nullptr;
    // The image size is narrowed to int16_t like the source sides: 640 stays 640, while 40000
    // would become -25536.
    const float width = float(int16_t(texture->width())), height = float(int16_t(texture->height()));
    // Only three, five or nine and more arguments draw; four, six, seven or eight draw nothing and
    // throw nothing.
    if (argc == 3) {
        const float dx = floatAt(ctx, 1, argv), dy = floatAt(ctx, 2, argv);
        _renderingContext->drawImage(texture, 0, 0, width, height, dx, dy, width, height);
    } else if (argc == 5) {
        _renderingContext->drawImage(texture, 0, 0, width, height, floatAt(ctx, 1, argv),
                                     floatAt(ctx, 2, argv), floatAt(ctx, 3, argv), floatAt(ctx, 4, argv));
    } else if (argc >= 9) {
        _renderingContext->drawImage(texture, sourceCornerAt(ctx, 1, argv), sourceCornerAt(ctx, 2, argv),
                                     sourceSideAt(ctx, 3, argv), sourceSideAt(ctx, 4, argv),
                                     floatAt(ctx, 5, argv), floatAt(ctx, 6, argv), floatAt(ctx, 7, argv),
                                     floatAt(ctx, 8, argv));
    }
    return nullptr;
}

JSValueRef VLCanvas2DRenderingContextJSBinding::putImageData(JSContextRef ctx, size_t argc,
                                                             const JSValueRef argv[], JSValueRef* exception) {
    if (!_renderingContext || argc < 3)
        return nullptr;
    // Dirty rectangle values are read as 32-bit integers, and only when all four are present; with
    // four to six arguments any partial dirty values are ignored.
    const auto side = [&](size_t index) { return VLJSArgument<int32_t>::read(ctx, argv[index]); };
    std::optional<VLCanvas2DRenderingContext::PixelRect> dirty;
    if (argc >= 7)
        dirty = VLCanvas2DRenderingContext::PixelRect{side(3), side(4), side(5), side(6)};
    // The exception pointer is handed on, so the context can report a bad ImageData itself.
    _renderingContext->putImageData(ctx, argv[0], floatAt(ctx, 1, argv), floatAt(ctx, 2, argv), exception,
                                    dirty);
    return nullptr;
}

JSValueRef VLCanvas2DRenderingContextJSBinding::createPattern(JSContextRef ctx, size_t argc,
                                                              const JSValueRef argv[], JSValueRef*) {
    if (!_renderingContext || argc < 1)
        return nullptr;
    std::shared_ptr<VLGLTexture> texture = imageTexture(ctx, argv[0], kCreatePatternNotAnImage, true);
    if (!texture)
        return nullptr;
    // An omitted repetition argument reaches the context as undefined.
    return _renderingContext->createPattern(ctx, texture, argumentOrUndefined(ctx, 1, argc, argv));
}

template <auto Native>
JSValueRef VLCanvas2DRenderingContextJSBinding::fillPath(JSContextRef ctx, size_t argc,
                                                         const JSValueRef argv[], JSValueRef*) {
    if (!_renderingContext)
        return nullptr;
    size_t next = 0;
    // Serves both fill(path, rule) and fill(rule): next points at the rule in either case.
    const VLCanvasPath2D* path = leadingPath(ctx, argc, argv, next);
    (_renderingContext.get()->*Native)(ctx, argumentOrUndefined(ctx, next, argc, argv), path);
    return nullptr;
}

JSValueRef VLCanvas2DRenderingContextJSBinding::stroke(JSContextRef ctx, size_t argc, const JSValueRef argv[],
                                                       JSValueRef*) {
    if (!_renderingContext)
        return nullptr;
    size_t next = 0;
    // Only the optional Path2D is used; any later arguments are ignored.
    _renderingContext->strokePath(leadingPath(ctx, argc, argv, next));
    return nullptr;
}

JSValueRef VLCanvas2DRenderingContextJSBinding::isPointInPath(JSContextRef ctx, size_t argc,
                                                              const JSValueRef argv[],
                                                              JSValueRef* exception) {
    size_t next = 0;
    const VLCanvasPath2D* path = leadingPath(ctx, argc, argv, next);
    // The arity check comes before the context check, so isPointInPath(path, 5) gives next 1 and
    // argc 2 below 3, and throws even without a context.
    if (argc < next + 2) {
        VLJSThrowException(ctx, exception,
                           VLStringWithFormat("TypeError: isPointInPath takes a point (x, y)"));
        return nullptr;
    }
    if (!_renderingContext)
        return nullptr;
    const bool inside =
        _renderingContext->isPointInPath(path, numberAt(ctx, next, argv), numberAt(ctx, next + 1, argv),
                                         argumentOrUndefined(ctx, next + 2, argc, argv), ctx);
    return JSValueMakeBoolean(ctx, inside);
}

JSValueRef VLCanvas2DRenderingContextJSBinding::isPointInStroke(JSContextRef ctx, size_t argc,
                                                                const JSValueRef argv[],
                                                                JSValueRef* exception) {
    size_t next = 0;
    const VLCanvasPath2D* path = leadingPath(ctx, argc, argv, next);
    if (argc < next + 2) {
        VLJSThrowException(ctx, exception,
                           VLStringWithFormat("TypeError: isPointInStroke takes a point (x, y)"));
        return nullptr;
    }
    if (!_renderingContext)
        return nullptr;
    // No fill rule is read here: only the path and the point reach the context.
    return JSValueMakeBoolean(ctx, _renderingContext->isPointInStroke(path, numberAt(ctx, next, argv),
                                                                      numberAt(ctx, next + 1, argv)));
}

JSValueRef VLCanvas2DRenderingContextJSBinding::getLineDash(JSContextRef ctx) {
    if (!_renderingContext)
        return nullptr;
    const std::vector<double>& dash = _renderingContext->state()->lineDash;
    // The dash lengths are copied into a new array on each call.
    return VLJSValueFromNSObject(ctx, VLArray(dash.begin(), dash.end()));
}
