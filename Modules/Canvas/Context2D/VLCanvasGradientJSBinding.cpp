/*
 * Ties the script's Gradient object to a native gradient. Natives hand the gradient in at
 * construction, scripts add stops through addColorStop as registered in describe, and other
 * natives read the gradient back from a script value. Every call of addColorStop returns nullptr
 * to the script, whether or not a stop was added.
 */
#include "Modules/Canvas/Context2D/VLCanvasGradientJSBinding.h"

#include "Core/Engine/Binding/VLJSBindingFunctions.h"
#include "Modules/Canvas/Context2D/VLCanvasGradient.h"
#include "Modules/Canvas/Context2D/VLColorRGBAJSValue.h"

#include <utility>

void VLCanvasGradientJSBinding::initWithContext(JSContextRef, std::shared_ptr<VLCanvasGradient> gradient) {
    _gradient = std::move(gradient);
}

JSValueRef VLCanvasGradientJSBinding::addColorStop(JSContextRef ctx, float offset, JSValueRef color) {
    // NaN fails both comparisons.
    if (!_gradient || !(offset >= 0 && offset <= 1))
        return nullptr;
    VLColorRGBA rgba;
    // A colour that does not convert adds no stop.
    if (VLJSValueGetColorRGBA(ctx, color, &rgba))
        _gradient->addStopWithColor(rgba, offset);
    return nullptr;
}

void VLCanvasGradientJSBinding::describe(VLJSClassBuilder<VLCanvasGradientJSBinding>& b) {
    b.method<"addColorStop", &VLCanvasGradientJSBinding::addColorStop>();
}

std::shared_ptr<VLCanvasGradient> VLGetGradientFromJSValue(JSContextRef ctx, JSValueRef value) {
    VLCanvasGradientJSBinding* binding = VLJSBindingGetObjectOfClass<VLCanvasGradientJSBinding>(ctx, value);
    return binding ? binding->gradient() : nullptr;
}
