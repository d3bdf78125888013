// Macros expand by hide sets: a token carries the macros it came out of and expands none of them again,
// so expansion ends; every token it makes is charged against one budget, so that a macro doubling itself
// a few dozen times is refused long before it costs memory. Argument lists nest by a bounded recursion.

#include "Modules/WebGL/Shaders/VLGLSLPreprocessor.h"

#include "Modules/WebGL/Shaders/VLGLSLConstantEvaluator.h"
#include "Platform/Foundation/VLStringWithFormat.h"

#include <algorithm>
#include <utility>

namespace {

// Tokens that macros may make, those of arguments and rescans included.
constexpr size_t kMaxExpandedTokens = size_t(1) << 20;
// Macros inside macros, and macro invocations inside arguments.
constexpr int32_t kMaxExpansionDepth = 256;

// The lines of the source with comments and line continuations gone, as many as the source has, so that
// line numbers stay the script's.
std::vector<std::string> codeLines(std::string_view source) {
    std::vector<std::string> lines(1);
    size_t joinedLines = 0;
    const auto newLine = [&] {
        lines.emplace_back();
        for (; joinedLines > 0; --joinedLines)
            lines.emplace_back();
    };
    for (size_t index = 0; index < source.size(); ++index) {
        const char c = source[index];
        const std::string_view rest = source.substr(index);
        if (rest.starts_with("\\\n")) {
            ++joinedLines;
            ++index;
        } else if (rest.starts_with("//")) {
            while (index + 1 < source.size() && source[index + 1] != '\n')
                ++index;
        } else if (rest.starts_with("/*")) {
            // A comment is a space; what follows it stays on its line.
            lines.back() += ' ';
            const size_t end = source.find("*/", index + 2);
            const size_t stop = end == std::string_view::npos ? source.size() : end + 2;
            for (size_t inside = index; inside < stop; ++inside) {
                if (source[inside] == '\n')
                    newLine();
            }
            index = stop - 1;
        } else if (c == '\n') {
            newLine();
        } else {
            lines.back() += c;
        }
    }
    return lines;
}

bool isReserved(const std::string& name) {
    return name.starts_with("GL_") || name == "__LINE__" || name == "__FILE__" || name == "__VERSION__" ||
           name == "defined";
}

} // namespace

bool VLGLSLPreprocessor::Macro::operator==(const Macro& other) const {
    return function == other.function && parameters == other.parameters &&
           std::equal(body.begin(), body.end(), other.body.begin(), other.body.end(),
                      [](const VLGLSLToken& a, const VLGLSLToken& b) { return a.text == b.text; });
}

VLGLSLPreprocessor::VLGLSLPreprocessor(uint64_t webGLVersion, bool fragment)
    : _webGLVersion(webGLVersion), _fragment(fragment) {
    predefine(100);
}

void VLGLSLPreprocessor::predefine(int version) {
    _version = version;
    const auto number = [](const char* value) {
        return Macro{false, {}, {{VLGLSLToken::Kind::Number, true, 0, value}}};
    };
    // __LINE__ and __FILE__ take their values where they expand.
    _macros["__LINE__"] = number("0");
    _macros["__FILE__"] = number("0");
    _macros["GL_ES"] = number("1");
    _macros["__VERSION__"] = number(version == 300 ? "300" : "100");
    if (_fragment || version == 300)
        _macros["GL_FRAGMENT_PRECISION_HIGH"] = number("1");
    if (version == 100)
        _macros["GL_OES_standard_derivatives"] = number("1");
    else
        _macros.erase("GL_OES_standard_derivatives");
}

VLGLSLPreprocessor::Result VLGLSLPreprocessor::run(std::string_view source, uint64_t webGLVersion,
                                                   bool fragment) {
    VLGLSLPreprocessor preprocessor(webGLVersion, fragment);
    const std::vector<std::string> lines = codeLines(source);
    for (uint32_t number = 0; number < lines.size() && preprocessor._error.empty(); ++number)
        preprocessor.processLine(lines[number], number);
    if (preprocessor._error.empty() && preprocessor.flush() && !preprocessor._conditionals.empty())
        preprocessor.fail("#if without #endif");
    Result result;
    if (!preprocessor._error.empty()) {
        result.error = std::move(preprocessor._error);
        return result;
    }
    result.text = preprocessor.render(uint32_t(lines.size()));
    result.tokens = std::move(preprocessor._code);
    return result;
}

bool VLGLSLPreprocessor::fail(std::string error) {
    if (_error.empty())
        _error = std::move(error);
    return false;
}

