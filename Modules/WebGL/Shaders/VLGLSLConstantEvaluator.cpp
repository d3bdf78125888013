// Precedence climbing over the operators of the preprocessor and of integer constant expressions. The
// recursion is bounded: each nested parenthesis or unary operator counts one level. The operand that `&&`
// or `||` does not need is parsed but not evaluated: its unknown names and divisions by zero are no error.

#include "Modules/WebGL/Shaders/VLGLSLConstantEvaluator.h"

#include <array>
#include <cstdlib>
#include <string>
#include <utility>

namespace {

// Bounds the recursion of `unary`. A parenthesis goes through `primary`, `binary` and `unary`
// again, so each nested parenthesis and each prefix operator adds one level: 300 leading `-` signs
// answer no value.
constexpr int kMaxDepth = 256;

// A higher number binds tighter. Operators absent here, such as `?` and `:`, get 0 from
// `precedenceOf`; that ends `binary`'s loop, and the leftover token then makes `evaluate` answer
// no value.
constexpr std::array<std::pair<std::string_view, int>, 19> kPrecedences = {{
    {"||", 1}, {"^^", 2}, {"&&", 3}, {"|", 4},  {"^", 5},  {"&", 6},  {"==", 7},
    {"!=", 7}, {"<", 8},  {">", 8},  {"<=", 8}, {">=", 8}, {"<<", 9}, {">>", 9},
    {"+", 10}, {"-", 10}, {"*", 11}, {"/", 11}, {"%", 11},
}};

int precedenceOf(std::string_view op) {
    for (const auto& [text, precedence] : kPrecedences) {
        if (text == op)
            return precedence;
    }
    return 0;
}

// Integers wrap as the preprocessor's do, without overflowing.
int64_t wrapped(uint64_t value) {
    // Callers add, subtract and multiply in `uint64_t`, where overflow is defined, and the
    // conversion back is modulo 2^64. For example, INT64_MAX + 1 gives 2^63, which becomes
    // INT64_MIN.
    return int64_t(value);
}

} // namespace

std::optional<int64_t> VLGLSLConstantEvaluator::evaluate(std::span<const VLGLSLToken> tokens) {
    VLGLSLConstantEvaluator evaluator(tokens);
    // A minimum precedence of 1 admits every binary operator in the table.
    std::optional<int64_t> value = evaluator.binary(1);
    // Tokens left over after a whole expression, as in `1 2` or `1 )`, make the condition no
    // integer expression.
    if (evaluator._position != tokens.size())
        return std::nullopt;
    return value;
}

bool VLGLSLConstantEvaluator::accept(std::string_view text) {
    if (_position >= _tokens.size() || !_tokens[_position].is(text))
        return false;
    ++_position;
    return true;
}

// Precedence climbing. The right operand is parsed at `precedence + 1`, so operators of equal
// precedence group to the left. In `8 - 2 - 1`, the right operand of the first `-` stops before
// the second `-`, giving 6 and then 5.
std::optional<int64_t> VLGLSLConstantEvaluator::binary(int minimumPrecedence) {
    std::optional<int64_t> left = unary();
    while (left && _position < _tokens.size()) {
        const std::string& op = _tokens[_position].text;
        const int precedence = precedenceOf(op);
        if (precedence == 0 || precedence < minimumPrecedence)
            break;
        ++_position;
        // What the left operand decides is parsed, not evaluated: `defined(N) && N > 2`, `1 || 1 / 0`.
        const bool decided = (op == "&&" && *left == 0) || (op == "||" && *left != 0);
        // This is a counter rather than a flag because skipped operands can nest, as in `0 && (1
        // || x)`.
        _skipping += decided ? 1 : 0;
        std::optional<int64_t> right = binary(precedence + 1);
        _skipping -= decided ? 1 : 0;
        if (!right)
            return std::nullopt;
        // A decided operator's result follows from its left operand alone: `||` with a nonzero
        // left gives 1, and `&&` with a zero left gives 0.
        left = decided ? int64_t(op == "||") : apply(op, *left, *right);
        // In a skipped operand, a failed operation becomes 0. In `1 || 1 / 0`, the division inside
        // the right operand fails, and the whole expression still gives 1.
        if (!left && _skipping > 0)
            left = int64_t(0);
    }
    return left;
}

