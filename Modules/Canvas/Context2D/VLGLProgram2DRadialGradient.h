#pragma once

#include "Modules/Canvas/Context2D/VLGLProgram2DGradient.h"

// The gradient between a start circle and an end circle. JavaScript thread, as its base.
class VLGLProgram2DRadialGradient final : public VLGLProgram2DGradient {
public:
    void setRange(float x1, float y1, float r1, float x2, float y2, float r2) override;

private:
    friend class VLGLProgram2D;
    VLGLProgram2DRadialGradient() = default;
};
