#include "Modules/Canvas/Context2D/VLGLProgram2DBlend.h"

void VLGLProgram2DBlend::onParseUniforms() {
    VLGLProgram2D::onParseUniforms();
    _destinationSlot = glGetUniformLocation(program(), "destination");
    _sizeSlot = glGetUniformLocation(program(), "size");
    _modeSlot = glGetUniformLocation(program(), "mode");
    // The copy of the canvas is always on unit 1. The 2D context keeps track of the program in use, so
    // the one in use before is put back.
    GLint previous = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &previous);
    glUseProgram(program());
    glUniform1i(_destinationSlot, 1);
    glUseProgram(GLuint(previous));
}

void VLGLProgram2DBlend::setSize(float width, float height) {
    glUniform2f(_sizeSlot, width, height);
}

void VLGLProgram2DBlend::setMode(int32_t mode) {
    glUniform1i(_modeSlot, mode);
}
