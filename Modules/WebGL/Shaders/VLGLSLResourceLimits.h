#pragma once

// The limits a WebGL context reports, as the shading language's built-in constants (gl_MaxDrawBuffers…)
// take them. The defaults are the least OpenGL ES 2.0 allows.
struct VLGLSLResourceLimits {
    int maxVertexAttribs = 8;
    int maxVertexUniformVectors = 128;
    int maxVaryingVectors = 8;
    int maxVertexTextureImageUnits = 0;
    int maxCombinedTextureImageUnits = 8;
    int maxTextureImageUnits = 8;
    int maxFragmentUniformVectors = 16;
    int maxDrawBuffers = 1;
    int minProgramTexelOffset = -8;
    int maxProgramTexelOffset = 7;
};
