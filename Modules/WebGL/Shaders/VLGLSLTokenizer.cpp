// The tokens of GLSL ES: identifiers, numbers with their suffixes and exponents, and operators, the
// longest first.

#include "Modules/WebGL/Shaders/VLGLSLTokenizer.h"

#include <array>

namespace {

// The three-character operators come before the two-character ones they begin with, so that "<<="
// is not read as "<<" followed by "="; operatorLength takes the first entry that matches.
constexpr std::array<std::string_view, 22> kLongOperators = {
    "<<=", ">>=", "++", "--", "<<", ">>", "<=", ">=", "==", "!=", "&&",
    "||",  "^^",  "+=", "-=", "*=", "/=", "%=", "&=", "|=", "^=", "##"};

bool isLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// Letters, digits and dots all join the number, which keeps suffixes and exponents in one token; a
// sign joins only right after an 'e' or 'E' and never in hex, where 'e' is a digit. "1.5e-3f"
// gives 7, while "0xE-1" stops at the '-' and gives 3.
size_t numberLength(std::string_view text) {
    const bool hex = text.size() > 1 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    size_t length = 0;
    while (length < text.size()) {
        const char c = text[length];
        const bool exponentSign = !hex && (c == '+' || c == '-') && length > 0 &&
                                  (text[length - 1] == 'e' || text[length - 1] == 'E');
        if (!isLetter(c) && !isDigit(c) && c != '.' && !exponentSign)
            break;
        ++length;
    }
    return length;
}

// Any character not starting a listed operator, known or not, becomes a one-character token.
size_t operatorLength(std::string_view text) {
    for (std::string_view candidate : kLongOperators) {
        if (text.starts_with(candidate))
            return candidate.size();
    }
    return 1;
}

} // namespace

// A leading '.' makes a number only when a digit follows it, so ".5" is a number and "." alone is
// an operator.
VLGLSLToken::Kind VLGLSLTokenizer::kindOf(std::string_view text) {
    if (!text.empty() && isLetter(text[0]))
        return VLGLSLToken::Kind::Identifier;
    if (!text.empty() && (isDigit(text[0]) || (text[0] == '.' && text.size() > 1 && isDigit(text[1]))))
        return VLGLSLToken::Kind::Number;
    return VLGLSLToken::Kind::Operator;
}

void VLGLSLTokenizer::tokenize(std::string_view line, uint32_t lineNumber, std::vector<VLGLSLToken>& tokens) {
    size_t index = 0;
    // The first token of every line counts as having space before it.
    bool space = true;
    while (index < line.size()) {
        const char c = line[index];
        if (isSpace(c) || c == '\n') {
            space = true;
            ++index;
            continue;
        }
        const std::string_view rest = line.substr(index);
        size_t length = 1;
        if (isLetter(c)) {
            while (length < rest.size() && (isLetter(rest[length]) || isDigit(rest[length])))
                ++length;
        } else if (kindOf(rest.substr(0, 2)) == VLGLSLToken::Kind::Number) {
            length = numberLength(rest);
        } else {
            length = operatorLength(rest);
        }
        const std::string_view text = rest.substr(0, length);
        // The kind is worked out again from the token's own text, for identifiers and operators
        // alike.
        tokens.push_back({kindOf(text), space, lineNumber, std::string(text)});
        space = false;
        index += length;
    }
}
