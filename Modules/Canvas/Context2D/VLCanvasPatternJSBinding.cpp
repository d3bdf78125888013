/*
 * Ties a script "Pattern" object to its native pattern and finds that pattern again from a script
 * value.
 */
#include "Modules/Canvas/Context2D/VLCanvasPatternJSBinding.h"

#include "Core/Engine/Binding/VLJSBindingFunctions.h"
#include "Modules/Canvas/Context2D/VLCanvasPattern.h"

#include <utility>

void VLCanvasPatternJSBinding::initWithContext(JSContextRef, std::shared_ptr<VLCanvasPattern> pattern) {
    _pattern = std::move(pattern);
}

std::shared_ptr<VLCanvasPattern> VLGetPatternFromJSValue(JSContextRef ctx, JSValueRef value) {
    VLCanvasPatternJSBinding* binding = VLJSBindingGetObjectOfClass<VLCanvasPatternJSBinding>(ctx, value);
    // A shared reference, so the caller keeps the pattern alive.
    return binding ? binding->pattern() : nullptr;
}
