/*
 * Adds the u_parameter uniform to the gradient uniforms and sets it as three floats on the current
 * program.
 */
#include "Modules/Canvas/Context2D/VLGLProgram2DLinearGradient.h"

void VLGLProgram2DLinearGradient::onParseUniforms() {
    VLGLProgram2DGradient::onParseUniforms();
    _parameterSlot = glGetUniformLocation(program(), "u_parameter");
}

void VLGLProgram2DLinearGradient::setParameter(float perX, float perY, float atOrigin) {
    glUniform3f(_parameterSlot, perX, perY, atOrigin);
}
