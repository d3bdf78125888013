/*
 * Draws, measures and configures text for the 2D context. The helpers turn script strings into
 * UTF-16 for glyphs and UTF-8 for CSS text. fillText and strokeText share drawText, which takes a
 * plain or outline font from the font cache at the transform's scale and draws through drawShape,
 * once per pass. The state keeps the font's CSS text, its resolved descriptor and the face
 * registry's generation at resolution, and font() resolves the text again when the registry's
 * generation no longer matches. Spacing is parsed into a length and given back as a number with
 * its unit suffix.
 */
#include "Modules/Canvas/Context2D/VLCanvas2DRenderingContext.h"

#include "Core/Engine/Binding/VLJSBindingContext.h"
#include "Core/Engine/JS/VLJSString.h"
#include "Modules/Canvas/Context2D/VLCanvasGradient.h"
#include "Modules/Canvas/Context2D/VLCanvasState.h"
#include "Modules/Canvas/Text/VLCanvasTextLength.h"
#include "Modules/Canvas/Text/VLCanvasTextMetricsJSBinding.h"
#include "Modules/Canvas/Text/VLFontCache.h"
#include "Modules/Canvas/Text/VLFontDescriptor.h"
#include "Modules/Canvas/Text/VLFontFaceRegistry.h"
#include "Modules/Canvas/VLCanvasServices.h"

#include <cmath>
#include <optional>

namespace {

// FreeType strokes bands up to its 26.6 range.
constexpr float kLargestLineWidth = 32767;

// The script string's UTF-16 units; nothing for a value that is not a string.
std::optional<std::u16string> stringOf(JSContextRef ctx, JSValueRef value) {
    if (!value || !JSValueIsString(ctx, value))
        return std::nullopt;
    const VLJSString string = VLJSString::adopt(JSValueToStringCopy(ctx, value, nullptr));
    // A conversion that yields no string gives nothing rather than reading characters from a null
    // string.
    if (!string)
        return std::nullopt;
    static_assert(std::is_same_v<JSChar, uint16_t>, "script strings are UTF-16 code units");
    // The assertion makes the cast keep units intact, so the length counts UTF-16 code units: a
    // character outside the basic plane counts as two.
    return std::u16string(reinterpret_cast<const char16_t*>(JSStringGetCharactersPtr(string.get())),
                          JSStringGetLength(string.get()));
}

// The UTF-8 form, used for CSS font text and spacing lengths; again nothing for a value that is
// not a string.
std::optional<std::string> utf8StringOf(JSContextRef ctx, JSValueRef value) {
    if (!value || !JSValueIsString(ctx, value))
        return std::nullopt;
    return VLJSString::toUTF8(VLJSString::adopt(JSValueToStringCopy(ctx, value, nullptr)).get());
}

} // namespace

std::shared_ptr<VLFont> VLCanvas2DRenderingContext::textFont(bool fill) {
    std::shared_ptr<VLFontCache> cache = VLCanvasServices::fontCache(bindingContext());
    if (!cache)
        return nullptr;
    // The scale is the length of the transform's (a, c) row, so glyphs are made at the size they
    // appear: a=2, c=0 gives 2, and a pure rotation gives 1 because cos² + sin² = 1.
    const double scale = std::hypot(_state->transform.a, _state->transform.c);
    return fill ? cache->fontWithDescriptor(font(), scale)
                : cache->outlineFontWithDescriptor(font(), _state->lineWidth, scale);
}

void VLCanvas2DRenderingContext::drawText(JSContextRef ctx, JSValueRef text, float x, float y, float maxWidth,
                                          bool fill) {
    makeContextCurrent();
    const std::optional<std::u16string> string = stringOf(ctx, text);
    // Empty text and non-finite positions draw nothing, and are turned away before any font is
    // looked up.
    if (!string || string->empty() || !std::isfinite(x) || !std::isfinite(y))
        return;
    // The negated test also turns away a NaN width, which fails both comparisons.
    if (!fill && !(_state->lineWidth >= 0 && _state->lineWidth <= kLargestLineWidth))
        return;
    const std::shared_ptr<VLFont> font = textFont(fill);
    if (!font || !font->hasPlatformFont())
        return;
    const std::shared_ptr<VLCanvas2DFillable>& style = fill ? _state->fillObject : _state->strokeObject;
    const auto gradient = std::dynamic_pointer_cast<VLCanvasGradient>(style);
    // A style object that is not a gradient, such as a pattern, draws no text; a colour style has
    // no object and takes the alpha texture program.
    if (style && !gradient)
        return;
    // The program is chosen inside the lambda so that each pass chooses it again:
    // setProgramWithGradient tints the stops while a shadow is being cast.
    drawShape([&](bool shadowPass) {
        if (gradient)
            setProgramWithGradient(*gradient);
        else
            setProgram(programAlphaTexture());
        font->drawString(*string, *this, x, y, maxWidth, shadowPass);
    });
}