std::optional<int64_t> VLGLSLConstantEvaluator::unary() {
    if (++_depth > kMaxDepth)
        return std::nullopt;
    std::optional<int64_t> value;
    if (accept("+")) {
        value = unary();
    } else if (accept("-")) {
        // Negation subtracts from 0 through `apply`, so `-` applied to INT64_MIN wraps instead of
        // overflowing.
        if ((value = unary()))
            value = apply("-", int64_t(0), *value);
    } else if (accept("!")) {
        if ((value = unary()))
            value = int64_t(*value == 0);
    } else if (accept("~")) {
        if ((value = unary()))
            value = ~*value;
    } else {
        value = primary();
    }
    --_depth;
    return value;
}

std::optional<int64_t> VLGLSLConstantEvaluator::primary() {
    if (_position >= _tokens.size())
        return std::nullopt;
    const VLGLSLToken& token = _tokens[_position++];
    if (token.is("(")) {
        std::optional<int64_t> value = binary(1);
        // A parenthesis without its `)` answers no value, even if its contents have one.
        return value && accept(")") ? value : std::nullopt;
    }
    if (token.kind == VLGLSLToken::Kind::Number)
        return literal(token.text);
    // Only a skipped operand may name something unknown. Elsewhere, an identifier or a stray
    // operator answers no value.
    if (token.isIdentifier() && _skipping > 0)
        return int64_t(0);
    return std::nullopt;
}

// Strips any `u` or `U` suffix. With base 0, `strtoull` reads `0x` as hexadecimal and a leading
// `0` as octal, so `0x1Fu` gives 31. Text left unread, as in `1.5`, answers no value.
std::optional<int64_t> VLGLSLConstantEvaluator::literal(std::string_view text) const {
    std::string digits(text);
    while (!digits.empty() && (digits.back() == 'u' || digits.back() == 'U'))
        digits.pop_back();
    char* end = nullptr;
    const unsigned long long value = std::strtoull(digits.c_str(), &end, 0);
    if (*end)
        return std::nullopt;
    return int64_t(value);
}

std::optional<int64_t> VLGLSLConstantEvaluator::apply(std::string_view op, int64_t left, int64_t right) {
    const int64_t a = left;
    const int64_t b = right;
    // This check runs before any arithmetic, because dividing by zero is undefined in C++.
    if ((op == "/" || op == "%") && b == 0)
        return std::nullopt;
    if (op == "+")
        return wrapped(uint64_t(a) + uint64_t(b));
    if (op == "-")
        return wrapped(uint64_t(a) - uint64_t(b));
    if (op == "*")
        return wrapped(uint64_t(a) * uint64_t(b));
    // INT64_MIN / -1 overflows in C++. The quotient is given as INT64_MIN, as wrapping would make
    // it, and the remainder as 0.
    const bool overflows = a == INT64_MIN && b == -1;
    if (op == "/")
        return overflows ? a : a / b;
    if (op == "%")
        return int64_t(overflows ? 0 : a % b);
    if (op == "<<" || op == ">>") {
        // Only the low six bits of the count are used, so `1 << 65` shifts by 1 and gives 2. Left
        // shifts run unsigned so that negative values shift without undefined behaviour.
        const uint64_t shift = uint64_t(b) & 63;
        return int64_t(op == "<<" ? int64_t(uint64_t(a) << shift) : a >> shift);
    }
    if (op == "<" || op == ">" || op == "<=" || op == ">=" || op == "==" || op == "!=") {
        const bool result = op == "<"    ? left < right
                            : op == ">"  ? left > right
                            : op == "<=" ? left <= right
                            : op == ">=" ? left >= right
                            : op == "==" ? left == right
                                         : left != right;
        return int64_t(result);
    }
    if (op == "&")
        return int64_t(a & b);
    if (op == "^")
        return int64_t(a ^ b);
    if (op == "|")
        return int64_t(a | b);
    // Only `&&`, `||` and `^^` reach this point, the first two only when their left operand did
    // not decide them. `^^` is true when exactly one side is nonzero.
    const bool l = left != 0;
    const bool r = right != 0;
    return int64_t(op == "&&" ? l && r : op == "||" ? l || r : l != r);
}
