#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// One token of a shader's text, on the line (from 0) where it was written or where the macro it came
// from was invoked.
struct VLGLSLToken {
    enum class Kind : uint8_t { Identifier, Number, Operator };
    Kind kind = Kind::Operator;
    bool spaceBefore = false;
    uint32_t line = 0;
    std::string text;

    bool is(std::string_view other) const { return text == other; }
    bool isIdentifier() const { return kind == Kind::Identifier; }
};

// Splits a line of a shader, its comments already gone, into tokens.
class VLGLSLTokenizer {
public:
    static void tokenize(std::string_view line, uint32_t lineNumber, std::vector<VLGLSLToken>& tokens);
    static VLGLSLToken::Kind kindOf(std::string_view text);
};
