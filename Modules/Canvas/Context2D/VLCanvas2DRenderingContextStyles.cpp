// Fill and stroke styles of VLCanvas2DRenderingContext: the style setters and getters, the gradient and
// pattern factories, and rectangles drawn in a gradient or a pattern.

#include "Modules/Canvas/Context2D/VLCanvas2DRenderingContext.h"

#include "Modules/Canvas/Context2D/VLCanvasGradient.h"
#include "Modules/Canvas/Context2D/VLCanvasGradientJSBinding.h"
#include "Modules/Canvas/Context2D/VLCanvasGradientRamp.h"
#include "Modules/Canvas/Context2D/VLCanvasHeldJSValue.h"
#include "Modules/Canvas/Context2D/VLCanvasPattern.h"
#include "Modules/Canvas/Context2D/VLCanvasPatternJSBinding.h"
#include "Modules/Canvas/Context2D/VLCanvasSpan.h"
#include "Modules/Canvas/Context2D/VLColorRGBAJSValue.h"
#include "Modules/Canvas/Context2D/VLGLProgram2DConicGradient.h"
#include "Modules/Canvas/Context2D/VLGLProgram2DLinearGradient.h"
#include "Modules/Canvas/Context2D/VLGLProgram2DRadialGradient.h"
#include "Modules/Canvas/Context2D/VLGLProgram2DShaders.h"
#include "Modules/Canvas/GL/VLGLTexture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>

namespace {

template <typename Program, size_t Count>
const std::shared_ptr<Program>& gradientMadeOnce(std::array<std::shared_ptr<Program>, Count>& programs,
                                                 size_t index, const char* vertexShader,
                                                 const char* fragmentShader) {
    std::shared_ptr<Program>& slot = programs[index];
    if (!slot)
        slot = VLGLProgram2DGradient::createAtIndex<Program>(vertexShader, fragmentShader, index);
    return slot;
}

// The linear gradient's parameter as an affine function of the canvas position: the position mapped
// back into the gradient's space, projected onto the line, in units of its length. None for a line
// whose length squares to zero in floats: it spans nothing.
std::optional<std::array<float, 3>> linearParameter(const VLAffineTransform& inverse, VLVector2 p1,
                                                    VLVector2 p2) {
    const float dx = p2.x - p1.x;
    const float dy = p2.y - p1.y;
    if (!(dx * dx + dy * dy > 0))
        return std::nullopt;
    const double length2 = double(dx) * dx + double(dy) * dy;
    return std::array<float, 3>{float((inverse.a * dx + inverse.b * dy) / length2),
                                float((inverse.c * dx + inverse.d * dy) / length2),
                                float(((inverse.tx - p1.x) * dx + (inverse.ty - p1.y) * dy) / length2)};
}

// Where a pattern is drawn along one axis: the whole span when it repeats that way, else only the part
// over the image, which starts at the origin.
struct VLPatternSpan {
    float start;
    float length;
};

VLPatternSpan patternSpan(bool repeats, float start, float length, float imageSize) {
    if (repeats)
        return {start, length};
    const float from = std::max(start, 0.0f);
    const float to = std::min(start + length, imageSize);
    return {from, to - from};
}

// A straight-alpha colour of floats as the GPU would write it, premultiplied and rounded to bytes.
uint32_t premultipliedColor(const std::array<float, 4>& color) {
    const auto byte = [](double value) { return uint8_t(std::lround(std::clamp(value, 0.0, 1.0) * 255)); };
    const double alpha = color[3];
    return VLColorRGBA(byte(color[0] * alpha), byte(color[1] * alpha), byte(color[2] * alpha), byte(alpha))
        .packed();
}

// The same area with a positive width and height.
void normalizeRect(float& x, float& y, float& w, float& h) {
    VLCanvasNormalizeSpan(x, w);
    VLCanvasNormalizeSpan(y, h);
}

} // namespace

void VLCanvas2DRenderingContext::setFillStyleWith(JSContextRef ctx, JSValueRef style) {
    setStyle(ctx, style, _state->fillColor, _state->fillObject, _state->fillStyleValue);
}

void VLCanvas2DRenderingContext::setStrokeStyleWith(JSContextRef ctx, JSValueRef style) {
    setStyle(ctx, style, _state->strokeColor, _state->strokeObject, _state->strokeStyleValue);
}

JSValueRef VLCanvas2DRenderingContext::fillStyle(JSContextRef ctx) {
    return this->style(ctx, _state->fillColor, _state->fillObject, _state->fillStyleValue);
}

JSValueRef VLCanvas2DRenderingContext::strokeStyle(JSContextRef ctx) {
    return this->style(ctx, _state->strokeColor, _state->strokeObject, _state->strokeStyleValue);
}

