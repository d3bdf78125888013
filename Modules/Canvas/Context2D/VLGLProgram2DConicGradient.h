#pragma once

#include "Modules/Canvas/Context2D/VLGLProgram2DGradient.h"

// The gradient once around a centre, from a start angle. JavaScript thread, as its base.
class VLGLProgram2DConicGradient final : public VLGLProgram2DGradient {
public:
    void setCenterX(float x, float y, float startAngle);

private:
    friend class VLGLProgram2D;
    VLGLProgram2DConicGradient() = default;
};
