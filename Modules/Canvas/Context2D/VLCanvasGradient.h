#pragma once

#include "Modules/Canvas/Context2D/VLCanvas2DFillable.h"
#include "Modules/Canvas/Context2D/VLColorRGBA.h"
#include "Modules/Canvas/Context2D/VLVector2.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// One colour stop: where it lies, how many stops came before it, and its colour (straight alpha).
struct VLCanvasGradientStop {
    float position = 0;
    uint32_t index = 0;
    VLColorRGBA color;
};

// The stops as the gradient programs take them: positions ascending and distinct, and at each the colour
// reached from below (before) and the colour left with (after), which differ at a hard step. Colours are
// straight-alpha floats in 0...1.
struct VLCanvasGradientStopArrays {
    std::vector<float> positions;
    std::vector<std::array<float, 4>> colorsBefore;
    std::vector<std::array<float, 4>> colors;

    int32_t count() const { return int32_t(positions.size()); }
    // Every colour in this one's red, green and blue, its alpha scaled by this one's: the ramp of the
    // shadow the gradient casts.
    void tint(VLColorRGBA color);
};

// A linear, radial (two circles) or conic gradient and its colour stops. Stops may be added after it was
// set as a style: the next draw takes them. Made and used on the runtime's JavaScript thread.
class VLCanvasGradient final : public VLCanvas2DFillable {
public:
    enum Type : int32_t { Linear = 0, Radial = 1, Conic = 2 };

    static std::shared_ptr<VLCanvasGradient> initLinearGradientWithP1(VLVector2 p1, VLVector2 p2);
    static std::shared_ptr<VLCanvasGradient> initRadialGradientWithP1(VLVector2 p1, float r1, VLVector2 p2,
                                                                      float r2);
    // The colour turns once around the centre, starting at the angle (radians from the x axis).
    static std::shared_ptr<VLCanvasGradient> initConicGradientWithStartAngle(float startAngle,
                                                                             VLVector2 center);

    // Appends a stop; the caller has checked the position.
    void addStopWithColor(VLColorRGBA color, float position);
    // By position, stops at one position in the order added; kept until the next add.
    const std::vector<VLCanvasGradientStop>& sortedColorStops();
    // The sorted stops with the global alpha in their colours, one entry per position, resampled to
    // VLGLGradientMaxStops entries when there are more positions.
    VLCanvasGradientStopArrays stopArraysWithGlobalAlpha(float globalAlpha);

    Type type() const { return _type; }
    VLVector2 p1() const { return _p1; }
    VLVector2 p2() const { return _p2; }
    // Radial: the radii; conic: r1 is the start angle.
    float r1() const { return _r1; }
    float r2() const { return _r2; }

private:
    VLCanvasGradient(Type type, VLVector2 p1, float r1, VLVector2 p2, float r2);

    std::vector<VLCanvasGradientStop> _colorStops;
    std::optional<std::vector<VLCanvasGradientStop>> _sortedColorStops;
    Type _type;
    float _r1;
    float _r2;
    VLVector2 _p1;
    VLVector2 _p2;
};
