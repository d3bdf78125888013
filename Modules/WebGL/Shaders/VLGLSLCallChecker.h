#pragma once

#include "Modules/WebGL/Shaders/VLGLSLTokenizer.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

// Bounds what a shader's functions cost once the driver inlines every call: the tokens of each function
// with those of the functions it calls, at each call, so that functions each calling the previous twice
// are refused before they double the program a few dozen times; the depth of call chains; and recursion,
// which GLSL ES forbids. Overloads of a name count as one function.
class VLGLSLCallChecker {
public:
    // Why the calls are refused; empty when they are not.
    static std::string check(const std::vector<VLGLSLToken>& tokens);

private:
    struct Function {
        uint64_t ownTokens = 0;
        std::vector<std::string> calls;
        // Filled by `measure`: the tokens with every call inlined, and the longest chain of calls.
        uint64_t inlinedTokens = 0;
        int chain = 0;
        enum class State : uint8_t { Unvisited, Visiting, Done } state = State::Unvisited;
    };

    void collect(const std::vector<VLGLSLToken>& tokens);
    std::string measure(const std::string& root);
    std::string finishFunction(Function& function);

    std::unordered_map<std::string, Function> _functions;
};
