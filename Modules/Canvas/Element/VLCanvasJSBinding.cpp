/*
 * Exposes a canvas component to scripts as width, height, getContext and the context-loss events.
 * getContext maps the requested type to a mode and reads the alpha and antialias options. It then
 * makes at most one rendering context per canvas, a 2D screen context or one from the WebGL
 * factory, and hooks it to the rendering loop. The script object wrapping it is cached and
 * returned for later calls in the same mode. Before a context exists, sizes are kept in
 * _contextWidth and _contextHeight or taken from the laid-out frame. Context loss and frame
 * changes reach scripts later through performLater, on the binding's run-loop thread.
 */
#include "Modules/Canvas/Element/VLCanvasJSBinding.h"

#include "Core/Engine/Binding/VLJSArgument.h"
#include "Core/Engine/Binding/VLJSBindingContext.h"
#include "Core/Engine/Binding/VLJSBindingFunctions.h"
#include "Core/Engine/JS/VLJSConsole.h"
#include "Core/Engine/JS/VLJSString.h"
#include "Core/Engine/JS/VLJSValueBridge.h"
#include "Core/Engine/RunLoop/VLRunLoopThread.h"
#include "Core/Runtime/Rendering/VLRenderingLoop.h"
#include "Modules/Canvas/Context2D/VLCanvas2DRenderingContextJSBinding.h"
#include "Modules/Canvas/Context2D/VLCanvas2DScreenRenderingContext.h"
#include "Modules/Canvas/Element/VLCanvas.h"
#include "Modules/Canvas/Element/VLCanvasWebGLContextFactory.h"
#include "Modules/Canvas/GL/VLEGLContextScope.h"
#include "Modules/Canvas/GL/VLEGLDisplay.h"
#include "Modules/Canvas/VLCanvasScreenContext.h"
#include "Modules/Canvas/VLCanvasServices.h"
#include "Platform/Foundation/VLStringWithFormat.h"

#include <algorithm>
#include <atomic>
#include <string_view>

