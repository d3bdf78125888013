// Macros expand by hide sets: a token carries the macros it came out of and expands none of them again,
// so expansion ends; every token it makes, and its bytes, are charged against one budget and one clock, so
// that a macro doubling itself a few dozen times is refused long before it costs memory or time. Pasting
// (`##`) is refused, as WebGL does, so that no token is longer than one the script wrote; a `#` that is not
// the first token of a line is refused wherever it comes from, so that no macro makes a directive. Argument
// lists nest by a bounded recursion.

#include "Modules/WebGL/Shaders/VLGLSLPreprocessor.h"

#include "Modules/WebGL/Shaders/VLGLSLConstantEvaluator.h"
#include "Platform/Foundation/VLStringWithFormat.h"

#include <algorithm>
#include <chrono>
#include <utility>

namespace {

// Tokens that macros may make, those of arguments and rescans included.
constexpr size_t kMaxExpandedTokens = size_t(1) << 20;
// The text of those tokens.
constexpr size_t kMaxExpandedBytes = size_t(8) << 20;
// The tokens of the code, macros expanded. glslang takes about 500 bytes and 8 µs a token: 2^17 tokens,
// some 256 KiB of dense code, keep it near 64 MiB and 1 s, and real shaders far below.
constexpr size_t kMaxCodeTokens = size_t(1) << 17;
// Macros inside macros, and macro invocations inside arguments.
constexpr int32_t kMaxExpansionDepth = 256;
// How long preprocessing may take, whatever the macros.
constexpr std::chrono::milliseconds kMaxDuration(1000);
// Charges between two looks at the clock.
constexpr size_t kChargesPerClockReading = 4096;

// The lines of the source with comments and line continuations gone, as many as the source has, so that
// line numbers stay the script's.
std::vector<std::string> codeLines(std::string_view source, bool& unterminatedComment) {
    // Element i holds line i, counted from 0.
    std::vector<std::string> lines(1);
    // Each continuation pending here is paid back as an empty line at the next newline. So
    // "a\\\nb\nc" becomes "ab", then "", then "c", and c stays on the third line.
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
            // Skips the backslash here and the newline through the loop's own increment.
            ++index;
        } else if (rest.starts_with("//")) {
            // Stops before the newline, so the newline still starts a new line.
            while (index + 1 < source.size() && source[index + 1] != '\n')
                ++index;
        } else if (rest.starts_with("/*")) {
            // A comment is a space; what follows it stays on its line.
            lines.back() += ' ';
            const size_t end = source.find("*/", index + 2);
            unterminatedComment = end == std::string_view::npos;
            const size_t stop = end == std::string_view::npos ? source.size() : end + 2;
            // Newlines inside a block comment still start lines, and the text after the comment
            // joins the last of them.
            for (size_t inside = index; inside < stop; ++inside) {
                if (source[inside] == '\n')
                    newLine();
            }
            // The loop's increment then lands just past the comment.
            index = stop - 1;
        } else if (c == '\n') {
            newLine();
        } else {
            lines.back() += c;
        }
    }
    return lines;
}

bool isDirectiveMark(const VLGLSLToken& token) {
    // Matches both `#` and `##`.
    return token.kind == VLGLSLToken::Kind::Operator && token.text[0] == '#';
}

// Reserved names may be neither defined nor undefined.
bool isReserved(const std::string& name) {
    return name.starts_with("GL_") || name == "__LINE__" || name == "__FILE__" || name == "__VERSION__" ||
           name == "defined";
}

} // namespace

// Body tokens are compared by text alone, so spacing differences such as `1+2` and `1 + 2` still
// count as the same definition.
bool VLGLSLPreprocessor::Macro::operator==(const Macro& other) const {
    return function == other.function && parameters == other.parameters &&
           std::equal(body.begin(), body.end(), other.body.begin(), other.body.end(),
                      [](const VLGLSLToken& a, const VLGLSLToken& b) { return a.text == b.text; });
}

