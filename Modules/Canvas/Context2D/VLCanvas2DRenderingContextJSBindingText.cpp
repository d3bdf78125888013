/*
 * Text members of the script binding. The font and spacing accessors pass straight through to the
 * native context and read as undefined when there is none. fillText and strokeText share drawText,
 * which reads the text, x, y and an optional maxWidth from the arguments and hands them to the
 * matching native call.
 */
#include "Core/Engine/Binding/VLJSArgument.h"
#include "Core/Engine/JS/VLJSString.h"
#include "Modules/Canvas/Context2D/VLCanvas2DRenderingContext.h"
#include "Modules/Canvas/Context2D/VLCanvas2DRenderingContextJSBinding.h"
#include "Modules/Canvas/Text/VLFontDescriptor.h"

namespace {

// Used only when there are fewer than four arguments. A fourth argument is always read as a
// number, so passing undefined explicitly gives NaN, not -1.
constexpr float kNoMaxWidth = -1;

// A missing number reads as NaN, which draws nothing.
float floatArgument(JSContextRef ctx, size_t index, size_t argc, const JSValueRef argv[]) {
    // An index at or past argc reads undefined, so fillText("a") draws at x and y read from
    // undefined.
    return VLJSArgument<float>::read(ctx, index < argc ? argv[index] : JSValueMakeUndefined(ctx));
}

} // namespace

JSValueRef VLCanvas2DRenderingContextJSBinding::font(JSContextRef ctx) {
    // Undefined both when there is no context and when the context holds no font descriptor.
    const std::shared_ptr<const VLFontDescriptor> font =
        _renderingContext ? _renderingContext->font() : nullptr;
    return font ? JSValueMakeString(ctx, VLJSString(font->description()).get()) : JSValueMakeUndefined(ctx);
}

JSValueRef VLCanvas2DRenderingContextJSBinding::letterSpacing(JSContextRef ctx) {
    // The flag picks the spacing: false is letter spacing, true is word spacing, in the getter and
    // setter alike.
    return _renderingContext ? _renderingContext->spacingByJSValue(ctx, false) : JSValueMakeUndefined(ctx);
}

void VLCanvas2DRenderingContextJSBinding::setLetterSpacing(JSContextRef ctx, JSValueRef value) {
    if (_renderingContext)
        _renderingContext->setSpacingWith(ctx, value, false);
}

JSValueRef VLCanvas2DRenderingContextJSBinding::wordSpacing(JSContextRef ctx) {
    return _renderingContext ? _renderingContext->spacingByJSValue(ctx, true) : JSValueMakeUndefined(ctx);
}

void VLCanvas2DRenderingContextJSBinding::setWordSpacing(JSContextRef ctx, JSValueRef value) {
    if (_renderingContext)
        _renderingContext->setSpacingWith(ctx, value, true);
}

void VLCanvas2DRenderingContextJSBinding::drawText(JSContextRef ctx, size_t argc, const JSValueRef argv[],
                                                   bool fill) {
    // With no text argument nothing is drawn. argv[0] is handed on unconverted, for the native
    // call to turn into text.
    if (!_renderingContext || argc == 0)
        return;
    const float x = floatArgument(ctx, 1, argc, argv);
    const float y = floatArgument(ctx, 2, argc, argv);
    // For example, fillText("hi", 10, 20) has argc 3, so maxWidth is -1.
    const float maxWidth = argc > 3 ? floatArgument(ctx, 3, argc, argv) : kNoMaxWidth;
    if (fill)
        _renderingContext->fillText(ctx, argv[0], x, y, maxWidth);
    else
        _renderingContext->strokeText(ctx, argv[0], x, y, maxWidth);
}

JSValueRef VLCanvas2DRenderingContextJSBinding::fillText(JSContextRef ctx, size_t argc,
                                                         const JSValueRef argv[], JSValueRef*) {
    drawText(ctx, argc, argv, true);
    return nullptr;
}

JSValueRef VLCanvas2DRenderingContextJSBinding::strokeText(JSContextRef ctx, size_t argc,
                                                           const JSValueRef argv[], JSValueRef*) {
    drawText(ctx, argc, argv, false);
    return nullptr;
}