namespace {

constexpr std::string_view kUnsupportedTypeFormat = "unsupport context type(%@) for `Canvas.getContext`";
constexpr std::string_view kModeChangeText =
    "CanvasContext already created. can't change 2d/webgl/webgl2 mode";
constexpr std::string_view kUnavailableText =
    "Canvas is unavailable: this Mac's graphics don't support Metal, `Canvas.getContext` returns null";
constexpr std::string_view kLossMessage =
    "The GPU stopped this canvas' work (it took too long or failed): nothing it draws shows any more.";

// The stand-in sample count of tests; 0 asks GL. Any thread.
std::atomic<int32_t> gMaxSamplesForTesting{0};

// Any script size ends up between kMinimumSize and kMaximumSize.
int16_t clampSide(int16_t side) {
    return std::clamp(side, VLCanvasJSBinding::kMinimumSize, VLCanvasJSBinding::kMaximumSize);
}

// A script size: a number as it is (true as 1, anything else 0), truncated, its low 16 bits, clamped.
int16_t sideFromJSValue(JSContextRef ctx, JSValueRef value) {
    return clampSide(VLJSArgument<int16_t>::read(ctx, value));
}

VLCanvasJSBinding::ContextMode modeOfType(const std::optional<std::string>& type) {
    // Only an exact "2d" or "webgl2" picks those modes. Any other text containing "webgl" but not
    // "webgl2", such as "experimental-webgl", picks WebGL. Matching is case-sensitive, so "WebGL"
    // gets no mode.
    if (!type)
        return VLCanvasJSBinding::ContextModeNone;
    if (*type == "2d")
        return VLCanvasJSBinding::ContextMode2D;
    if (*type == "webgl2")
        return VLCanvasJSBinding::ContextModeWebGL2;
    if (type->find("webgl") != std::string::npos && type->find("webgl2") == std::string::npos)
        return VLCanvasJSBinding::ContextModeWebGL;
    return VLCanvasJSBinding::ContextModeNone;
}

uint64_t webGLVersion(VLCanvasJSBinding::ContextMode mode) {
    // Every mode other than WebGL2 asks the factory for version 1.
    return mode == VLCanvasJSBinding::ContextModeWebGL2 ? 2 : 1;
}

// How the warning shows a type that matched no row: its text as a string would read; empty when even
// that throws.
std::string typeText(JSContextRef ctx, JSValueRef value) {
    JSValueRef thrown = nullptr;
    VLJSString text = VLJSString::adopt(JSValueToStringCopy(ctx, value, &thrown));
    return thrown ? std::string() : text.utf8();
}

// An option of getContext: undefined takes the default, anything else its truthiness. False when
// reading it threw (stored in the exception).
bool readOption(JSContextRef ctx, JSObjectRef options, const char* name, bool& option,
                JSValueRef* exception) {
    JSValueRef thrown = nullptr;
    JSValueRef value = JSObjectGetProperty(ctx, options, VLJSString(name).get(), &thrown);
    // The getter's exception is handed to the caller so getContext can return with it set.
    if (thrown) {
        if (exception)
            *exception = thrown;
        return false;
    }
    // An undefined value leaves the caller's default in place.
    if (!JSValueIsUndefined(ctx, value))
        option = JSValueToBoolean(ctx, value);
    return true;
}

// The object property of an object value, or nullptr; what a getter throws counts as none.
JSObjectRef objectProperty(JSContextRef ctx, JSValueRef object, const char* name) {
    // A getter that throws is swallowed here; the result is simply nullptr.
    if (!object || !JSValueIsObject(ctx, object))
        return nullptr;
    JSValueRef thrown = nullptr;
    JSValueRef value =
        JSObjectGetProperty(ctx, const_cast<JSObjectRef>(object), VLJSString(name).get(), &thrown);
    return !thrown && value && JSValueIsObject(ctx, value) ? const_cast<JSObjectRef>(value) : nullptr;
}

// Object.defineProperty(prototype, "constructor", { value: constructor, writable: true, configurable: true })
void defineConstructor(JSContextRef ctx, JSObjectRef prototype, JSObjectRef constructor) {
    // Object.defineProperty is looked up on the global at each call, so if a script replaced it
    // with a non-function, no constructor is defined.
    JSObjectRef object = objectProperty(ctx, JSContextGetGlobalObject(ctx), "Object");
    JSObjectRef defineProperty = objectProperty(ctx, object, "defineProperty");
    if (!defineProperty || !JSObjectIsFunction(ctx, defineProperty))
        return;
    // enumerable is left out of the descriptor, so the defined property is not enumerable.
    JSObjectRef descriptor = JSObjectMake(ctx, nullptr, nullptr);
    JSObjectSetProperty(ctx, descriptor, VLJSString("value").get(), constructor, kJSPropertyAttributeNone,
                        nullptr);
    JSObjectSetProperty(ctx, descriptor, VLJSString("writable").get(), JSValueMakeBoolean(ctx, true),
                        kJSPropertyAttributeNone, nullptr);
    JSObjectSetProperty(ctx, descriptor, VLJSString("configurable").get(), JSValueMakeBoolean(ctx, true),
                        kJSPropertyAttributeNone, nullptr);
    const JSValueRef arguments[] = {prototype, VLJSValueFromNSString(ctx, "constructor"), descriptor};
    JSValueRef ignored = nullptr;
    // Whatever defineProperty throws is dropped.
    JSObjectCallAsFunction(ctx, defineProperty, object, 3, arguments, &ignored);
}

} // namespace

void VLCanvasJSBinding::describe(VLJSClassBuilder<VLCanvasJSBinding>& b) {
    b.property<"width", &VLCanvasJSBinding::width, &VLCanvasJSBinding::setWidth>();
    b.property<"height", &VLCanvasJSBinding::height, &VLCanvasJSBinding::setHeight>();
    b.function<"getContext", &VLCanvasJSBinding::getContext>();
    b.eventHandlerWithOff<"contextlost">();
    b.eventHandlerWithOff<"webglcontextlost">();
}

void VLCanvasJSBinding::setMaxSamplesForTesting(std::optional<int32_t> samples) {
    // nullopt stores 0, which makes applyMultisampling query GL again.
    gMaxSamplesForTesting.store(samples.value_or(0));
}

// Construction

bool VLCanvasJSBinding::initWithContext(JSContextRef ctx, size_t argc, const JSValueRef argv[],
                                        JSValueRef* exception) {
    if (!Super::initWithContext(ctx, argc, argv, exception))
        return false;
    // Registered only after the base init succeeds; it is what routes resizes to canvasDidResized.
    canvas()->setResizedObserver(sharedFromThis());
    return true;
}