bool VLGLSLPreprocessor::charge(size_t count) {
    _charged += count;
    if (_charged <= kMaxExpandedTokens)
        return true;
    return fail(VLStringWithFormat("macro expansion makes more than %d tokens", int(kMaxExpandedTokens)));
}

void VLGLSLPreprocessor::processLine(const std::string& line, uint32_t number) {
    const size_t start = line.find_first_not_of(" \t\r\v\f");
    if (start == std::string::npos)
        return;
    if (line[start] != '#') {
        if (active())
            VLGLSLTokenizer::tokenize(line, number, _pendingCode);
        return;
    }
    if (!flush())
        return;
    std::vector<VLGLSLToken> tokens;
    VLGLSLTokenizer::tokenize(std::string_view(line).substr(start + 1), number, tokens);
    directive(std::move(tokens), line, number);
}

bool VLGLSLPreprocessor::flush() {
    if (_pendingCode.empty())
        return true;
    _sawCode = true;
    std::vector<VLGLSLToken> code = std::move(_pendingCode);
    _pendingCode.clear();
    return expand(std::move(code), 0, _code);
}

void VLGLSLPreprocessor::directive(std::vector<VLGLSLToken> tokens, const std::string& line,
                                   uint32_t number) {
    if (tokens.empty())
        return;
    const std::string name = tokens.front().text;
    if (name == "if" || name == "ifdef" || name == "ifndef" || name == "elif" || name == "else" ||
        name == "endif") {
        conditional(name, tokens);
        return;
    }
    if (!active())
        return;
    if (name == "define") {
        define(tokens);
    } else if (name == "undef") {
        if (tokens.size() > 1 && isReserved(tokens[1].text))
            fail(VLStringWithFormat("predefined macro %@ cannot be undefined", tokens[1].text));
        else if (tokens.size() > 1)
            _macros.erase(tokens[1].text);
    } else {
        if (name == "version")
            version(tokens);
        else if (name == "extension")
            extension(tokens);
        // #version, #extension, #pragma, #line, #error and what the driver refuses go on as written.
        _keptDirectives.emplace_back(number, line);
    }
}

void VLGLSLPreprocessor::conditional(const std::string& name, const std::vector<VLGLSLToken>& tokens) {
    if (name == "if" || name == "ifdef" || name == "ifndef") {
        const bool enclosingActive = active();
        bool value = false;
        if (enclosingActive && name == "if")
            value = condition(tokens);
        else if (enclosingActive)
            value = tokens.size() > 1 && _macros.contains(tokens[1].text) == (name == "ifdef");
        _conditionals.push_back({enclosingActive, value, value, false});
        return;
    }
    if (_conditionals.empty() || (name != "endif" && _conditionals.back().sawElse)) {
        fail(VLStringWithFormat("#%@ without #if", name));
        return;
    }
    Conditional& current = _conditionals.back();
    if (name == "endif") {
        _conditionals.pop_back();
    } else if (name == "else") {
        current.sawElse = true;
        current.active = current.enclosingActive && !current.taken;
        current.taken = true;
    } else {
        current.active = current.enclosingActive && !current.taken && condition(tokens);
        current.taken = current.taken || current.active;
    }
}

bool VLGLSLPreprocessor::condition(const std::vector<VLGLSLToken>& tokens) {
    // `defined` reads the names as written; the rest expands first.
    std::vector<VLGLSLToken> resolved;
    for (size_t index = 1; index < tokens.size(); ++index) {
        if (!tokens[index].is("defined")) {
            resolved.push_back(tokens[index]);
            continue;
        }
        const bool parenthesised = index + 1 < tokens.size() && tokens[index + 1].is("(");
        const size_t nameIndex = index + (parenthesised ? 2 : 1);
        if (nameIndex >= tokens.size() ||
            (parenthesised && (nameIndex + 1 >= tokens.size() || !tokens[nameIndex + 1].is(")"))))
            return fail("malformed defined() in #if");
        resolved.push_back({VLGLSLToken::Kind::Number, true, tokens[index].line,
                            _macros.contains(tokens[nameIndex].text) ? "1" : "0"});
        index = nameIndex + (parenthesised ? 1 : 0);
    }
    std::vector<VLGLSLToken> expanded;
    if (!expand(std::move(resolved), 0, expanded))
        return false;
    const std::optional<int64_t> value = VLGLSLConstantEvaluator<int64_t>::evaluate(
        expanded, [](std::string_view) { return std::optional<int64_t>(); });
    if (!value)
        return fail("#if or #elif is not an integer expression of defined macros");
    return *value != 0;
}

