// The token checks come first: they bound what glslang would walk by recursion (nesting) or spell out
// without bound (structures), so that glslang only ever reads a shader it can parse in bounded stack and
// memory.

#include "Modules/WebGL/Shaders/VLGLSLSourceValidator.h"

#include "Modules/WebGL/Shaders/VLGLSLNestingChecker.h"
#include "Modules/WebGL/Shaders/VLGLSLParser.h"
#include "Modules/WebGL/Shaders/VLGLSLPreprocessor.h"
#include "Modules/WebGL/Shaders/VLGLSLStructureChecker.h"
#include "Platform/Foundation/VLStringWithFormat.h"

#include <algorithm>

namespace {

constexpr size_t kMaxSourceLength = size_t(1) << 20;

VLGLSLSourceValidator::Result refused(std::string reason) {
    return {false, std::move(reason), {}};
}

} // namespace

VLGLSLSourceValidator::Result VLGLSLSourceValidator::validate(std::string_view source, uint64_t webGLVersion,
                                                              bool fragment,
                                                              const VLGLSLResourceLimits& limits) {
    if (source.size() > kMaxSourceLength)
        return refused(
            VLStringWithFormat("ERROR: 0:0: the source is longer than %d bytes", int(kMaxSourceLength)));
    // A NUL is no character of the language, in a comment as anywhere.
    if (const size_t nul = source.find('\0'); nul != std::string_view::npos)
        return refused(VLStringWithFormat("ERROR: 0:%d: '\\0' : invalid character",
                                          int(std::count(source.begin(), source.begin() + nul, '\n') + 1)));
    VLGLSLPreprocessor::Result preprocessed = VLGLSLPreprocessor::run(source, webGLVersion, fragment);
    if (!preprocessed.error.empty())
        return refused(std::move(preprocessed.error));
    // WebGL 1 allows identifiers of 256 characters, WebGL 2 of 1024.
    const size_t maxIdentifier = webGLVersion >= 2 ? 1024 : 256;
    for (const VLGLSLToken& token : preprocessed.tokens) {
        if (token.isIdentifier() && token.text.size() > maxIdentifier)
            return refused(VLStringWithFormat("ERROR: 0:%d: '%@' : identifier is longer than %d characters",
                                              int(token.line + 1), token.text.substr(0, 32),
                                              int(maxIdentifier)));
    }
    for (auto* check : {VLGLSLNestingChecker::check, VLGLSLStructureChecker::check}) {
        if (std::string error = check(preprocessed.tokens); !error.empty())
            return refused(std::move(error));
    }
    if (std::string error = VLGLSLParser::check(preprocessed.text, preprocessed.version, fragment, limits);
        !error.empty())
        return refused(std::move(error));
    return {true, std::move(preprocessed.text), std::move(preprocessed.warnings)};
}