void VLCanvas2DRenderingContext::setStyle(JSContextRef ctx, JSValueRef value, VLColorRGBA& color,
                                          std::shared_ptr<VLCanvas2DFillable>& object,
                                          std::shared_ptr<VLCanvasHeldJSValue>& jsObject) {
    if (ctx && value && JSValueIsObject(ctx, value)) {
        std::shared_ptr<VLCanvas2DFillable> fillable = VLGetPatternFromJSValue(ctx, value);
        if (!fillable)
            fillable = VLGetGradientFromJSValue(ctx, value);
        if (!fillable)
            return;
        // The colour stays for the shadow of what the object fills.
        object = std::move(fillable);
        if (!jsObject || !JSValueIsStrictEqual(ctx, jsObject->value(), value))
            jsObject = VLCanvasHeldJSValue::create(bindingContext(), value);
        return;
    }
    VLColorRGBA parsed;
    if (!VLJSValueGetColorRGBA(ctx, value, &parsed))
        return;
    color = parsed;
    object = nullptr;
    jsObject = nullptr;
}

JSValueRef VLCanvas2DRenderingContext::style(JSContextRef ctx, VLColorRGBA color,
                                             const std::shared_ptr<VLCanvas2DFillable>& object,
                                             const std::shared_ptr<VLCanvasHeldJSValue>& jsObject) {
    if (!object)
        return VLColorRGBAToJSValue(ctx, color);
    if (jsObject)
        return jsObject->value();
    return styleObjectByJSValue(ctx, object);
}

JSValueRef
VLCanvas2DRenderingContext::styleObjectByJSValue(JSContextRef ctx,
                                                 const std::shared_ptr<VLCanvas2DFillable>& object) {
    std::shared_ptr<VLJSBindingContext> bindingContext = this->bindingContext();
    if (!bindingContext)
        return nullptr;
    if (auto pattern = std::dynamic_pointer_cast<VLCanvasPattern>(object)) {
        auto binding = std::make_shared<VLCanvasPatternJSBinding>();
        binding->initWithContext(ctx, std::move(pattern));
        return VLJSBindingBase::createJSObjectWithContext(ctx, bindingContext, binding);
    }
    if (auto gradient = std::dynamic_pointer_cast<VLCanvasGradient>(object)) {
        auto binding = std::make_shared<VLCanvasGradientJSBinding>();
        binding->initWithContext(ctx, std::move(gradient));
        return VLJSBindingBase::createJSObjectWithContext(ctx, bindingContext, binding);
    }
    return nullptr;
}

JSValueRef VLCanvas2DRenderingContext::createLinearGradient(JSContextRef ctx, float x1, float y1, float x2,
                                                            float y2) {
    return styleObjectByJSValue(ctx, VLCanvasGradient::initLinearGradientWithP1({x1, y1}, {x2, y2}));
}

JSValueRef VLCanvas2DRenderingContext::createRadialGradient(JSContextRef ctx, float x1, float y1, float r1,
                                                            float x2, float y2, float r2) {
    return styleObjectByJSValue(ctx, VLCanvasGradient::initRadialGradientWithP1({x1, y1}, r1, {x2, y2}, r2));
}

JSValueRef VLCanvas2DRenderingContext::createConicGradient(JSContextRef ctx, float startAngle, float x,
                                                           float y) {
    return styleObjectByJSValue(ctx, VLCanvasGradient::initConicGradientWithStartAngle(startAngle, {x, y}));
}

JSValueRef VLCanvas2DRenderingContext::createPattern(JSContextRef ctx,
                                                     const std::shared_ptr<VLGLTexture>& image,
                                                     JSValueRef repeat) {
    if (!image)
        return nullptr;
    makeContextCurrent();
    // A copy: a canvas drawn on afterwards keeps the pattern it gave.
    return styleObjectByJSValue(ctx, std::make_shared<VLCanvasPattern>(
                                         image->copy(), VLCanvasPattern::repeatFromJSValue(ctx, repeat)));
}

void VLCanvas2DRenderingContext::pushFilledRectX(float x, float y, float w, float h,
                                                 const std::shared_ptr<VLCanvas2DFillable>& fillable,
                                                 uint32_t color, const VLAffineTransform& transform) {
    if (auto* pattern = dynamic_cast<VLCanvasPattern*>(fillable.get()))
        pushPatternedRectX(x, y, w, h, *pattern, color, transform);
    else if (auto* gradient = dynamic_cast<VLCanvasGradient*>(fillable.get()))
        pushGradientRectX(x, y, w, h, *gradient, color, transform);
}

void VLCanvas2DRenderingContext::pushGradientRectX(float x, float y, float w, float h,
                                                   VLCanvasGradient& gradient, uint32_t color,
                                                   const VLAffineTransform& transform) {
    // Nothing masks a rectangle: its program samples no texture.
    const std::optional<uint32_t> solid = setProgramWithGradient(gradient, false);
    pushRectX(x, y, w, h, solid.value_or(color), transform);
}