void VLCanvas2DRenderingContext::fillText(JSContextRef ctx, JSValueRef text, float x, float y,
                                          float maxWidth) {
    drawText(ctx, text, x, y, maxWidth, true);
}

void VLCanvas2DRenderingContext::strokeText(JSContextRef ctx, JSValueRef text, float x, float y,
                                            float maxWidth) {
    drawText(ctx, text, x, y, maxWidth, false);
}

JSValueRef VLCanvas2DRenderingContext::measureText(JSContextRef ctx, JSValueRef text) {
    makeContextCurrent();
    // A value that is not a string is measured as empty text, and without a font the metrics keep
    // their default values.
    const std::u16string string = stringOf(ctx, text).value_or(std::u16string());
    VLTextMetrics metrics;
    if (const std::shared_ptr<VLFont> font = textFont(true))
        metrics = font->measureString(string, *this);
    std::shared_ptr<VLJSBindingContext> bindingContext = this->bindingContext();
    if (!bindingContext)
        return nullptr;
    auto binding = std::make_shared<VLCanvasTextMetricsJSBinding>();
    binding->initWithContext(ctx, metrics);
    return VLJSBindingBase::createJSObjectWithContext(ctx, bindingContext, binding);
}

void VLCanvas2DRenderingContext::setFontWith(JSContextRef ctx, JSValueRef value) {
    const std::optional<std::string> text = utf8StringOf(ctx, value);
    if (!text)
        return;
    const std::shared_ptr<VLFontFaceRegistry> faces = VLCanvasServices::fontFaceRegistry(bindingContext());
    // A string that does not resolve leaves the font, its text and its generation as they were.
    VLFontDescriptorRef resolved = VLFontDescriptor::descriptorWithCSSFont(*text, _state->font, faces.get());
    if (!resolved)
        return;
    _state->font = std::move(resolved);
    _state->fontValue = *text;
    // The generation lets font() tell later whether the registry has changed; it is 0 when there
    // is no registry.
    _state->fontGeneration = faces ? faces->generation() : 0;
}

std::shared_ptr<const VLFontDescriptor> VLCanvas2DRenderingContext::font() {
    const std::shared_ptr<VLFontFaceRegistry> faces = VLCanvasServices::fontFaceRegistry(bindingContext());
    // Only a font set from text is resolved again. A failed resolution keeps the old descriptor
    // but still records the generation, so it is not tried again until the generation moves.
    if (_state->fontValue && faces && faces->generation() != _state->fontGeneration) {
        _state->fontGeneration = faces->generation();
        if (VLFontDescriptorRef resolved =
                VLFontDescriptor::descriptorWithCSSFont(*_state->fontValue, _state->font, faces.get()))
            _state->font = std::move(resolved);
    }
    return _state->font;
}

void VLCanvas2DRenderingContext::setSpacingWith(JSContextRef ctx, JSValueRef value, bool word) {
    const std::optional<std::string> text = utf8StringOf(ctx, value);
    if (!text)
        return;
    // Text that is not a valid length leaves the spacing unchanged; word selects word spacing,
    // otherwise letter spacing.
    if (const std::optional<VLCanvasLength> length = VLCanvasTextLengthFromString(*text))
        (word ? _state->wordSpacing : _state->letterSpacing) = *length;
}

JSValueRef VLCanvas2DRenderingContext::spacingByJSValue(JSContextRef ctx, bool word) const {
    const VLCanvasLength& length = word ? _state->wordSpacing : _state->letterSpacing;
    std::string text = VLJSString::toUTF8(
        VLJSString::adopt(JSValueToStringCopy(ctx, JSValueMakeNumber(ctx, length.value), nullptr)).get());
    // An index outside the unit table gives the bare number, so the value 2 with the index of a
    // "px" entry reads "2px".
    if (length.unit >= 0 && size_t(length.unit) < VLCanvasTextLengthUnits.size())
        text += VLCanvasTextLengthUnits[size_t(length.unit)];
    return JSValueMakeString(ctx, VLJSString(text).get());
}