VLGLSLPreprocessor::VLGLSLPreprocessor(uint64_t webGLVersion, bool fragment)
    : _webGLVersion(webGLVersion), _fragment(fragment),
      _deadline(std::chrono::steady_clock::now() + kMaxDuration) {
    // The shader is GLSL ES 1.00 until a `#version` says otherwise.
    predefine(100);
}

// Also called by `version`, so every version-dependent macro is set again here, and those one
// version lacks are erased.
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
    bool unterminatedComment = false;
    const std::vector<std::string> lines = codeLines(source, unterminatedComment);
    // Processing stops at the first error. `_line` is set before each line so that messages carry
    // it.
    for (uint32_t number = 0; number < lines.size() && preprocessor._error.empty(); ++number) {
        preprocessor._line = number;
        preprocessor.processLine(lines[number], number);
    }
    // Code after the last directive is still waiting and is expanded here. An unclosed `#if` is
    // reported only when that expansion succeeds.
    if (preprocessor._error.empty() && preprocessor.flush() && !preprocessor._conditionals.empty())
        preprocessor.fail("'#if' : missing #endif");
    // `fail` keeps only the first error, so an earlier error takes precedence over this one.
    if (unterminatedComment)
        preprocessor.fail("'/*' : unterminated comment");
    Result result;
    if (!preprocessor._error.empty()) {
        result.error = std::move(preprocessor._error);
        return result;
    }
    // `render` needs the source's line count, so the output keeps the script's line numbers.
    result.text = preprocessor.render(uint32_t(lines.size()));
    result.tokens = std::move(preprocessor._code);
    result.warnings = std::move(preprocessor._warnings);
    result.version = preprocessor._version;
    return result;
}

// Returning false lets callers write `return fail(...)`. Only the first error is kept.
bool VLGLSLPreprocessor::fail(const std::string& error) {
    if (_error.empty())
        _error = VLStringWithFormat("ERROR: 0:%d: %@", int(_line + 1), error);
    return false;
}

void VLGLSLPreprocessor::warn(const std::string& warning) {
    _warnings.push_back(VLStringWithFormat("WARNING: 0:%d: %@", int(_line + 1), warning));
}

// Totals accumulate across the whole run, not per macro, so many small expansions share one
// budget. The clock is read only on every 4096th charge.
bool VLGLSLPreprocessor::charge(const VLGLSLToken* tokens, size_t count) {
    _charged += count;
    for (size_t index = 0; index < count; ++index)
        _chargedBytes += tokens[index].text.size();
    if (_charged > kMaxExpandedTokens)
        return fail(VLStringWithFormat("macro expansion makes more than %d tokens", int(kMaxExpandedTokens)));
    if (_chargedBytes > kMaxExpandedBytes)
        return fail(VLStringWithFormat("macro expansion makes more than %d bytes", int(kMaxExpandedBytes)));
    if (++_charges % kChargesPerClockReading == 0 && std::chrono::steady_clock::now() > _deadline)
        return fail(VLStringWithFormat("macro expansion takes longer than %d ms", int(kMaxDuration.count())));
    return true;
}

void VLGLSLPreprocessor::processLine(const std::string& line, uint32_t number) {
    const size_t start = line.find_first_not_of(" \t\r\v\f");
    if (start == std::string::npos)
        return;
    if (line[start] != '#') {
        // Code lines gather in `_pendingCode` until a directive or the end of the source, so a
        // macro invocation can span several lines.
        if (active())
            VLGLSLTokenizer::tokenize(line, number, _pendingCode);
        // Lines in inactive regions add no tokens, but the check still runs on every line.
        if (_code.size() + _pendingCode.size() > kMaxCodeTokens)
            fail(VLStringWithFormat("the shader has more than %d tokens", int(kMaxCodeTokens)));
        return;
    }
    // Waiting code expands before the directive runs, so it sees the macros defined at that point.
    // If expansion fails, the directive is skipped.
    if (!flush())
        return;
    std::vector<VLGLSLToken> tokens;
    // The directive is tokenized from just after `#`, so its first token is the directive's name.
    VLGLSLTokenizer::tokenize(std::string_view(line).substr(start + 1), number, tokens);
    directive(std::move(tokens), line, number);
    _sawDirective = true;
}

