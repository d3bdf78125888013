// glslang keeps its trees in a pool that the thread names: each check brings its own pool and leaves the
// thread with none of glslang's, so that no check allocates from a pool another has freed. Built without
// RTTI, as glslang is.

#include "Modules/WebGL/Shaders/VLGLSLParser.h"

#include "Modules/WebGL/Shaders/VLGLSLTreeMeasure.h"

#include <glslang/Include/PoolAlloc.h>
#include <glslang/MachineIndependent/localintermediate.h>
#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>

#include <algorithm>
#include <array>
#include <cctype>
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

// glslang declares GL_INTEL_shader_integer_functions2's functions in GLSL ES 3.00, which has no such
// built-ins, and then refuses a shader's own function of one of their names (three.js's `average`).
constexpr std::array<std::string_view, 8> kForeignBuiltIns = {
    "absoluteDifference", "addSaturate",        "average",       "averageRounded",
    "countLeadingZeros",  "countTrailingZeros", "multiply32x16", "subtractSaturate"};

bool isWordCharacter(char character) {
    return std::isalnum(static_cast<unsigned char>(character)) || character == '_';
}

// The text with those names behind a prefix that the text holds nowhere, so that glslang reads the
// shader's own functions as the driver, which lacks the built-ins too, compiles them.
std::string withForeignBuiltInsRenamed(std::string_view text) {
    std::string prefix = "vlA";
    while (text.find(prefix) != std::string_view::npos)
        prefix += 'A';
    std::string renamed;
    renamed.reserve(text.size());
    for (size_t index = 0; index < text.size();) {
        if (!isWordCharacter(text[index])) {
            renamed += text[index++];
            continue;
        }
        // A word: an identifier, or a number with its fraction and suffix, which stays whole.
        const bool number = std::isdigit(static_cast<unsigned char>(text[index]));
        size_t end = index;
        while (end < text.size() && (isWordCharacter(text[end]) || (number && text[end] == '.')))
            ++end;
        const std::string_view word = text.substr(index, end - index);
        if (std::find(kForeignBuiltIns.begin(), kForeignBuiltIns.end(), word) != kForeignBuiltIns.end())
            renamed += prefix;
        renamed += word;
        index = end;
    }
    return renamed;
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
        const std::string renamed = version == 300 ? withForeignBuiltInsRenamed(text) : std::string();
        const std::string_view read = version == 300 ? std::string_view(renamed) : text;
        const char* string = read.data();
        const int length = int(read.size());
        shader.setStringsWithLengths(&string, &length, 1);
        if (!shader.parse(&builtIn, 100, EEsProfile, false, false, EShMsgSuppressWarnings))
            error = errors(shader.getInfoLog());
        else if (TIntermNode* root = shader.getIntermediate()->getTreeRoot())
            error = VLGLSLTreeMeasure::check(*root);
    }
    glslang::SetThreadPoolAllocator(nullptr);
    return error;
}
