// Precedence climbing over the operators of the preprocessor and of integer constant expressions. The
// recursion is bounded: each nested parenthesis or unary operator counts one level. The operand that `&&`
// or `||` does not need is parsed but not evaluated: its unknown names and divisions by zero are no error.

#include "Modules/WebGL/Shaders/VLGLSLConstantEvaluator.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <type_traits>
#include <utility>

namespace {

constexpr int kMaxDepth = 256;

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

int64_t integer(int64_t value) {
    return value;
}
// Integers wrap as the preprocessor's do, without overflowing.
int64_t wrapped(uint64_t value) {
    return int64_t(value);
}
double wrapped(double value) {
    return value;
}
int64_t integer(double value) {
    if (!(std::fabs(value) < 9.2e18))
        return value < 0 ? INT64_MIN : INT64_MAX;
    return int64_t(value);
}

} // namespace

template <typename Value>
std::optional<Value> VLGLSLConstantEvaluator<Value>::evaluate(std::span<const VLGLSLToken> tokens,
                                                              const Lookup& lookup) {
    VLGLSLConstantEvaluator evaluator(tokens, lookup);
    std::optional<Value> value = evaluator.binary(1);
    if (evaluator._position != tokens.size())
        return std::nullopt;
    return value;
}

template <typename Value>
bool VLGLSLConstantEvaluator<Value>::accept(std::string_view text) {
    if (_position >= _tokens.size() || !_tokens[_position].is(text))
        return false;
    ++_position;
    return true;
}

template <typename Value>
std::optional<Value> VLGLSLConstantEvaluator<Value>::binary(int minimumPrecedence) {
    std::optional<Value> left = unary();
    while (left && _position < _tokens.size()) {
        const std::string& op = _tokens[_position].text;
        const int precedence = precedenceOf(op);
        if (precedence == 0 || precedence < minimumPrecedence)
            break;
        ++_position;
        // What the left operand decides is parsed, not evaluated: `defined(N) && N > 2`, `1 || 1 / 0`.
        const bool decided = (op == "&&" && *left == Value(0)) || (op == "||" && *left != Value(0));
        _skipping += decided ? 1 : 0;
        std::optional<Value> right = binary(precedence + 1);
        _skipping -= decided ? 1 : 0;
        if (!right)
            return std::nullopt;
        left = decided ? Value(op == "||") : apply(op, *left, *right);
        if (!left && _skipping > 0)
            left = Value(0);
    }
    return left;
}

template <typename Value>
std::optional<Value> VLGLSLConstantEvaluator<Value>::unary() {
    if (++_depth > kMaxDepth)
        return std::nullopt;
    std::optional<Value> value;
    if (accept("+")) {
        value = unary();
    } else if (accept("-")) {
        if ((value = unary()))
            value = apply("-", Value(0), *value);
    } else if (accept("!")) {
        if ((value = unary()))
            value = Value(*value == Value(0));
    } else if (accept("~")) {
        if ((value = unary()))
            value = Value(~integer(*value));
    } else {
        value = primary();
    }
    --_depth;
    return value;
}

template <typename Value>
std::optional<Value> VLGLSLConstantEvaluator<Value>::primary() {
    if (_position >= _tokens.size())
        return std::nullopt;
    const VLGLSLToken& token = _tokens[_position++];
    // A conversion to a scalar type only groups: the size it gives is at least the truncated one.
    const bool conversion =
        std::is_floating_point_v<Value> && (token.is("int") || token.is("uint") || token.is("float"));
    if (token.is("(") || (conversion && accept("("))) {
        std::optional<Value> value = binary(1);
        return value && accept(")") ? value : std::nullopt;
    }
    if (token.kind == VLGLSLToken::Kind::Number)
        return literal(token.text);
    if (token.isIdentifier()) {
        std::optional<Value> value = _lookup(token.text);
        return value || _skipping == 0 ? value : Value(0);
    }
    return std::nullopt;
}

template <typename Value>
std::optional<Value> VLGLSLConstantEvaluator<Value>::literal(std::string_view text) const {
    std::string digits(text);
    while (!digits.empty() && (digits.back() == 'u' || digits.back() == 'U'))
        digits.pop_back();
    const bool hex = digits.size() > 1 && (digits[1] == 'x' || digits[1] == 'X');
    const bool floating = !hex && digits.find_first_of(".eEfF") != std::string::npos;
    char* end = nullptr;
    if (floating) {
        if (!std::is_floating_point_v<Value>)
            return std::nullopt;
        if (digits.back() == 'f' || digits.back() == 'F')
            digits.pop_back();
        const double value = std::strtod(digits.c_str(), &end);
        return *end ? std::nullopt : std::optional<Value>(Value(value));
    }
    const unsigned long long value = std::strtoull(digits.c_str(), &end, 0);
    if (*end)
        return std::nullopt;
    return Value(value);
}

template <typename Value>
std::optional<Value> VLGLSLConstantEvaluator<Value>::apply(std::string_view op, Value left, Value right) {
    const int64_t a = integer(left);
    const int64_t b = integer(right);
    constexpr bool floating = std::is_floating_point_v<Value>;
    if ((op == "/" && (floating ? right == Value(0) : b == 0)) || (op == "%" && b == 0))
        return std::nullopt;
    using Arithmetic = std::conditional_t<floating, double, uint64_t>;
    if (op == "+")
        return Value(wrapped(Arithmetic(left) + Arithmetic(right)));
    if (op == "-")
        return Value(wrapped(Arithmetic(left) - Arithmetic(right)));
    if (op == "*")
        return Value(wrapped(Arithmetic(left) * Arithmetic(right)));
    const bool overflows = a == INT64_MIN && b == -1;
    if (op == "/")
        return floating ? left / right : Value(overflows ? a : a / b);
    if (op == "%")
        return Value(overflows ? 0 : a % b);
    if (op == "<<" || op == ">>") {
        const uint64_t shift = uint64_t(b) & 63;
        return Value(op == "<<" ? int64_t(uint64_t(a) << shift) : a >> shift);
    }
    if (op == "<" || op == ">" || op == "<=" || op == ">=" || op == "==" || op == "!=") {
        const bool result = op == "<"    ? left < right
                            : op == ">"  ? left > right
                            : op == "<=" ? left <= right
                            : op == ">=" ? left >= right
                            : op == "==" ? left == right
                                         : left != right;
        return Value(result);
    }
    if (op == "&")
        return Value(a & b);
    if (op == "^")
        return Value(a ^ b);
    if (op == "|")
        return Value(a | b);
    const bool l = left != Value(0);
    const bool r = right != Value(0);
    return Value(op == "&&" ? l && r : op == "||" ? l || r : l != r);
}

template class VLGLSLConstantEvaluator<int64_t>;
template class VLGLSLConstantEvaluator<double>;
