#pragma once

#include "Modules/Canvas/Context2D/VLGLProgram2D.h"
#include "Platform/Foundation/VLAffineTransform.h"

#include <array>
#include <cstdint>

// The most stops that the gradient programs take; longer lists are resampled to this many.
inline constexpr int32_t VLGLGradientMaxStops = 64;

// The programs that fill with a gradient: each maps the fragment's canvas position back through the
// inverse transform into the gradient's space, finds its parameter there (along a line, between two
// circles or around a centre) and takes the colour between the stops around it, times the bound
// texture's alpha. The kinds set their geometry through the setter that fits them; the others do nothing.
//
// Made and used with the context's program current, on the runtime's JavaScript thread.
class VLGLProgram2DGradient : public VLGLProgram2D {
public:
    // The stops: count positions, and for each the colour reached and the colour left (four floats each,
    // straight alpha). No arrays are set for none.
    void setColorStopsBefore(const std::array<float, 4>* colorsBefore, const std::array<float, 4>* colors,
                             const float* positions, int32_t count);
    void setInvertTransform(const VLAffineTransform& transform);
    virtual void setRange(float x1, float y1, float x2, float y2);
    virtual void setRange(float x1, float y1, float r1, float x2, float y2, float r2);

    GLint stopCountSlot() const { return _stopCountSlot; }
    GLint stopColorsBeforeSlot() const { return _stopColorsBeforeSlot; }
    GLint stopColorsSlot() const { return _stopColorsSlot; }
    GLint stopsSlot() const { return _stopsSlot; }
    GLint invertTransformSlot() const { return _invertTransformSlot; }
    GLint startPosSlot() const { return _startPosSlot; }
    GLint endPosSlot() const { return _endPosSlot; }

protected:
    VLGLProgram2DGradient() = default;
    void onParseUniforms() override;

private:
    GLint _stopCountSlot = -1;
    GLint _stopColorsBeforeSlot = -1;
    GLint _stopColorsSlot = -1;
    GLint _stopsSlot = -1;
    GLint _invertTransformSlot = -1;
    GLint _startPosSlot = -1;
    GLint _endPosSlot = -1;
};
