// A function is a name and a parenthesised list at the top level followed by a block; a call is a name
// that one of them defines followed by "(". The call graph is walked depth first with a stack of ours.

#include "Modules/WebGL/Shaders/VLGLSLCallChecker.h"

#include "Platform/Foundation/VLStringWithFormat.h"

#include <algorithm>
#include <utility>

namespace {

// The tokens of a function once every call in it is inlined. The driver's link grows faster than the
// program: functions each calling the one before twice take it 0.25 s at 15,000 tokens and 2.2 s at
// 60,000 on llvmpipe.
constexpr uint64_t kMaxInlinedTokens = uint64_t(1) << 16;
constexpr int kMaxCallDepth = 256;

} // namespace

std::string VLGLSLCallChecker::check(const std::vector<VLGLSLToken>& tokens) {
    VLGLSLCallChecker checker;
    checker.collect(tokens);
    std::vector<std::string> names;
    names.reserve(checker._functions.size());
    for (const auto& entry : checker._functions)
        names.push_back(entry.first);
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        if (std::string error = checker.measure(name); !error.empty())
            return error;
    }
    return {};
}

void VLGLSLCallChecker::collect(const std::vector<VLGLSLToken>& tokens) {
    int braces = 0;
    int parentheses = 0;
    std::string candidate;
    std::string current;
    std::vector<std::pair<std::string, std::string>> calls;
    for (size_t index = 0; index < tokens.size(); ++index) {
        const VLGLSLToken& token = tokens[index];
        const bool followedByParenthesis = index + 1 < tokens.size() && tokens[index + 1].is("(");
        if (braces == 0 && parentheses == 0 && token.isIdentifier() && followedByParenthesis)
            candidate = token.text;
        if (token.is("("))
            ++parentheses;
        if (token.is(")") && parentheses > 0 && --parentheses == 0 && braces == 0 &&
            index + 1 < tokens.size() && tokens[index + 1].is("{") && !candidate.empty()) {
            current = candidate;
            _functions[current];
        }
        if (token.is("{"))
            ++braces;
        if (token.is("}") && braces > 0 && --braces == 0) {
            current.clear();
            candidate.clear();
        }
        if (current.empty() || braces == 0)
            continue;
        ++_functions[current].ownTokens;
        if (token.isIdentifier() && followedByParenthesis)
            calls.emplace_back(current, token.text);
    }
    // Only calls of functions the shader defines: constructors and built-ins cost what they cost.
    for (auto& [caller, callee] : calls) {
        if (_functions.contains(callee))
            _functions[caller].calls.push_back(std::move(callee));
    }
}

std::string VLGLSLCallChecker::measure(const std::string& root) {
    // Each entry is a function and the index of its next call to follow.
    std::vector<std::pair<Function*, size_t>> stack;
    const auto visit = [&](const std::string& name) -> std::string {
        Function& function = _functions[name];
        if (function.state == Function::State::Visiting)
            return VLStringWithFormat("function %@ calls itself", name);
        if (function.state == Function::State::Unvisited) {
            function.state = Function::State::Visiting;
            stack.emplace_back(&function, 0);
        }
        return {};
    };
    if (std::string error = visit(root); !error.empty())
        return error;
    while (!stack.empty()) {
        auto& [function, next] = stack.back();
        if (next == function->calls.size()) {
            Function* done = function;
            stack.pop_back();
            if (std::string error = finishFunction(*done); !error.empty())
                return error;
            continue;
        }
        if (std::string error = visit(function->calls[next++]); !error.empty())
            return error;
    }
    return {};
}

std::string VLGLSLCallChecker::finishFunction(Function& function) {
    uint64_t tokens = function.ownTokens;
    int chain = 0;
    for (const std::string& name : function.calls) {
        const Function& callee = _functions[name];
        tokens = std::min(tokens + callee.inlinedTokens, kMaxInlinedTokens + 1);
        chain = std::max(chain, callee.chain + 1);
    }
    function.inlinedTokens = tokens;
    function.chain = chain;
    function.state = Function::State::Done;
    if (tokens > kMaxInlinedTokens)
        return VLStringWithFormat("a function with its calls inlined has more than %d tokens",
                                  int(kMaxInlinedTokens));
    if (chain > kMaxCallDepth)
        return VLStringWithFormat("calls nest deeper than %d", kMaxCallDepth);
    return {};
}