bool VLGLSLPreprocessor::flush() {
    if (_pendingCode.empty())
        return true;
    // `_sawCode` marks that code came before, which decides where `#version` may stand and whether
    // an `#extension` is hoisted.
    _sawCode = true;
    std::vector<VLGLSLToken> code = std::move(_pendingCode);
    _pendingCode.clear();
    return expand(std::move(code), 0, _code);
}

void VLGLSLPreprocessor::directive(std::vector<VLGLSLToken> tokens, const std::string& line,
                                   uint32_t number) {
    // A line that holds only `#` does nothing.
    if (tokens.empty())
        return;
    const std::string name = tokens.front().text;
    if (name == "if" || name == "ifdef" || name == "ifndef" || name == "elif" || name == "else" ||
        name == "endif") {
        // Conditionals are read even in inactive regions, so their nesting stays matched.
        conditional(name, tokens);
        return;
    }
    if (!active())
        return;
    if (name == "define") {
        define(tokens);
    } else if (name == "undef") {
        // Undefining a name that no macro defines does nothing.
        if (tokens.size() > 1 && isReserved(tokens[1].text))
            fail(VLStringWithFormat("predefined macro %@ cannot be undefined", tokens[1].text));
        else if (tokens.size() > 1)
            _macros.erase(tokens[1].text);
    } else if (name == "version") {
        version(tokens);
        _keptDirectives.push_back({number, line, false});
    } else if (name == "extension") {
        if (extension(tokens))
            _keptDirectives.push_back({number, line, _sawCode});
    } else if (name == "line") {
        lineDirective(std::move(tokens), number);
    } else if (name == "pragma") {
        // The driver reads pragmas as written, macros unexpanded.
        _keptDirectives.push_back({number, line, false});
    } else if (name == "error") {
        // The message is the line's text after the first "error".
        fail(VLStringWithFormat("'#error' : %@", line.substr(line.find("error") + 5)));
    } else {
        fail(VLStringWithFormat("'#%@' : invalid directive", name));
    }
}

void VLGLSLPreprocessor::lineDirective(std::vector<VLGLSLToken> tokens, uint32_t number) {
    tokens.erase(tokens.begin());
    std::vector<VLGLSLToken> expanded;
    if (!expand(std::move(tokens), 0, expanded))
        return;
    // Only plain decimal digits are accepted, so `0x10` is refused.
    const bool numbers = std::all_of(expanded.begin(), expanded.end(), [](const VLGLSLToken& token) {
        return token.kind == VLGLSLToken::Kind::Number &&
               token.text.find_first_not_of("0123456789") == std::string::npos;
    });
    if (expanded.empty() || expanded.size() > 2 || !numbers) {
        fail("'#line' : expects a line number and an optional source string number");
        return;
    }
    std::string text = "#line";
    for (const VLGLSLToken& token : expanded)
        text += " " + token.text;
    _keptDirectives.push_back({number, std::move(text), false});
}

void VLGLSLPreprocessor::conditional(const std::string& name, const std::vector<VLGLSLToken>& tokens) {
    if (name == "if" || name == "ifdef" || name == "ifndef") {
        // Inside an inactive region, a new conditional stays false without evaluating its
        // condition, so its errors go unreported.
        const bool enclosingActive = active();
        bool value = false;
        if (enclosingActive && name == "if")
            value = condition(tokens);
        else if (enclosingActive)
            value = tokens.size() > 1 && _macros.contains(tokens[1].text) == (name == "ifdef");
        _conditionals.push_back({enclosingActive, value, value, false});
        return;
    }
    // `#elif` or `#else` after an `#else` is refused, as is any of these without an open `#if`.
    if (_conditionals.empty() || (name != "endif" && _conditionals.back().sawElse)) {
        fail(VLStringWithFormat("'#%@' : unexpected without #if", name));
        return;
    }
    Conditional& current = _conditionals.back();
    if (name == "endif") {
        _conditionals.pop_back();
    } else if (name == "else") {
        current.sawElse = true;
        // `#else` is active only when no earlier branch was taken: after `#if 1`, it is inactive.
        current.active = current.enclosingActive && !current.taken;
        current.taken = true;
    } else {
        // `condition` runs only when the earlier operands allow it, so an `#elif` after a taken
        // branch is never evaluated.
        current.active = current.enclosingActive && !current.taken && condition(tokens);
        current.taken = current.taken || current.active;
    }
}

