#pragma once

#include "Modules/Canvas/Context2D/VLGLProgram2D.h"

#include <cstdint>

// The shadow's blur program: one pass of a separable Gaussian over the texture's alpha, along a step of
// one texel, in the vertex colour. The radius must stay below the 512 weights the program holds.
//
// Used like its base, on the runtime's JavaScript thread; the setters need it made current first
// (the context's setProgram).
class VLGLProgram2DShadow : public VLGLProgram2D {
public:
    static constexpr int32_t kMaxWeights = 512;

    void setBlurRadius(int32_t radius);
    // The step between taps, in texture coordinates.
    void setDeltaX(float x, float y);
    // The first count weights, the centre's first.
    void setWeight(const float* weights, int32_t count);

protected:
    void onParseUniforms() override;

private:
    GLint _blurRadiusSlot = -1;
    GLint _xDeltaSlot = -1;
    GLint _yDeltaSlot = -1;
    GLint _weightSlot = -1;
};