std::shared_ptr<VLComponent> VLCanvasJSBinding::makeComponent(const VLDictionary& style,
                                                              const VLDictionary& attributes,
                                                              const VLArray& events) const {
    if (!style.empty())
        return VLCanvas::create(style, attributes, events);
    // A canvas made with no style gets 300 × 150.
    return VLCanvas::create({{"width", 300}, {"height", 150}}, attributes, events);
}

std::shared_ptr<VLCanvas> VLCanvasJSBinding::canvas() const {
    return std::static_pointer_cast<VLCanvas>(component());
}

// Size

int16_t VLCanvasJSBinding::laidOutSide(bool width) const {
    const std::shared_ptr<VLCanvas> canvas = this->canvas();
    if (!canvas)
        return kMinimumSize;
    // Layout runs first so the frame read below is current.
    canvas->layoutIfNeeded();
    const VLSize size = canvas->frame().size;
    return int16_t(std::clamp(width ? size.width : size.height, double(kMinimumSize), double(kMaximumSize)));
}

int16_t VLCanvasJSBinding::contextSide(bool width) {
    int16_t& stored = width ? _contextWidth : _contextHeight;
    // Once a context exists its size wins and is cached. A cached 0 falls back to the laid-out
    // frame, so before getContext, with no size set, width reads the frame's width.
    if (_renderingContext)
        stored = width ? _renderingContext->width() : _renderingContext->height();
    return stored ? stored : laidOutSide(width);
}

void VLCanvasJSBinding::setContextSide(bool width, int16_t side) {
    side = clampSide(side);
    if (_renderingContext) {
        // The context is made current before it is resized.
        _renderingContext->makeContextCurrent();
        if (width)
            _renderingContext->setWidth(side);
        else
            _renderingContext->setHeight(side);
        // What the context reports is stored, not the clamped request.
        side = width ? _renderingContext->width() : _renderingContext->height();
    }
    (width ? _contextWidth : _contextHeight) = side;
}

JSValueRef VLCanvasJSBinding::width(JSContextRef ctx) {
    return JSValueMakeNumber(ctx, contextWidth());
}

void VLCanvasJSBinding::setWidth(JSContextRef ctx, JSValueRef value) {
    setContextWidth(sideFromJSValue(ctx, value));
}

JSValueRef VLCanvasJSBinding::height(JSContextRef ctx) {
    return JSValueMakeNumber(ctx, contextHeight());
}

void VLCanvasJSBinding::setHeight(JSContextRef ctx, JSValueRef value) {
    setContextHeight(sideFromJSValue(ctx, value));
}

void VLCanvasJSBinding::updateContextStyleIfPossible() {
    // Only screen contexts take a style, and it is sized from the laid-out frame, not from the
    // context's width and height.
    auto* screenContext = dynamic_cast<VLCanvasScreenContext*>(_renderingContext.get());
    if (!screenContext)
        return;
    const double width = laidOutSide(true);
    const double height = laidOutSide(false);
    _renderingContext->makeContextCurrent();
    screenContext->setStyle(VLRect(0, 0, width, height));
}

// getContext

