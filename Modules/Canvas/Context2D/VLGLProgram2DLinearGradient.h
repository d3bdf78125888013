#pragma once

#include "Modules/Canvas/Context2D/VLGLProgram2DGradient.h"

// The gradient along the line from a start point to an end point. JavaScript thread, as its base.
class VLGLProgram2DLinearGradient final : public VLGLProgram2DGradient {
public:
    using VLGLProgram2DGradient::setRange;
    void setRange(float x1, float y1, float x2, float y2) override;

private:
    friend class VLGLProgram2D;
    VLGLProgram2DLinearGradient() = default;
};