bool VLGLSLPreprocessor::condition(const std::vector<VLGLSLToken>& tokens) {
    // `defined` reads the names as written; the rest expands first.
    std::vector<VLGLSLToken> resolved;
    // Starts at 1 to skip the directive's name.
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
        // The name becomes 1 or 0 before expansion, so a defined macro is never expanded inside
        // `defined`. For `#if defined(A) && A > 2` with A undefined, the evaluator sees `0 && A >
        // 2` and skips `A`.
        resolved.push_back({VLGLSLToken::Kind::Number, true, tokens[index].line,
                            _macros.contains(tokens[nameIndex].text) ? "1" : "0"});
        index = nameIndex + (parenthesised ? 1 : 0);
    }
    std::vector<VLGLSLToken> expanded;
    if (!expand(std::move(resolved), 0, expanded))
        return false;
    // A `#` made by a macro is refused here, as in code.
    if (std::any_of(expanded.begin(), expanded.end(), isDirectiveMark))
        return fail("'#' : invalid character");
    const std::optional<int64_t> value = VLGLSLConstantEvaluator::evaluate(expanded);
    if (!value)
        return fail("'#if' : #if or #elif is not an integer expression of defined macros");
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
    // Function-like only when `(` touches the name: `#define F(x)` takes a parameter, while
    // `#define F (x)` is an object-like macro whose body is `(x)`.
    if (index < tokens.size() && tokens[index].is("(") && !tokens[index].spaceBefore) {
        macro.function = true;
        // Identifiers become parameters and commas are skipped. Any other token stops the loop,
        // and the `)` check below then fails.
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
    if (std::any_of(macro.body.begin(), macro.body.end(),
                    [](const VLGLSLToken& token) { return token.is("##"); })) {
        fail("'##' : token pasting is not allowed");
        return;
    }
    // Redefining a macro is allowed only when the new definition equals the old one under
    // `Macro::operator==`.
    if (auto existing = _macros.find(name); existing != _macros.end() && !(existing->second == macro)) {
        fail(VLStringWithFormat("macro %@ redefined", name));
        return;
    }
    _macros[name] = std::move(macro);
}

void VLGLSLPreprocessor::version(const std::vector<VLGLSLToken>& tokens) {
    const std::string number = tokens.size() > 1 ? tokens[1].text : "";
    const bool es = tokens.size() > 2 && tokens[2].is("es");
    // Accepts only `#version 100`, and `#version 300 es` when the context is WebGL 2 or later.
    if (number == "100" && tokens.size() == 2)
        predefine(100);
    else if (number == "300" && es && tokens.size() == 3 && _webGLVersion >= 2)
        predefine(300);
    else
        fail(VLStringWithFormat("'#version' : GLSL ES version %@%@ is not supported by WebGL %d", number,
                                es ? " es" : "", int(_webGLVersion)));
    // `processLine` sets `_sawDirective` only after this directive returns, so only directives
    // before this one count.
    if (_sawCode || !_keptDirectives.empty() || _sawDirective)
        fail("'#version' : #version must come first");
    // The line after `#version` is where `render` places hoisted extensions.
    _linesBeforeCode = _line + 1;
}