JSValueRef VLCanvasJSBinding::getContext(JSContextRef ctx, size_t argc, const JSValueRef argv[],
                                         JSValueRef* exception) {
    // With no argument, the result is null and no warning is logged.
    if (argc < 1)
        return JSValueMakeNull(ctx);
    const ContextMode mode = modeOfType(VLJSValueToNSString(ctx, argv[0]));
    if (mode == ContextModeNone) {
        VLJSConsoleWarn(ctx)(VLStringWithFormat(kUnsupportedTypeFormat, typeText(ctx, argv[0])));
        return JSValueMakeNull(ctx);
    }
    // A canvas keeps its first context: the same mode returns the cached object, and any other
    // mode logs an error and gets null.
    if (_renderingContext) {
        if (mode == _contextMode)
            return _contextJSObject;
        VLJSConsoleError(ctx)(VLStringWithFormat(kModeChangeText));
        return JSValueMakeNull(ctx);
    }
    bool alpha = true;
    // These defaults hold when no options object is passed or when a key is undefined.
    bool antialias = false;
    if (argc > 1 && JSValueIsObject(ctx, argv[1])) {
        JSObjectRef options = const_cast<JSObjectRef>(argv[1]);
        if (!readOption(ctx, options, "alpha", alpha, exception) ||
            !readOption(ctx, options, "antialias", antialias, exception))
            return nullptr;
    }
    if (!VLEGLIsSupported()) {
        VLJSConsoleError(ctx)(VLStringWithFormat(kUnavailableText));
        return JSValueMakeNull(ctx);
    }
    // Without WebGL, or before a version has its script class, the WebGL modes answer nothing.
    const std::shared_ptr<VLCanvasWebGLContextFactory> webGL =
        mode == ContextMode2D ? nullptr : VLCanvasWebGLContextFactory::shared();
    if (mode != ContextMode2D && !(webGL && webGL->offersVersion(webGLVersion(mode))))
        return JSValueMakeNull(ctx);
    std::shared_ptr<VLJSBindingContext> bindingContext = this->bindingContext();
    if (!bindingContext)
        return JSValueMakeNull(ctx);
    // The mode is set before the object is built because makeContextJSObject reads it. On failure
    // it is reset, so a later call can try again.
    _contextMode = mode;
    _renderingContext = makeRenderingContext(mode);
    if (!_renderingContext || !_renderingContext->isValid()) {
        _renderingContext.reset();
        _contextMode = ContextModeNone;
        VLJSConsoleError(ctx)(VLStringWithFormat(kUnavailableText));
        return JSValueMakeNull(ctx);
    }
    // Style, multisampling and opacity are set before create() is called.
    updateContextStyleIfPossible();
    applyMultisampling(antialias);
    _renderingContext->setOpaque(!alpha);
    const std::shared_ptr<VLRenderingLoop> loop = VLCanvasServices::renderingLoop(bindingContext);
    // Only a presentable context gets this binding as its delegate and a place in the loop; the
    // delegate is how context loss and view creation reach the methods below.
    if (auto presentable = std::dynamic_pointer_cast<VLRenderingPresentable>(_renderingContext)) {
        presentable->setPresentableDelegate(sharedFromThis());
        if (loop)
            loop->registerPresentable(presentable);
    }
    if (loop)
        loop->addMemoryReporter(_renderingContext);
    _renderingContext->create();
    _renderingContext->makeContextCurrent();
    return makeContextJSObject(ctx, bindingContext, exception);
}

std::shared_ptr<VLCanvasRenderingContext> VLCanvasJSBinding::makeRenderingContext(ContextMode mode) {
    // The new context takes the size the canvas reports at this moment.
    if (mode == ContextMode2D)
        return std::make_shared<VLCanvas2DScreenRenderingContext>(bindingContext(), contextWidth(),
                                                                  contextHeight());
    const std::shared_ptr<VLCanvasWebGLContextFactory> webGL = VLCanvasWebGLContextFactory::shared();
    return webGL ? webGL->makeContext(bindingContext(), contextWidth(), contextHeight(), webGLVersion(mode))
                 : nullptr;
}

void VLCanvasJSBinding::applyMultisampling(bool antialias) {
    if (!antialias)
        return;
    // A nonzero testing value skips the GL query entirely.
    GLint maxSamples = gMaxSamplesForTesting.load();
    if (maxSamples == 0) {
        // Assumed when no GL context answers.
        maxSamples = 4;
        VLEGLEnterContextWithBlockScope(_renderingContext->glContext(),
                                        [&] { glGetIntegerv(GL_MAX_SAMPLES, &maxSamples); });
    }
    // GL reporting 8 gives MSAA with 4 samples; reporting 1 disables MSAA and sets 1 sample.
    _renderingContext->setMsaaEnabled(maxSamples >= 2);
    _renderingContext->setMsaaSamples(std::min<int32_t>(maxSamples, 4));
}