void VLGLSLPreprocessor::define(const std::vector<VLGLSLToken>& tokens) {
    if (tokens.size() < 2 || !tokens[1].isIdentifier()) {
        fail("#define without a macro name");
        return;
    }
    const std::string& name = tokens[1].text;
    if (isReserved(name)) {
        fail(VLStringWithFormat("macro name %@ is reserved", name));
        return;
    }
    Macro macro;
    size_t index = 2;
    if (index < tokens.size() && tokens[index].is("(") && !tokens[index].spaceBefore) {
        macro.function = true;
        for (++index; index < tokens.size() && !tokens[index].is(")"); ++index) {
            if (tokens[index].isIdentifier())
                macro.parameters.push_back(tokens[index].text);
            else if (!tokens[index].is(","))
                break;
        }
        if (index >= tokens.size() || !tokens[index].is(")")) {
            fail(VLStringWithFormat("malformed parameters of macro %@", name));
            return;
        }
        ++index;
    }
    macro.body.assign(tokens.begin() + ptrdiff_t(index), tokens.end());
    if (auto existing = _macros.find(name); existing != _macros.end() && !(existing->second == macro)) {
        fail(VLStringWithFormat("macro %@ redefined", name));
        return;
    }
    _macros[name] = std::move(macro);
}

void VLGLSLPreprocessor::version(const std::vector<VLGLSLToken>& tokens) {
    const std::string number = tokens.size() > 1 ? tokens[1].text : "";
    const bool es = tokens.size() > 2 && tokens[2].is("es");
    if (number == "100" && tokens.size() == 2)
        predefine(100);
    else if (number == "300" && es && tokens.size() == 3 && _webGLVersion >= 2)
        predefine(300);
    else
        fail(VLStringWithFormat("GLSL ES version %@%@ is not supported by WebGL %d", number, es ? " es" : "",
                                int(_webGLVersion)));
    if (_sawCode || !_keptDirectives.empty())
        fail("#version must come first");
}

void VLGLSLPreprocessor::extension(const std::vector<VLGLSLToken>& tokens) {
    if (tokens.size() != 4 || !tokens[2].is(":")) {
        fail("malformed #extension");
        return;
    }
    const std::string& name = tokens[1].text;
    const std::string& behavior = tokens[3].text;
    // Disabling is always allowed; the one shading extension WebGL offers only in GLSL ES 1.00.
    if (behavior == "disable" || (name == "all" && behavior == "warn") ||
        (name == "GL_OES_standard_derivatives" && _version == 100))
        return;
    fail(VLStringWithFormat("extension %@ is not supported", name));
}

bool VLGLSLPreprocessor::expand(std::vector<VLGLSLToken> input, int32_t depth,
                                std::vector<VLGLSLToken>& output) {
    std::vector<Pending> stack;
    stack.reserve(input.size());
    for (auto token = input.rbegin(); token != input.rend(); ++token)
        stack.push_back({std::move(*token), -1});
    return expandStack(stack, depth, output);
}

bool VLGLSLPreprocessor::hidden(int32_t hideSet, const std::string& name) const {
    for (; hideSet >= 0; hideSet = _hideSets[size_t(hideSet)].parent) {
        if (_hideSets[size_t(hideSet)].macro == name)
            return true;
    }
    return false;
}

bool VLGLSLPreprocessor::expandStack(std::vector<Pending>& stack, int32_t depth,
                                     std::vector<VLGLSLToken>& output) {
    if (depth > kMaxExpansionDepth)
        return fail("macros nest too deeply");
    while (!stack.empty()) {
        Pending next = std::move(stack.back());
        stack.pop_back();
        const VLGLSLToken& token = next.token;
        auto found = token.isIdentifier() ? _macros.find(token.text) : _macros.end();
        if (token.is("__LINE__") || token.is("__FILE__")) {
            const std::string value = token.is("__FILE__") ? "0" : std::to_string(token.line + 1);
            output.push_back({VLGLSLToken::Kind::Number, token.spaceBefore, token.line, value});
            continue;
        }
        const bool expands = found != _macros.end() && !hidden(next.hideSet, token.text) &&
                             (!found->second.function || (!stack.empty() && stack.back().token.is("(")));
        if (!expands) {
            if (!charge(1))
                return false;
            output.push_back(std::move(next.token));
            continue;
        }
        const Macro& macro = found->second;
        const int32_t enclosingDepth = next.hideSet < 0 ? 0 : _hideSets[size_t(next.hideSet)].depth;
        if (enclosingDepth >= kMaxExpansionDepth)
            return fail("macros nest too deeply");
        _hideSets.push_back({token.text, next.hideSet, enclosingDepth + 1});
        const int32_t hideSet = int32_t(_hideSets.size() - 1);
        std::vector<VLGLSLToken> replacement;
        if (macro.function) {
            std::vector<std::vector<VLGLSLToken>> arguments;
            if (!collectArguments(stack, token.text, arguments) ||
                !substitute(macro, arguments, depth, replacement))
                return false;
        } else {
            replacement = macro.body;
        }
        if (!charge(replacement.size()))
            return false;
        for (auto made = replacement.rbegin(); made != replacement.rend(); ++made) {
            made->line = token.line;
            stack.push_back({std::move(*made), hideSet});
        }
    }
    return true;
}

