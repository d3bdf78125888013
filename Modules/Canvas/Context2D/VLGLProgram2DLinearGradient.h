#pragma once

#include "Modules/Canvas/Context2D/VLGLProgram2DGradient.h"

// The gradient along the line from a start point to an end point. Its parameter is affine in the
// canvas position, so the vertex stage works it out at the corners and llvmpipe only interpolates it.
// JavaScript thread, as its base.
class VLGLProgram2DLinearGradient final : public VLGLProgram2DGradient {
public:
    // The parameter at canvas point (x, y) is x * perX + y * perY + atOrigin.
    void setParameter(float perX, float perY, float atOrigin);

private:
    friend class VLGLProgram2D;
    VLGLProgram2DLinearGradient() = default;
    void onParseUniforms() override;

    GLint _parameterSlot = -1;
};
