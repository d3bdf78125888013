#pragma once

#include "Core/Engine/Binding/VLJSBinding.h"
#include "Core/Engine/Binding/VLJSClassBuilder.h"

#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class VLCanvas2DRenderingContext;
class VLCanvasJSBinding;
class VLGLTexture;
struct VLCanvasState;

// "Canvas2DRenderingContext": the script face of one canvas's 2D context, made by the canvas's
// getContext("2d"). Each member reads its arguments, applies its argument count and finiteness rules
// and forwards to the native context, which keeps every bit of drawing state. It keeps the context
// alive and refers to its canvas weakly. While any of them lives in the process the runtimes' share
// groups, font caches and texture loaders stay; once the last one is collected, its runtime's are let go.
//
// JavaScript thread only, but for the live count, which every runtime shares.
class VLCanvas2DRenderingContextJSBinding final : public VLJSBinding<VLCanvas2DRenderingContextJSBinding> {
public:
    static std::string bindingClassName() { return "Canvas2DRenderingContext"; }

    using Super::initWithContext;
    // Native construction: the context drawn into and the canvas it belongs to.
    void initWithContext(JSContextRef ctx, std::shared_ptr<VLCanvas2DRenderingContext> renderingContext,
                         const std::shared_ptr<VLCanvasJSBinding>& canvasJSBinding);
    void willCollectGarbage() override;

    const std::shared_ptr<VLCanvas2DRenderingContext>& renderingContext() const { return _renderingContext; }
    // The bindings made and not yet collected, in every runtime of the process.
    static int64_t liveCount() { return sLiveCount.load(); }

    // Script face: the canvas's object while the canvas binding lives, else null.
    JSValueRef canvas(JSContextRef ctx);
    // The path methods, by their index in VLCanvas2DPathCall.
    template <int CallIndex>
    JSValueRef pathCall(JSContextRef ctx, size_t argc, const JSValueRef argv[], JSValueRef* exception);
    static void describe(VLJSClassBuilder<VLCanvas2DRenderingContextJSBinding>& b);

private:
    // Properties kept by the context, read and written through its own accessors.
    template <auto Get>
    JSValueRef contextGetter(JSContextRef ctx);
    template <auto Set>
    void contextSetter(JSContextRef ctx, JSValueRef value);
    // Numbers of the current state: the stored float widened; stored as given, or through a setter.
    template <float VLCanvasState::*Field>
    JSValueRef stateNumber(JSContextRef ctx);
    template <float VLCanvasState::*Field>
    void setStateNumber(JSContextRef ctx, float value);
    template <auto Set>
    void setNumber(JSContextRef ctx, float value);
    JSValueRef imageSmoothingEnabled(JSContextRef ctx);
    void setImageSmoothingEnabled(JSContextRef ctx, bool enabled);
    JSValueRef shadowColor(JSContextRef ctx);

    // Methods handed to the context as they are, or only when every number is finite as a float.
    template <auto Native, typename... Arguments>
    void forward(JSContextRef ctx, Arguments... arguments);
    // The same for the context's members that take the script context first; their result is returned.
    template <auto Native, typename... Arguments>
    JSValueRef forwardWithContext(JSContextRef ctx, Arguments... arguments);
    template <auto Native, typename... Floats>
    void forwardIfFinite(JSContextRef ctx, Floats... values);

    JSValueRef isContextLost(JSContextRef ctx);
    JSValueRef setTransform(JSContextRef ctx, size_t argc, const JSValueRef argv[], JSValueRef* exception);
    JSValueRef getTransform(JSContextRef ctx);
    void resetTransform(JSContextRef ctx);
    JSValueRef drawImage(JSContextRef ctx, size_t argc, const JSValueRef argv[], JSValueRef* exception);
    JSValueRef createPattern(JSContextRef ctx, size_t argc, const JSValueRef argv[], JSValueRef* exception);
    // putImageData with a dirty rectangle after (dx, dy) when all four of its numbers are given; fewer
    // than three arguments do nothing.
    JSValueRef putImageData(JSContextRef ctx, size_t argc, const JSValueRef argv[], JSValueRef* exception);
    // fill and clip: the path is the Path2D of the first argument, when it is one; the fill rule follows.
    template <auto Native>
    JSValueRef fillPath(JSContextRef ctx, size_t argc, const JSValueRef argv[], JSValueRef* exception);
    JSValueRef stroke(JSContextRef ctx, size_t argc, const JSValueRef argv[], JSValueRef* exception);
    JSValueRef isPointInPath(JSContextRef ctx, size_t argc, const JSValueRef argv[], JSValueRef* exception);
    JSValueRef isPointInStroke(JSContextRef ctx, size_t argc, const JSValueRef argv[], JSValueRef* exception);
    JSValueRef getLineDash(JSContextRef ctx);
    // Text: the font as CSS text; the spacings as a number and unit; fillText and strokeText with an
    // optional maxWidth (-1 without one).
    JSValueRef font(JSContextRef ctx);
    JSValueRef letterSpacing(JSContextRef ctx);
    void setLetterSpacing(JSContextRef ctx, JSValueRef value);
    JSValueRef wordSpacing(JSContextRef ctx);
    void setWordSpacing(JSContextRef ctx, JSValueRef value);
    JSValueRef fillText(JSContextRef ctx, size_t argc, const JSValueRef argv[], JSValueRef* exception);
    JSValueRef strokeText(JSContextRef ctx, size_t argc, const JSValueRef argv[], JSValueRef* exception);
    void drawText(JSContextRef ctx, size_t argc, const JSValueRef argv[], bool fill);

    // The picture of an image argument, for drawImage and createPattern (videos give a copy of their
    // frame when `frameCopy`); nullptr when there is none. An object that offers no picture warns with
    // `warning`.
    std::shared_ptr<VLGLTexture> imageTexture(JSContextRef ctx, JSValueRef image, const char* warning,
                                              bool frameCopy);

    static std::atomic<int64_t> sLiveCount;

    std::shared_ptr<VLCanvas2DRenderingContext> _renderingContext;
    std::weak_ptr<VLCanvasJSBinding> _canvasJSBinding;
    bool _counted = false;
};
