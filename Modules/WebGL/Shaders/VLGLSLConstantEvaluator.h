#pragma once

#include "Modules/WebGL/Shaders/VLGLSLTokenizer.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>

// Evaluates a constant expression of a shader: the condition of an #if in integers, or an array's size in
// doubles (where int(), uint() and float() only group, so that a size is never under-estimated). An
// identifier takes the value the lookup gives it; one it does not know, an operator the evaluator does not
// have, a division by zero or nesting deeper than it follows answer no value.
template <typename Value>
class VLGLSLConstantEvaluator {
public:
    using Lookup = std::function<std::optional<Value>(std::string_view)>;

    static std::optional<Value> evaluate(std::span<const VLGLSLToken> tokens, const Lookup& lookup);

private:
    VLGLSLConstantEvaluator(std::span<const VLGLSLToken> tokens, const Lookup& lookup)
        : _tokens(tokens), _lookup(lookup) {}

    std::optional<Value> binary(int minimumPrecedence);
    std::optional<Value> unary();
    std::optional<Value> primary();
    std::optional<Value> literal(std::string_view text) const;
    static std::optional<Value> apply(std::string_view op, Value left, Value right);
    bool accept(std::string_view text);

    std::span<const VLGLSLToken> _tokens;
    const Lookup& _lookup;
    size_t _position = 0;
    int _depth = 0;
    // Within an operand that `&&` or `||` does not evaluate.
    int _skipping = 0;
};

extern template class VLGLSLConstantEvaluator<int64_t>;
extern template class VLGLSLConstantEvaluator<double>;