JSObjectRef VLCanvasJSBinding::makeContextJSObject(JSContextRef ctx,
                                                   const std::shared_ptr<VLJSBindingContext>& bindingContext,
                                                   JSValueRef* exception) {
    JSObjectRef object = nullptr;
    if (_contextMode == ContextMode2D) {
        auto binding = std::make_shared<VLCanvas2DRenderingContextJSBinding>();
        binding->initWithContext(ctx, std::static_pointer_cast<VLCanvas2DRenderingContext>(_renderingContext),
                                 sharedFromThis());
        object = createJSObjectWithContext(ctx, bindingContext, binding);
    } else {
        object = VLCanvasWebGLContextFactory::shared()->makeJSObject(ctx, bindingContext, _renderingContext,
                                                                     sharedFromThis());
    }
    // The cache is written even when the object is null.
    _contextJSObject = object;
    if (!object)
        return nullptr;
    // __currentContext is a read-only, hidden, undeletable property on the canvas's own script
    // object; a failure to set it goes into the exception.
    JSObjectSetProperty(ctx, jsObject(), VLJSString("__currentContext").get(), object,
                        kJSPropertyAttributeReadOnly | kJSPropertyAttributeDontEnum |
                            kJSPropertyAttributeDontDelete,
                        exception);
    // The class that scripts see, once a script has published it, is the context's constructor.
    JSObjectRef velto = objectProperty(ctx, JSContextGetGlobalObject(ctx), "Velto");
    const VLJSBindingBase* binding = VLJSBindingGetObject(ctx, object);
    JSObjectRef scriptClass =
        binding ? objectProperty(ctx, velto, binding->classInfo().name().c_str()) : nullptr;
    JSValueRef prototype = JSObjectGetPrototype(ctx, object);
    if (scriptClass && prototype && JSValueIsObject(ctx, prototype))
        defineConstructor(ctx, const_cast<JSObjectRef>(prototype), scriptClass);
    return object;
}

// Drawable

std::shared_ptr<VLGLTexture> VLCanvasJSBinding::texture() {
    // Only screen contexts yield a texture; others give nullptr.
    auto* screenContext = dynamic_cast<VLCanvasScreenContext*>(_renderingContext.get());
    return screenContext ? screenContext->texture() : nullptr;
}

// The context's news

void VLCanvasJSBinding::handleRenderingPresentableViewCreated(VLRenderingPresentable& presentable) {
    if (std::shared_ptr<VLCanvas> canvas = this->canvas())
        canvas->addDrawingView(presentable.view());
}

void VLCanvasJSBinding::performLater(std::function<void(VLCanvasJSBinding& self, JSContextRef ctx)> block) {
    std::shared_ptr<VLRunLoopThread> thread = VLJSBindingGetThread(bindingContext());
    // With no run-loop thread, the block is dropped.
    if (!thread)
        return;
    // The binding is held only weakly, so a queued block neither keeps it alive nor runs after it,
    // its binding context or its global context is gone.
    thread->post([weakSelf = std::weak_ptr(sharedFromThis()), block = std::move(block)] {
        std::shared_ptr<VLCanvasJSBinding> self = weakSelf.lock();
        std::shared_ptr<VLJSBindingContext> bindingContext = self ? self->bindingContext() : nullptr;
        JSGlobalContextRef ctx = bindingContext ? bindingContext->globalCtx() : nullptr;
        if (ctx)
            block(*self, ctx);
    });
}

void VLCanvasJSBinding::renderingPresentableDidLoseContext(VLRenderingPresentable&) {
    // The event name follows the mode: WebGL contexts fire webglcontextlost, a 2D one fires
    // contextlost.
    const bool webGL = _contextMode == ContextModeWebGL || _contextMode == ContextModeWebGL2;
    // Never inside the present that found the loss.
    performLater([type = std::string(webGL ? "webglcontextlost" : "contextlost")](VLCanvasJSBinding& self,
                                                                                  JSContextRef ctx) {
        const std::string message = VLStringWithFormat(kLossMessage);
        VLJSConsoleError(ctx)("Canvas: " + message);
        // The same message goes to the console and, as statusMessage, to the event's listeners.
        self.triggerEvent(type, {{"statusMessage", VLJSValueFromNSString(ctx, message)}});
    });
}

void VLCanvasJSBinding::canvasDidResized(VLCanvas& canvas) {
    // The context's style follows the new frame at once; only the script event waits.
    updateContextStyleIfPossible();
    const VLRect frame = canvas.frame();
    // Scripts hear of it once the layout that set the frame is over.
    performLater([frame](VLCanvasJSBinding& self, JSContextRef ctx) {
        // Listeners get the frame's origin and size as x, y, width and height.
        JSValueRef argument = VLJSValueFromNSObject(ctx, VLDictionary{{"x", frame.origin.x},
                                                                      {"y", frame.origin.y},
                                                                      {"width", frame.size.width},
                                                                      {"height", frame.size.height}});
        self.triggerEvent("framechange", 1, &argument);
    });
}
