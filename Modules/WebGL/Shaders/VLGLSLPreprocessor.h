#pragma once

#include "Modules/WebGL/Shaders/VLGLSLTokenizer.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The preprocessor that a WebGL shader goes through before the driver sees it: directives, conditionals
// and macros, with bounds on the expansion in tokens, bytes and time, and the versions and extensions
// WebGL allows. What it answers has no macro left, each token on the line where it was written, so that
// the driver's preprocessor has nothing to expand and its logs name the script's lines; `#extension`
// directives written after code come first. Used on the thread of the WebGL context.
class VLGLSLPreprocessor {
public:
    struct Result {
        // Why the shader is refused, "ERROR: 0:LINE: message"; empty when it is not.
        std::string error;
        std::string text;
        std::vector<VLGLSLToken> tokens;
        // "WARNING: 0:LINE: message" for what the shader may do but does not get (an extension enabled
        // that the context does not offer).
        std::vector<std::string> warnings;
        // The GLSL ES version: 100 or 300.
        int version = 100;
    };

    // `webGLVersion` is 1 or 2; `fragment` whether the shader is a fragment shader.
    static Result run(std::string_view source, uint64_t webGLVersion, bool fragment);

private:
    struct Macro {
        bool function = false;
        std::vector<std::string> parameters;
        std::vector<VLGLSLToken> body;
        bool operator==(const Macro& other) const;
    };
    struct Conditional {
        bool enclosingActive = true;
        bool active = true;
        bool taken = false;
        bool sawElse = false;
    };
    // A token being expanded, with the macros it may no longer expand (an index into `_hideSets`).
    struct Pending {
        VLGLSLToken token;
        int32_t hideSet = -1;
    };
    struct KeptDirective {
        uint32_t line = 0;
        std::string text;
        // An #extension after code, which the driver takes only before it.
        bool hoisted = false;
    };
    struct HideSet {
        std::string macro;
        int32_t parent = -1;
        int32_t depth = 0;
    };

    VLGLSLPreprocessor(uint64_t webGLVersion, bool fragment);

    // The macros the language defines for a version: 100 or 300.
    void predefine(int version);
    void processLine(const std::string& line, uint32_t number);
    void directive(std::vector<VLGLSLToken> tokens, const std::string& line, uint32_t number);
    void conditional(const std::string& name, const std::vector<VLGLSLToken>& tokens);
    void define(const std::vector<VLGLSLToken>& tokens);
    void version(const std::vector<VLGLSLToken>& tokens);
    // Whether the directive goes on to the driver.
    bool extension(const std::vector<VLGLSLToken>& tokens);
    void lineDirective(std::vector<VLGLSLToken> tokens, uint32_t number);
    bool condition(const std::vector<VLGLSLToken>& tokens);
    bool active() const { return _conditionals.empty() || _conditionals.back().active; }
    bool flush();

    bool expand(std::vector<VLGLSLToken> input, int32_t depth, std::vector<VLGLSLToken>& output);
    bool expandStack(std::vector<Pending>& stack, int32_t depth, std::vector<VLGLSLToken>& output);
    bool collectArguments(std::vector<Pending>& stack, const std::string& name,
                          std::vector<std::vector<VLGLSLToken>>& arguments);
    bool substitute(const Macro& macro, const std::vector<std::vector<VLGLSLToken>>& arguments, int32_t depth,
                    std::vector<VLGLSLToken>& output);
    bool hidden(int32_t hideSet, const std::string& name) const;
    bool charge(const VLGLSLToken* tokens, size_t count);
    bool fail(const std::string& error);
    void warn(const std::string& warning);
    std::string render(uint32_t lineCount) const;

    const uint64_t _webGLVersion;
    const bool _fragment;
    int _version = 100;
    std::unordered_map<std::string, Macro> _macros;
    std::vector<Conditional> _conditionals;
    std::vector<HideSet> _hideSets;
    std::vector<VLGLSLToken> _pendingCode;
    std::vector<VLGLSLToken> _code;
    std::vector<KeptDirective> _keptDirectives;
    bool _sawCode = false;
    bool _sawDirective = false;
    // The lines up to #version, after which hoisted extensions go.
    size_t _linesBeforeCode = 0;
    size_t _charged = 0;
    size_t _chargedBytes = 0;
    size_t _charges = 0;
    const std::chrono::steady_clock::time_point _deadline;
    // The line being read, for messages.
    uint32_t _line = 0;
    std::string _error;
    std::vector<std::string> _warnings;
};
