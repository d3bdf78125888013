/*
 * Sends both circles to the radial fragment stage as centre-and-radius triples.
 */
#include "Modules/Canvas/Context2D/VLGLProgram2DRadialGradient.h"

void VLGLProgram2DRadialGradient::setRange(float x1, float y1, float r1, float x2, float y2, float r2) {
    glUniform3f(startPosSlot(), x1, y1, r1);
    glUniform3f(endPosSlot(), x2, y2, r2);
}
