/*
 * Draws and measures strings in a font on a 2D context. Both start from a layout made with the
 * state's letter and word spacing, then shift for text alignment and baseline. drawString first
 * tries to draw the whole line from composed string masks when the transform and scale allow
 * texel-exact sampling. Otherwise it pushes one textured quad per glyph from the font's atlases,
 * rebinding only when the atlas changes. measureString returns the layout's metrics taken from the
 * chosen baseline and alignment.
 */
#include "Modules/Canvas/Context2D/VLCanvas2DRenderingContext.h"
#include "Modules/Canvas/Context2D/VLCanvasState.h"
#include "Modules/Canvas/GL/VLGLTexture.h"
#include "Modules/Canvas/Text/VLCanvasTextLength.h"
#include "Modules/Canvas/Text/VLFont.h"

#include <cmath>

namespace {

enum TextAlign : int32_t { Start, End, Left, Center, Right };
enum TextBaseline : int32_t { Alphabetic, Middle, Top, Hanging, Bottom, Ideographic };

// How far alignment moves the line's origin to the left.
float alignmentShift(int32_t align, float width) {
    switch (align) {
    case End:
    case Right:
        // End and right both put the line's right edge at x; start and left fall through to no
        // shift.
        return width;
    case Center:
        return 0.5f * width;
    default:
        return 0;
    }
}

} // namespace

float VLFont::pixelsOfLength(const VLCanvasLength& length) const {
    return VLCanvasTextLengthInPixels(length, _style.pointSize);
}

float VLFont::yOffsetForBaseline(int32_t baseline) const {
    switch (baseline) {
    case Middle:
        // Halfway between ascent and descent, truncated toward zero: ascent 12 and descent 3 give
        // 4.
        return std::trunc((_style.ascent - _style.descent) * 0.5f);
    case Top:
    case Hanging:
        return _style.ascent;
    case Bottom:
    case Ideographic:
        return -_style.descent;
    default:
        return 0;
    }
}

bool VLFont::drawMask(const VLFontLayoutRef& layout, VLCanvas2DRenderingContext& context, float x, float y,
                      uint32_t color) {
    const VLCanvasState& state = *context.state();
    const VLAffineTransform& transform = state.transform;
    // Texel for texel only: no scale, and the origin on a whole device pixel. Without smoothing the glyphs
    // are sampled at their nearest texels, which the masks do not compose; glyphs with textures of their
    // own keep no bitmaps to compose from.
    const bool whole = transform.isTranslation() && std::trunc(transform.tx) == transform.tx &&
                       std::trunc(transform.ty) == transform.ty && _style.contentsScale == 1 &&
                       !_useSingleGlyphTextures && context.imageSmoothingEnabled();
    if (!whole)
        return false;
    const std::vector<VLFontStringMasks::Mask>* masks =
        _stringMasks.masksFor(layout, textures().size(), context);
    // Null when the line cannot be composed; the caller then falls back to per-glyph quads.
    if (!masks)
        return false;
    // An empty list is a line with no ink: nothing is pushed, yet it counts as drawn.
    if (masks->empty())
        return true;
    const std::shared_ptr<VLGLTexture>& texture = _stringMasks.texture();
    context.setTexture(texture, GL_NEAREST);
    // v starts at the mask's far edge and the height is negative, flipping the rows that writeMask
    // stored upward.
    for (const VLFontStringMasks::Mask& mask : *masks)
        context.pushTexturedRectX(x + float(mask.left), y + float(mask.top), float(mask.width),
                                  float(mask.height), mask.u, mask.v + mask.uvHeight, mask.uvWidth,
                                  -mask.uvHeight, color, transform);
    return true;
}

void VLFont::drawString(std::u16string_view string, VLCanvas2DRenderingContext& context, float x, float y,
                        float maxWidth, bool shadowPass) {
    if (string.empty())
        return;
    const VLCanvasState& state = *context.state();
    const VLFontLayoutRef layout =
        layoutForString(string, pixelsOfLength(state.letterSpacing), pixelsOfLength(state.wordSpacing));
    if (!layout)
        return;
    const float width = layout->metrics().width;
    x -= alignmentShift(state.textAlign, width);
    y += yOffsetForBaseline(state.textBaseline);
    const uint32_t color = context.vertexColor(_style.fill ? state.fillColor : state.strokeColor);
    // A line wider than a positive maxWidth is squeezed horizontally: 200 wide with maxWidth 150
    // gives 0.75; 0 or less means no limit.
    const float squeeze = maxWidth > 0 && width > maxWidth ? maxWidth / width : 1;
    const float snappedX = std::round(x);
    const float snappedY = std::round(y);
    // Masks hold only the unsqueezed line, and shadow passes always take the quad path.
    if (squeeze == 1 && !shadowPass && drawMask(layout, context, snappedX, snappedY, color))
        return;

    uint16_t boundAtlas = 0;
    bool first = true;
    float anchor = 0;
    for (const VLFontGlyphRecord& record : layout->glyphLayout()) {
        // Atlas 0 is a glyph not yet rasterised, and kNoAtlas lies past every texture; both are
        // skipped.
        if (record.atlas == 0 || record.atlas > textures().size())
            continue;
        if (record.atlas != boundAtlas) {
            // Record atlases are 1-based.
            context.setTexture(textures()[record.atlas - 1]);
            boundAtlas = record.atlas;
        }
        const VLFontGlyphInfo& info = *record.info;
        // Squeezed towards the first quad's left edge.
        const float left = record.x + snappedX + info.quadX;
        // Later quads scale about the first one's left edge: first left 10 and squeeze 0.5 give
        // anchor 5, so a quad at 30 lands at 20, its distance of 20 halved to 10.
        float quadX = left * squeeze + anchor;
        if (first) {
            quadX = left;
            anchor = left - left * squeeze;
            first = false;
        }
        // Quad y grows upward from the baseline while canvas y grows downward, so the top is the
        // snapped baseline less the quad's top.
        const float quadY = snappedY - (info.quadY + info.quadHeight);
        context.pushTexturedRectX(quadX, quadY, info.quadWidth * squeeze, info.quadHeight, info.u,
                                  info.v + info.uvHeight, info.uvWidth, -info.uvHeight, color,
                                  state.transform);
    }
}

VLTextMetrics VLFont::measureString(std::u16string_view string, VLCanvas2DRenderingContext& context) {
    const VLCanvasState& state = *context.state();
    VLTextMetrics metrics;
    // An empty string or a failed layout leaves default metrics, which are still shifted below.
    if (!string.empty())
        if (const VLFontLayoutRef layout = layoutForString(string, pixelsOfLength(state.letterSpacing),
                                                           pixelsOfLength(state.wordSpacing)))
            metrics = layout->metrics();
    // Metrics become distances from the baseline the state selects: with textBaseline top and
    // ascent 12, alphabetic reads −12.
    const float baseline = yOffsetForBaseline(state.textBaseline);
    metrics.ascent -= baseline;
    metrics.descent += baseline;
    metrics.fontAscent = _style.ascent - baseline;
    metrics.fontDescent = _style.descent + baseline;
    metrics.hanging = _style.ascent - baseline;
    metrics.alphabetic = -baseline;
    metrics.ideographic = -_style.descent - baseline;
    // Left and right bounds move by the same alignment shift that drawString applies to the
    // origin.
    const float shift = alignmentShift(state.textAlign, metrics.width);
    metrics.left += shift;
    metrics.right -= shift;
    return metrics;
}
