// glslang keeps its trees in a pool that the thread names: each check brings its own pool and leaves the
// thread with none of glslang's, so that no check allocates from a pool another has freed. Built without
// RTTI, as glslang is.

#include "Modules/WebGL/Shaders/VLGLSLParser.h"

#include "Modules/WebGL/Shaders/VLGLSLTreeMeasure.h"

#include <glslang/Include/PoolAlloc.h>
#include <glslang/MachineIndependent/localintermediate.h>
#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>

#include <mutex>
#include <sstream>

namespace {

TBuiltInResource resources(int version, const VLGLSLResourceLimits& limits) {
    TBuiltInResource resources = *GetDefaultResources();
    resources.maxVertexAttribs = limits.maxVertexAttribs;
    resources.maxVertexUniformVectors = limits.maxVertexUniformVectors;
    resources.maxVaryingVectors = limits.maxVaryingVectors;
    resources.maxVertexOutputVectors = limits.maxVaryingVectors;
    resources.maxFragmentInputVectors = limits.maxVaryingVectors;
    resources.maxVertexTextureImageUnits = limits.maxVertexTextureImageUnits;
    resources.maxCombinedTextureImageUnits = limits.maxCombinedTextureImageUnits;
    resources.maxTextureImageUnits = limits.maxTextureImageUnits;
    resources.maxFragmentUniformVectors = limits.maxFragmentUniformVectors;
    resources.maxDrawBuffers = limits.maxDrawBuffers;
    resources.minProgramTexelOffset = limits.minProgramTexelOffset;
    resources.maxProgramTexelOffset = limits.maxProgramTexelOffset;
    // GLSL ES 1.00's appendix A, which WebGL requires of it: loops with a constant bound, and samplers
    // indexed by constant-index expressions. glslang would apply it to 3.00 as well.
    const bool appendixA = version == 100;
    resources.limits.nonInductiveForLoops = !appendixA;
    resources.limits.whileLoops = !appendixA;
    resources.limits.doWhileLoops = !appendixA;
    resources.limits.generalUniformIndexing = true;
    resources.limits.generalAttributeMatrixVectorIndexing = true;
    resources.limits.generalVaryingIndexing = true;
    resources.limits.generalSamplerIndexing = !appendixA;
    resources.limits.generalVariableIndexing = true;
    resources.limits.generalConstantMatrixVectorIndexing = true;
    return resources;
}

// The errors of glslang's log, without its summary and the note that it stopped.
std::string errors(const char* log) {
    std::istringstream lines(log);
    std::string kept;
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("ERROR: 0:") && line.find("compilation terminated") == std::string::npos)
            kept += line + "\n";
    }
    return kept.empty() ? std::string(log) : kept;
}

} // namespace

std::string VLGLSLParser::check(std::string_view text, int version, bool fragment,
                                const VLGLSLResourceLimits& limits) {
    static std::once_flag initialized;
    std::call_once(initialized, [] { glslang::InitializeProcess(); });
    const TBuiltInResource builtIn = resources(version, limits);
    glslang::TPoolAllocator pool;
    glslang::SetThreadPoolAllocator(&pool);
    std::string error;
    {
        glslang::TShader shader(fragment ? EShLangFragment : EShLangVertex);
        const char* string = text.data();
        const int length = int(text.size());
        shader.setStringsWithLengths(&string, &length, 1);
        if (!shader.parse(&builtIn, 100, EEsProfile, false, false, EShMsgSuppressWarnings))
            error = errors(shader.getInfoLog());
        else if (TIntermNode* root = shader.getIntermediate()->getTreeRoot())
            error = VLGLSLTreeMeasure::check(*root);
    }
    glslang::SetThreadPoolAllocator(nullptr);
    return error;
}