bool VLGLSLPreprocessor::extension(const std::vector<VLGLSLToken>& tokens) {
    // The directive must read exactly `#extension name : behavior`.
    const std::string behavior = tokens.size() == 4 ? tokens[3].text : "";
    if (tokens.size() != 4 || !tokens[2].is(":") ||
        (behavior != "require" && behavior != "enable" && behavior != "warn" && behavior != "disable"))
        return fail("'#extension' : malformed #extension");
    const std::string& name = tokens[1].text;
    if (name == "all")
        return behavior == "warn" || behavior == "disable" ||
               fail(VLStringWithFormat("'all' : extension name not allowed with '%@'", behavior));
    // The one shading extension WebGL offers, only in GLSL ES 1.00; one the context lacks is never
    // enabled, and only requiring it fails.
    if (name == "GL_OES_standard_derivatives" && _version == 100)
        return true;
    if (behavior == "require")
        return fail(VLStringWithFormat("'%@' : extension is not supported", name));
    if (behavior != "disable")
        warn(VLStringWithFormat("'%@' : extension is not supported", name));
    // Returning false drops the directive, so the driver never reads it.
    return false;
}

bool VLGLSLPreprocessor::expand(std::vector<VLGLSLToken> input, int32_t depth,
                                std::vector<VLGLSLToken>& output) {
    std::vector<Pending> stack;
    stack.reserve(input.size());
    // Tokens are pushed in reverse, so the back of the stack is the next token to read. A hide set
    // of -1 means none.
    for (auto token = input.rbegin(); token != input.rend(); ++token)
        stack.push_back({std::move(*token), -1});
    // Releases the input's memory before expansion, which may grow large.
    input = {};
    return expandStack(stack, depth, output);
}

bool VLGLSLPreprocessor::hidden(int32_t hideSet, const std::string& name) const {
    // Walks the chain of macros the token came out of, back to -1.
    for (; hideSet >= 0; hideSet = _hideSets[size_t(hideSet)].parent) {
        if (_hideSets[size_t(hideSet)].macro == name)
            return true;
    }
    return false;
}

bool VLGLSLPreprocessor::expandStack(std::vector<Pending>& stack, int32_t depth,
                                     std::vector<VLGLSLToken>& output) {
    // `depth` counts argument expansions nested inside one another.
    if (depth > kMaxExpansionDepth)
        return fail("macros nest too deeply");
    while (!stack.empty()) {
        Pending next = std::move(stack.back());
        stack.pop_back();
        const VLGLSLToken& token = next.token;
        auto found = token.isIdentifier() ? _macros.find(token.text) : _macros.end();
        if (token.is("__LINE__") || token.is("__FILE__")) {
            // Gives the 1-based line of the token. Tokens made by a macro carry the line of the
            // invocation, so `__LINE__` in a body gives the invoking line.
            const std::string value = token.is("__FILE__") ? "0" : std::to_string(token.line + 1);
            output.push_back({VLGLSLToken::Kind::Number, token.spaceBefore, token.line, value});
            continue;
        }
        const bool expands = found != _macros.end() && !hidden(next.hideSet, token.text) &&
                             (!found->second.function || (!stack.empty() && stack.back().token.is("(")));
        if (!expands) {
            if (isDirectiveMark(token)) {
                _line = token.line;
                return fail("'#' : invalid character");
            }
            if (!charge(&token, 1))
                return false;
            output.push_back(std::move(next.token));
            // The code limit applies only to the final output, not to arguments or conditions.
            if (&output == &_code && _code.size() > kMaxCodeTokens)
                return fail(VLStringWithFormat("the shader has more than %d tokens", int(kMaxCodeTokens)));
            continue;
        }
        const Macro& macro = found->second;
        // Each expansion lies one deeper than the macro that made its token: with A expanding to B
        // and B to C, C's tokens sit at depth 3.
        const int32_t enclosingDepth = next.hideSet < 0 ? 0 : _hideSets[size_t(next.hideSet)].depth;
        if (enclosingDepth >= kMaxExpansionDepth)
            return fail("macros nest too deeply");
        // Adds this macro to the token's chain, so rescanning never expands it again: with
        // `#define X X+1`, X expands once to `X+1`.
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
        if (!charge(replacement.data(), replacement.size()))
            return false;
        // Pushing in reverse makes the replacement's first token come next, so it is rescanned
        // together with the tokens that follow it.
        for (auto made = replacement.rbegin(); made != replacement.rend(); ++made) {
            made->line = token.line;
            stack.push_back({std::move(*made), hideSet});
        }
    }
    return true;
}

