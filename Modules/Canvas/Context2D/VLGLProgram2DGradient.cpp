/*
 * Selects, builds and feeds the gradient programs. Each kind has one program per term capacity,
 * masked or not and opaque or not, found by an index. The upper part of the index is the
 * capacity's position, and the low two bits are the masked and opaque flags. The fragment text
 * gets defines for these three before it is compiled. Its uniforms are then located once so that
 * setRamp and setInvertTransform can upload to them.
 */
#include "Modules/Canvas/Context2D/VLGLProgram2DGradient.h"

#include "Modules/Canvas/Context2D/VLCanvasGradientRamp.h"

#include <algorithm>

namespace {

constexpr size_t kVLGradientMasked = 2;
constexpr size_t kVLGradientOpaque = 1;

const char* definedAs(bool on) {
    return on ? "1\n" : "0\n";
}

} // namespace

size_t VLGLGradientProgramIndex(int32_t termCount, bool masked, bool opaque) {
    const auto* fits =
        std::lower_bound(VLGLGradientTermCapacities.begin(), VLGLGradientTermCapacities.end(), termCount);
    // A count past the largest capacity takes the last one; e.g. 5 terms find 8 at position 5, and
    // masked and opaque give 4 × 5 + 2 + 1 = 23.
    const auto capacity =
        size_t(std::min(fits, VLGLGradientTermCapacities.end() - 1) - VLGLGradientTermCapacities.begin());
    return 4 * capacity + (masked ? kVLGradientMasked : 0) + (opaque ? kVLGradientOpaque : 0);
}

int32_t VLGLGradientProgramTermCapacity(size_t index) {
    // Undoes the index: 23 / 4 = 5 gives the capacity 8.
    return VLGLGradientTermCapacities[index / 4];
}

std::string VLGLProgram2DGradient::fragmentShaderAtIndex(const char* fragmentShader, size_t index) {
    // The defines come first, each ending its line, so index 23 puts terms 8, masked 1 and opaque
    // 1 ahead of the shader text.
    return "#define VL_GRADIENT_TERMS " + std::to_string(VLGLGradientProgramTermCapacity(index)) +
           "\n#define VL_GRADIENT_MASKED " + definedAs((index & kVLGradientMasked) != 0) +
           "#define VL_GRADIENT_OPAQUE " + definedAs((index & kVLGradientOpaque) != 0) + fragmentShader;
}

void VLGLProgram2DGradient::onParseUniforms() {
    VLGLProgram2D::onParseUniforms();
    _baseSlot = glGetUniformLocation(program(), "u_base");
    _termsSlot = glGetUniformLocation(program(), "u_terms");
    _changesSlot = glGetUniformLocation(program(), "u_changes");
    _invertTransformSlot = glGetUniformLocation(program(), "u_invertTransform");
    _startPosSlot = glGetUniformLocation(program(), "u_startPos");
    _endPosSlot = glGetUniformLocation(program(), "u_endPos");
}

// The colours and terms go to GL as runs of floats.
static_assert(sizeof(std::array<float, 4>) == 4 * sizeof(float));
static_assert(sizeof(std::array<float, 3>) == 3 * sizeof(float));

void VLGLProgram2DGradient::setRamp(const VLCanvasGradientRamp& ramp) {
    glUniform4fv(_baseSlot, 1, ramp.base.data());
    if (_termCapacity == 0)
        return;
    // Every term is set: those past the ramp's would still hold an earlier gradient's.
    constexpr size_t most = size_t(VLGLGradientTermCapacities.back());
    // Zero-filled, so entries past the ramp's terms sum nothing; the copy stops at the program's
    // capacity.
    std::array<std::array<float, 3>, most> terms = {};
    std::array<std::array<float, 4>, most> changes = {};
    const size_t count = std::min(ramp.terms.size(), size_t(_termCapacity));
    std::copy_n(ramp.terms.begin(), count, terms.begin());
    std::copy_n(ramp.changes.begin(), count, changes.begin());
    glUniform3fv(_termsSlot, _termCapacity, terms.front().data());
    glUniform4fv(_changesSlot, _termCapacity, changes.front().data());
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
    // GL_FALSE, since the array is already laid out column by column.
    glUniformMatrix4fv(_invertTransformSlot, 1, GL_FALSE, matrix);
}

void VLGLProgram2DGradient::setRange(float, float, float, float, float, float) {}
