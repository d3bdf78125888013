#pragma once

#include "Core/Engine/Binding/VLJSBinding.h"
#include "Core/Engine/Binding/VLJSClassBuilder.h"

#include <memory>
#include <string>

class VLCanvasGradient;

// "Gradient": the script face of a gradient that a 2D context made, to which scripts add colour stops.
// JavaScript thread only.
class VLCanvasGradientJSBinding final : public VLJSBinding<VLCanvasGradientJSBinding> {
public:
    static std::string bindingClassName() { return "Gradient"; }

    using Super::initWithContext;
    // Native construction: the gradient that the object shows.
    void initWithContext(JSContextRef ctx, std::shared_ptr<VLCanvasGradient> gradient);

    const std::shared_ptr<VLCanvasGradient>& gradient() const { return _gradient; }

    // Script face: a stop at an offset within 0...1 in a CSS colour; anything else adds nothing, and
    // nothing throws.
    JSValueRef addColorStop(JSContextRef ctx, float offset, JSValueRef color);
    static void describe(VLJSClassBuilder<VLCanvasGradientJSBinding>& b);

private:
    std::shared_ptr<VLCanvasGradient> _gradient;
};

// The gradient behind a "Gradient" object, nullptr for any other value.
std::shared_ptr<VLCanvasGradient> VLGetGradientFromJSValue(JSContextRef ctx, JSValueRef value);
