/*
 * Locates the blur program's uniforms after linking and sets them on whichever program is current.
 */
#include "Modules/Canvas/Context2D/VLGLProgram2DShadow.h"

// The base's uniforms are located first; the location of uWeight addresses the array from element
// 0.
void VLGLProgram2DShadow::onParseUniforms() {
    VLGLProgram2D::onParseUniforms();
    _blurRadiusSlot = glGetUniformLocation(program(), "uBlurRadius");
    _xDeltaSlot = glGetUniformLocation(program(), "uXDelta");
    _yDeltaSlot = glGetUniformLocation(program(), "uYDelta");
    _weightSlot = glGetUniformLocation(program(), "uWeight");
}

void VLGLProgram2DShadow::setBlurRadius(int32_t radius) {
    glUniform1i(_blurRadiusSlot, radius);
}

void VLGLProgram2DShadow::setDeltaX(float x, float y) {
    glUniform1f(_xDeltaSlot, x);
    glUniform1f(_yDeltaSlot, y);
}

void VLGLProgram2DShadow::setWeight(const float* weights, int32_t count) {
    glUniform1fv(_weightSlot, count, weights);
}
