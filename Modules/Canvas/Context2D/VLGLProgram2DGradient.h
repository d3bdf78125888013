#pragma once

#include "Modules/Canvas/Context2D/VLGLProgram2D.h"
#include "Platform/Foundation/VLAffineTransform.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

struct VLCanvasGradientRamp;

// The most stops that the gradient programs take; longer lists are resampled to this many.
inline constexpr int32_t VLGLGradientMaxStops = 64;
// The number of ramp terms that each kind's programs are made for: a ramp goes to the first program
// that holds it, its other terms adding nothing. Every count of terms that the stops can make fits
// (a step and a rise per stop).
inline constexpr std::array<int32_t, 10> VLGLGradientTermCapacities = {0, 1, 2, 3, 4, 8, 16, 32, 64, 128};
static_assert(VLGLGradientTermCapacities.back() >= 2 * VLGLGradientMaxStops - 1);
// How many programs each kind has: one per capacity, masked or not, for an opaque ramp or any.
inline constexpr size_t VLGLGradientProgramCount = 4 * VLGLGradientTermCapacities.size();
// Where among a kind's programs the one for that many terms is, masked or not, for an opaque ramp or any.
size_t VLGLGradientProgramIndex(int32_t termCount, bool masked, bool opaque);
// The number of terms that the program at that index sums.
int32_t VLGLGradientProgramTermCapacity(size_t index);

// The programs that fill with a gradient: each finds the gradient's parameter at the fragment (along a
// line, between two circles or around a centre) and takes the colour of the ramp there; a masked
// program multiplies it by the bound texture's alpha (a glyph's coverage), the others sample nothing,
// which spares llvmpipe a texture fetch per pixel. A ramp opaque throughout goes to programs that sum
// only its colour channels and leave the alpha at 1. The parameter is worked out in the gradient's space,
// which the vertex stage maps the corners into. A program sums a fixed number of ramp terms, with no search
// and no branch per stop.
//
// Made and used with the context's program current, on the runtime's JavaScript thread.
class VLGLProgram2DGradient : public VLGLProgram2D {
public:
    // The kind's program at that index (VLGLGradientProgramIndex), from the fragment stage's text,
    // which sums VL_GRADIENT_TERMS terms, masks when VL_GRADIENT_MASKED is 1 and sums the colour alone
    // when VL_GRADIENT_OPAQUE is 1.
    template <typename Program>
    static std::shared_ptr<Program> createAtIndex(const char* vertexShader, const char* fragmentShader,
                                                  size_t index) {
        const std::string source = fragmentShaderAtIndex(fragmentShader, index);
        std::shared_ptr<Program> program = VLGLProgram2D::create<Program>(vertexShader, source.c_str());
        program->_termCapacity = VLGLGradientProgramTermCapacity(index);
        return program;
    }

    // The ramp's colours, the terms it leaves over adding nothing; it must fit the program.
    void setRamp(const VLCanvasGradientRamp& ramp);
    void setInvertTransform(const VLAffineTransform& transform);
    virtual void setRange(float x1, float y1, float r1, float x2, float y2, float r2);

    int32_t termCapacity() const { return _termCapacity; }
    GLint invertTransformSlot() const { return _invertTransformSlot; }
    GLint startPosSlot() const { return _startPosSlot; }
    GLint endPosSlot() const { return _endPosSlot; }

protected:
    VLGLProgram2DGradient() = default;
    void onParseUniforms() override;

private:
    static std::string fragmentShaderAtIndex(const char* fragmentShader, size_t index);

    int32_t _termCapacity = 0;
    GLint _baseSlot = -1;
    GLint _termsSlot = -1;
    GLint _changesSlot = -1;
    GLint _invertTransformSlot = -1;
    GLint _startPosSlot = -1;
    GLint _endPosSlot = -1;
};
