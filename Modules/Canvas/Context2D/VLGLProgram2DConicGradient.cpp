/*
 * Sets the conic gradient's centre and start angle on its program.
 */
#include "Modules/Canvas/Context2D/VLGLProgram2DConicGradient.h"

void VLGLProgram2DConicGradient::setCenterX(float x, float y, float startAngle) {
    glUniform3f(startPosSlot(), x, y, startAngle);
}