bool VLGLSLPreprocessor::collectArguments(std::vector<Pending>& stack, const std::string& name,
                                          std::vector<std::vector<VLGLSLToken>>& arguments) {
    stack.pop_back(); // the "("
    arguments.emplace_back();
    size_t nesting = 0;
    while (!stack.empty()) {
        VLGLSLToken token = std::move(stack.back().token);
        stack.pop_back();
        if (token.is(")") && nesting == 0)
            return true;
        if (token.is(",") && nesting == 0) {
            arguments.emplace_back();
            continue;
        }
        nesting += token.is("(") ? 1 : 0;
        nesting -= token.is(")") ? 1 : 0;
        if (!charge(1))
            return false;
        arguments.back().push_back(std::move(token));
    }
    return fail(VLStringWithFormat("unterminated arguments of macro %@", name));
}

bool VLGLSLPreprocessor::substitute(const Macro& macro,
                                    const std::vector<std::vector<VLGLSLToken>>& arguments, int32_t depth,
                                    std::vector<VLGLSLToken>& output) {
    const bool noArguments = arguments.size() == 1 && arguments[0].empty();
    if (arguments.size() != macro.parameters.size() && !(macro.parameters.empty() && noArguments))
        return fail(VLStringWithFormat("a macro of %d parameters is given %d arguments",
                                       int(macro.parameters.size()), int(arguments.size())));
    std::vector<std::vector<VLGLSLToken>> expanded(arguments.size());
    std::vector<bool> expandedYet(arguments.size(), false);
    const auto parameterIndex = [&](const VLGLSLToken& token) -> ptrdiff_t {
        const auto found = std::find(macro.parameters.begin(), macro.parameters.end(), token.text);
        return token.isIdentifier() && found != macro.parameters.end() ? found - macro.parameters.begin()
                                                                       : -1;
    };
    const std::vector<VLGLSLToken>& body = macro.body;
    for (size_t index = 0; index < body.size(); ++index) {
        const ptrdiff_t parameter = parameterIndex(body[index]);
        const bool pasted =
            (index > 0 && body[index - 1].is("##")) || (index + 1 < body.size() && body[index + 1].is("##"));
        if (body[index].is("##") && !output.empty() && index + 1 < body.size()) {
            // Pasting joins the last token made with the first of what follows.
            const ptrdiff_t right = parameterIndex(body[++index]);
            std::vector<VLGLSLToken> operand =
                right < 0 ? std::vector<VLGLSLToken>{body[index]} : arguments[size_t(right)];
            if (!operand.empty()) {
                output.back().text += operand.front().text;
                output.back().kind = VLGLSLTokenizer::kindOf(output.back().text);
                operand.erase(operand.begin());
            }
            if (!charge(operand.size()))
                return false;
            output.insert(output.end(), operand.begin(), operand.end());
            continue;
        }
        if (parameter < 0) {
            output.push_back(body[index]);
            continue;
        }
        const auto which = size_t(parameter);
        if (!pasted && !expandedYet[which]) {
            if (!expand(arguments[which], depth + 1, expanded[which]))
                return false;
            expandedYet[which] = true;
        }
        const std::vector<VLGLSLToken>& value = pasted ? arguments[which] : expanded[which];
        if (!charge(value.size()))
            return false;
        output.insert(output.end(), value.begin(), value.end());
    }
    return true;
}

std::string VLGLSLPreprocessor::render(uint32_t lineCount) const {
    std::vector<std::string> lines(lineCount);
    for (const auto& [number, text] : _keptDirectives)
        lines[number] = text;
    for (const VLGLSLToken& token : _code) {
        std::string& line = lines[token.line];
        if (!line.empty())
            line += ' ';
        line += token.text;
    }
    std::string text;
    for (size_t index = 0; index < lines.size(); ++index) {
        text += index ? "\n" : "";
        text += lines[index];
    }
    return text;
}
