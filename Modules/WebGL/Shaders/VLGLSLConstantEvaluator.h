#pragma once

#include "Modules/WebGL/Shaders/VLGLSLTokenizer.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

// Evaluates the condition of an #if, its macros expanded and `defined` resolved, in integers. An
// identifier (a name no macro defines), an operator the preprocessor does not have, a division by zero or
// nesting deeper than it follows answer no value, unless in an operand that `&&` or `||` does not need.
class VLGLSLConstantEvaluator {
public:
    static std::optional<int64_t> evaluate(std::span<const VLGLSLToken> tokens);

private:
    explicit VLGLSLConstantEvaluator(std::span<const VLGLSLToken> tokens) : _tokens(tokens) {}

    std::optional<int64_t> binary(int minimumPrecedence);
    std::optional<int64_t> unary();
    std::optional<int64_t> primary();
    std::optional<int64_t> literal(std::string_view text) const;
    static std::optional<int64_t> apply(std::string_view op, int64_t left, int64_t right);
    bool accept(std::string_view text);

    std::span<const VLGLSLToken> _tokens;
    size_t _position = 0;
    int _depth = 0;
    // Within an operand that `&&` or `||` does not evaluate.
    int _skipping = 0;
};
