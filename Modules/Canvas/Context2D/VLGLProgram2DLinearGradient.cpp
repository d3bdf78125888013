#include "Modules/Canvas/Context2D/VLGLProgram2DLinearGradient.h"

void VLGLProgram2DLinearGradient::setRange(float x1, float y1, float x2, float y2) {
    glUniform2f(startPosSlot(), x1, y1);
    glUniform2f(endPosSlot(), x2, y2);
}