bool VLGLSLPreprocessor::collectArguments(std::vector<Pending>& stack, const std::string& name,
                                          std::vector<std::vector<VLGLSLToken>>& arguments) {
    // `expandStack` saw this `(` at the back before calling.
    stack.pop_back(); // the "("
    arguments.emplace_back();
    size_t nesting = 0;
    while (!stack.empty()) {
        VLGLSLToken token = std::move(stack.back().token);
        stack.pop_back();
        // Only top-level commas split arguments, and only the top-level `)` ends them:
        // `F((a,b),c)` has two arguments.
        if (token.is(")") && nesting == 0)
            return true;
        if (token.is(",") && nesting == 0) {
            arguments.emplace_back();
            continue;
        }
        nesting += token.is("(") ? 1 : 0;
        nesting -= token.is(")") ? 1 : 0;
        if (!charge(&token, 1))
            return false;
        arguments.back().push_back(std::move(token));
    }
    // Reached when the stack runs out before the closing `)`, for example when the invocation ends
    // the flushed code.
    return fail(VLStringWithFormat("unterminated arguments of macro %@", name));
}

bool VLGLSLPreprocessor::substitute(const Macro& macro,
                                    const std::vector<std::vector<VLGLSLToken>>& arguments, int32_t depth,
                                    std::vector<VLGLSLToken>& output) {
    // `F()` yields one empty argument, which matches a macro with no parameters.
    const bool noArguments = arguments.size() == 1 && arguments[0].empty();
    // For example, `F(a,b)` for a macro of one parameter reports 1 parameter given 2 arguments.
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
    for (const VLGLSLToken& token : macro.body) {
        const ptrdiff_t parameter = parameterIndex(token);
        if (parameter < 0) {
            output.push_back(token);
            continue;
        }
        const auto which = size_t(parameter);
        // Each argument expands at most once, one level deeper, and only if its parameter is used.
        // Later uses reuse that expansion.
        if (!expandedYet[which]) {
            if (!expand(arguments[which], depth + 1, expanded[which]))
                return false;
            expandedYet[which] = true;
        }
        const std::vector<VLGLSLToken>& value = expanded[which];
        // Every use is charged, so an argument used n times costs n times its tokens.
        if (!charge(value.data(), value.size()))
            return false;
        output.insert(output.end(), value.begin(), value.end());
    }
    return true;
}

std::string VLGLSLPreprocessor::render(uint32_t lineCount) const {
    std::vector<std::string> lines(lineCount);
    std::string hoisted;
    // Kept directives stay on their own lines, except hoisted ones, which gather in `hoisted` for
    // one place after `#version`.
    for (const KeptDirective& directive : _keptDirectives) {
        if (directive.hoisted)
            hoisted += directive.text + "\n";
        else
            lines[directive.line] = directive.text;
    }
    for (const VLGLSLToken& token : _code) {
        // Each token goes on the line it came from, separated by single spaces.
        std::string& line = lines[token.line];
        if (!line.empty())
            line += ' ';
        line += token.text;
    }
    std::string text;
    for (size_t index = 0; index < lines.size(); ++index) {
        // Extensions written after code go after #version, and the lines after them keep their numbers:
        // in GLSL ES, the line after `#line N` is line N.
        if (index == _linesBeforeCode && !hoisted.empty())
            text += hoisted + VLStringWithFormat("#line %d\n", int(_linesBeforeCode + 1));
        text += lines[index];
        // No newline follows the last line.
        text += index + 1 < lines.size() ? "\n" : "";
    }
    return text;
}
