#include "Modules/Canvas/Context2D/VLGLProgram2DGradient.h"

void VLGLProgram2DGradient::onParseUniforms() {
    VLGLProgram2D::onParseUniforms();
    _stopCountSlot = glGetUniformLocation(program(), "u_stopCount");
    _stopColorsBeforeSlot = glGetUniformLocation(program(), "u_stopColorsBefore");
    _stopColorsSlot = glGetUniformLocation(program(), "u_stopColors");
    _stopsSlot = glGetUniformLocation(program(), "u_stops");
    _invertTransformSlot = glGetUniformLocation(program(), "u_invertTransform");
    _startPosSlot = glGetUniformLocation(program(), "u_startPos");
    _endPosSlot = glGetUniformLocation(program(), "u_endPos");
}

// The colours go to GL as one run of floats.
static_assert(sizeof(std::array<float, 4>) == 4 * sizeof(float));

void VLGLProgram2DGradient::setColorStopsBefore(const std::array<float, 4>* colorsBefore,
                                                const std::array<float, 4>* colors, const float* positions,
                                                int32_t count) {
    glUniform1i(_stopCountSlot, count);
    if (count <= 0)
        return;
    glUniform4fv(_stopColorsBeforeSlot, count, colorsBefore->data());
    glUniform4fv(_stopColorsSlot, count, colors->data());
    glUniform1fv(_stopsSlot, count, positions);
}

void VLGLProgram2DGradient::setInvertTransform(const VLAffineTransform& transform) {
    // Columns (a, b, 0, 0), (c, d, 0, 0), (0, 0, 0, 0), (tx, ty, 0, 1).
    const GLfloat matrix[16] = {
        float(transform.a),
        float(transform.b),
        0,
        0,
        float(transform.c),
        float(transform.d),
        0,
        0,
        0,
        0,
        0,
        0,
        float(transform.tx),
        float(transform.ty),
        0,
        1,
    };
    glUniformMatrix4fv(_invertTransformSlot, 1, GL_FALSE, matrix);
}

void VLGLProgram2DGradient::setRange(float, float, float, float) {}

void VLGLProgram2DGradient::setRange(float, float, float, float, float, float) {}
