#pragma once

#include "Core/Engine/Binding/VLJSBinding.h"
#include "Core/Engine/Binding/VLJSClassBuilder.h"
#include "Core/Engine/Binding/VLJSClassList.h"
#include "Modules/WebGL/Binding/VLWebGLRenderingContextConstants.h"
#include "Modules/WebGL/Binding/VLWebGLRenderingContextMethods.h"
#include "Platform/Graphics/VLGLFunctions.h"

#include <memory>
#include <optional>
#include <string>

class VLCanvasJSBinding;
class VLCanvasWebGLRenderingContext;

// Declares a method of VL_WEBGL_RENDERING_CONTEXT_METHODS.
#define VL_WEBGL_DECLARE_METHOD(name, minimum, parameters, ...) VL_JS_DECLARE_METHOD(name, , parameters)
// Registers it with the builder `b`. The engine's lock is not held over the calls: the forwarded
// methods read numbers and recent wrappers without engine calls, so taking it again costs more than it
// saves.
#define VL_WEBGL_DESCRIBE_METHOD(name, minimum, parameters, ...)                                             \
    b.method<#name, &std::remove_reference_t<decltype(b)>::Class::name, VLJSMinimum(minimum)>();

// "WebGLRenderingContext": the script face of a canvas's WebGL context, made by the canvas's
// getContext("webgl"). It holds no GL state: each method checks its argument count, reads its numbers
// without conversion and hands them, with its other arguments untouched, to one method of the native
// context, which answers; a few methods have rules of their own. It keeps the context alive and refers to
// its canvas weakly.
//
// JavaScript thread only.
class VLCanvasWebGLRenderingContextJSBinding : public VLJSBinding<VLCanvasWebGLRenderingContextJSBinding> {
public:
    static std::string bindingClassName() { return "WebGLRenderingContext"; }
    // Scripts call through a context in tight loops: its methods are looked up on ordinary objects.
    static constexpr bool kPlainScriptObjects = true;

    using Super::initWithContext;
    // Native construction: the context forwarded to and the canvas it belongs to.
    void initWithContext(JSContextRef ctx, std::shared_ptr<VLCanvasWebGLRenderingContext> renderingContext,
                         const std::shared_ptr<VLCanvasJSBinding>& canvasJSBinding);

    // For native callers.
    const std::shared_ptr<VLCanvasWebGLRenderingContext>& renderingContext() const {
        return _renderingContext;
    }

    // Script face: the canvas's object while the canvas binding lives, else null; the canvas size.
    JSValueRef canvas(JSContextRef ctx);
    JSValueRef drawingBufferWidth(JSContextRef ctx);
    JSValueRef drawingBufferHeight(JSContextRef ctx);
    VL_WEBGL_RENDERING_CONTEXT_METHODS(VL_WEBGL_DECLARE_METHOD, VL_WEBGL_DECLARE_METHOD)

    static void describe(VLJSClassBuilder<VLCanvasWebGLRenderingContextJSBinding>& b);

protected:
    // The native context for a call: nullptr (the call does nothing) for an object made without one.
    VLCanvasWebGLRenderingContext* context() const { return _renderingContext.get(); }

private:
    std::weak_ptr<VLCanvasJSBinding> _canvasJSBinding;
    std::shared_ptr<VLCanvasWebGLRenderingContext> _renderingContext;
};