void VLCanvas2DRenderingContext::pushPatternedRectX(float x, float y, float w, float h,
                                                    const VLCanvasPattern& pattern, uint32_t color,
                                                    const VLAffineTransform& transform) {
    normalizeRect(x, y, w, h);
    const std::shared_ptr<VLGLTexture>& texture = pattern.texture();
    // Texture 0 would sample as opaque black: an image without pixels draws none.
    const bool hasPixels =
        texture && texture->textureId() != 0 && texture->width() > 0 && texture->height() > 0;
    const float imageWidth = hasPixels ? float(texture->width()) : 0;
    const float imageHeight = hasPixels ? float(texture->height()) : 0;
    const VLPatternSpan across = patternSpan(pattern.repeatsX(), x, w, imageWidth);
    const VLPatternSpan down = patternSpan(pattern.repeatsY(), y, h, imageHeight);
    if (hasPixels && across.length > 0 && down.length > 0) {
        // A shadow takes the image's alpha in its colour.
        setProgram(_castingShadow ? programAlphaPattern() : programPattern());
        if (_castingShadow)
            color = vertexColor(_state->shadowColor);
        setTexture(texture);
        // The program takes the coordinates modulo 1, which repeats the image.
        pushTexturedRectX(across.start, down.start, across.length, down.length, across.start / imageWidth,
                          down.start / imageHeight, across.length / imageWidth, down.length / imageHeight,
                          color, transform);
    }
    // The rest is covered in transparent black, so that the whole rectangle is drawn once: that clears the
    // stencil of a filled path and counts for the composite operations that replace what they cover.
    if (!hasPixels || across.length < w || down.length < h) {
        setProgram(programFlat());
        pushRectX(x, y, w, h, 0, transform);
    }
}

std::optional<uint32_t> VLCanvas2DRenderingContext::setProgramWithGradient(VLCanvasGradient& gradient,
                                                                           bool masked) {
    // The uniforms change under whatever is queued, even when the program stays.
    flushBuffers();
    const VLVector2 p1 = gradient.p1();
    const VLVector2 p2 = gradient.p2();
    // A transform that cannot be undone leaves nothing with an area to fill.
    const VLAffineTransform inverse = _state->transform.inverted().value_or(VLAffineTransform::identity());
    const bool linear =
        gradient.type() != VLCanvasGradient::Radial && gradient.type() != VLCanvasGradient::Conic;
    const std::optional<std::array<float, 3>> parameter =
        linear ? linearParameter(inverse, p1, p2) : std::nullopt;
    const bool spansNothing = linear && !parameter;
    // No stops, for a gradient with nothing to span, are transparent black wherever t falls.
    VLCanvasGradientStopArrays stops;
    if (!spansNothing) {
        stops = gradient.stopArraysWithGlobalAlpha(_state->globalAlpha);
        if (_castingShadow)
            stops.tint(_state->shadowColor);
    }
    const VLCanvasGradientRamp ramp = VLCanvasGradientRamp::fromStops(stops);
    // A ramp without terms is one colour wherever t falls, and a line or a turn gives every point a t:
    // unmasked, that is a solid fill. A program whose output is one constant would also be drawn wrong
    // by llvmpipe's linear rasteriser into a BGRA buffer once it takes over (red and blue swapped, or
    // black when translucent).
    if (!masked && ramp.count() == 0 && gradient.type() != VLCanvasGradient::Radial) {
        const uint32_t solid = premultipliedColor(ramp.base);
        setProgram(flatProgram(solid));
        return solid;
    }
    const size_t index = VLGLGradientProgramIndex(ramp.count(), masked, ramp.isOpaque());
    switch (gradient.type()) {
    case VLCanvasGradient::Radial: {
        const std::shared_ptr<VLGLProgram2DRadialGradient>& program = programRadialGradient(index);
        setProgram(program);
        program->setRamp(ramp);
        program->setInvertTransform(inverse);
        program->setRange(p1.x, p1.y, gradient.r1(), p2.x, p2.y, gradient.r2());
        break;
    }
    case VLCanvasGradient::Conic: {
        const std::shared_ptr<VLGLProgram2DConicGradient>& program = programConicGradient(index);
        setProgram(program);
        program->setRamp(ramp);
        program->setInvertTransform(inverse);
        program->setCenterX(p1.x, p1.y, gradient.r1());
        break;
    }
    default: {
        const std::shared_ptr<VLGLProgram2DLinearGradient>& program = programLinearGradient(index);
        setProgram(program);
        program->setRamp(ramp);
        const std::array<float, 3> map = parameter.value_or(std::array<float, 3>{0, 0, 0});
        program->setParameter(map[0], map[1], map[2]);
        break;
    }
    }
    return std::nullopt;
}

const std::shared_ptr<VLGLProgram2DLinearGradient>&
VLCanvas2DRenderingContext::programLinearGradient(size_t index) {
    return gradientMadeOnce(_programsLinearGradient, index, VLCanvas2DLinearGradientVertexShader,
                            VLCanvas2DLinearGradientFragmentShader);
}

const std::shared_ptr<VLGLProgram2DRadialGradient>&
VLCanvas2DRenderingContext::programRadialGradient(size_t index) {
    return gradientMadeOnce(_programsRadialGradient, index, VLCanvas2DGradientVertexShader,
                            VLCanvas2DRadialGradientFragmentShader);
}

const std::shared_ptr<VLGLProgram2DConicGradient>&
VLCanvas2DRenderingContext::programConicGradient(size_t index) {
    return gradientMadeOnce(_programsConicGradient, index, VLCanvas2DGradientVertexShader,
                            VLCanvas2DConicGradientFragmentShader);
}
