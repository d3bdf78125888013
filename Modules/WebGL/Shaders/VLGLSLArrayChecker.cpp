// One pass: a type name (built in, a structure's, or the "}" ending a structure or block) followed by
// array sizes or a name starts a declaration, read to its end; "const" scalars are remembered for sizes.

#include "Modules/WebGL/Shaders/VLGLSLArrayChecker.h"

#include "Modules/WebGL/Shaders/VLGLSLConstantEvaluator.h"
#include "Platform/Foundation/VLStringWithFormat.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

namespace {

// 1 << 20 is 1048576. It is kept as a double because sums and products of sizes can pass the range
// of int.
constexpr double kMaxElements = double(1 << 20);
// Structures nested four deep reach level 4; level 5 is refused.
constexpr int kMaxStructureNesting = 4;

constexpr std::array<std::string_view, 7> kSamplerShapes = {
    "2D", "3D", "Cube", "2DShadow", "CubeShadow", "2DArray", "2DArrayShadow"};

bool isDimension(std::string_view text) {
    return text == "2" || text == "3" || text == "4";
}

// Example: "mat2x3" splits into "2", "x" and "3" and passes. "vec5" fails on its dimension, and
// "sampler2DRect" is not among the shapes.
bool isBuiltInType(std::string_view name) {
    if (name == "void" || name == "bool" || name == "int" || name == "uint" || name == "float" ||
        name == "samplerExternalOES")
        return true;
    for (std::string_view prefix : {"vec", "bvec", "ivec", "uvec"}) {
        if (name.starts_with(prefix))
            return isDimension(name.substr(prefix.size()));
    }
    if (name.starts_with("mat")) {
        const std::string_view shape = name.substr(3);
        return isDimension(shape) || (shape.size() == 3 && isDimension(shape.substr(0, 1)) &&
                                      shape[1] == 'x' && isDimension(shape.substr(2)));
    }
    for (std::string_view prefix : {"sampler", "isampler", "usampler"}) {
        if (name.starts_with(prefix))
            return std::find(kSamplerShapes.begin(), kSamplerShapes.end(), name.substr(prefix.size())) !=
                   kSamplerShapes.end();
    }
    return false;
}

bool isPrecisionOrQualifier(const VLGLSLToken& token) {
    return token.is("lowp") || token.is("mediump") || token.is("highp");
}

} // namespace

// Each step returns where the next one starts. The loop stops after the first step that sets an
// error.
std::string VLGLSLArrayChecker::check(const std::vector<VLGLSLToken>& tokens) {
    VLGLSLArrayChecker checker(tokens);
    for (size_t index = 0; index < tokens.size() && checker._error.empty();)
        index = checker.step(index);
    return checker._error;
}

// While the innermost open aggregate sits at the current brace depth, its members count toward it
// rather than toward the total. They reach the total when the aggregate is used as a type.
// Example: struct S { float a[3]; vec4 b; } records S as 4.
void VLGLSLArrayChecker::add(double elements) {
    if (!_aggregates.empty() && _aggregates.back().braces == _braces) {
        _aggregates.back().elements += elements;
        return;
    }
    _total += elements;
    if (_total > kMaxElements && _error.empty())
        _error = VLStringWithFormat("the shader declares more than %d elements", int(kMaxElements));
}

size_t VLGLSLArrayChecker::step(size_t index) {
    const VLGLSLToken& token = _tokens[index];
    if (token.is("const"))
        return constant(index);
    if (token.is("{")) {
        ++_braces;
        // A brace right after "struct" or "struct Name" opens a structure. At the top level, two
        // identifiers before the brace (as in "uniform Block {") open a block. A function body
        // follows ")" and opens neither.
        const bool structure =
            (index > 0 && _tokens[index - 1].is("struct")) || (index > 1 && _tokens[index - 2].is("struct"));
        const bool block = _braces == 1 && index > 1 && _tokens[index - 1].isIdentifier() &&
                           _tokens[index - 2].isIdentifier();
        // The aggregate is named by the token before the brace, which is "struct" itself for an
        // anonymous structure.
        if (structure || block)
            _aggregates.push_back({_tokens[index - 1].text, _braces, 0, structure});
        return index + 1;
    }
    if (token.is("}")) {
        if (!_aggregates.empty() && _aggregates.back().braces == _braces) {
            const Aggregate aggregate = _aggregates.back();
            _aggregates.pop_back();
            // An empty aggregate still weighs 1, so declarations of it count.
            _lastAggregateElements = std::max(aggregate.elements, 1.0);
            _lastAggregateEnd = index;
            // An anonymous structure gets no name entry; only the "}" that just closed it can
            // declare with it.
            if (aggregate.name != "struct")
                _structures[aggregate.name] = _lastAggregateElements;
            if (aggregate.structure)
                _structureNesting[aggregate.name] = aggregate.nesting;
            if (_lastAggregateElements > kMaxElements)
                _error = VLStringWithFormat("a structure holds more than %d elements", int(kMaxElements));
            if (aggregate.nesting > kMaxStructureNesting)
                _error = VLStringWithFormat("structures nest deeper than %d", kMaxStructureNesting);
        }
        // The depth never drops below 0, so a stray "}" does not shift later depths.
        _braces = std::max(_braces - 1, 0);
        // After "} name" or "} [", the closing brace acts as the type. Example: "} b[2];" after a
        // block of 4 elements adds 8 to the total.
        if (index == _lastAggregateEnd && index + 1 < _tokens.size() &&
            (_tokens[index + 1].is("[") || _tokens[index + 1].isIdentifier()))
            return declaration(index);
        return index + 1;
    }
    // A known type followed by "[" or a name starts a declaration. A type followed by "(", as in a
    // constructor, does not.
    if (typeWeight(index) && index + 1 < _tokens.size() &&
        (_tokens[index + 1].is("[") || _tokens[index + 1].isIdentifier()))
        return declaration(index);
    return index + 1;
}

std::optional<double> VLGLSLArrayChecker::typeWeight(size_t index) const {
    const VLGLSLToken& token = _tokens[index];
    if (token.is("}"))
        return index == _lastAggregateEnd ? std::optional<double>(_lastAggregateElements) : std::nullopt;
    if (!token.isIdentifier())
        return std::nullopt;
    if (auto structure = _structures.find(token.text); structure != _structures.end())
        return structure->second;
    return isBuiltInType(token.text) ? std::optional<double>(1) : std::nullopt;
}

size_t VLGLSLArrayChecker::declaration(size_t index) {
    // step calls this only after typeWeight has answered for this index.
    const double weight = *typeWeight(index);
    const auto nested = _structureNesting.find(_tokens[index].text);
    // A structure used as a field raises the enclosing aggregate's level to one above its own.
    // Example: struct A {float x;}; struct B {A a;}; gives B level 2.
    if (nested != _structureNesting.end() && !_aggregates.empty() && _aggregates.back().braces == _braces)
        _aggregates.back().nesting = std::max(_aggregates.back().nesting, nested->second + 1);
    double typeProduct = 1;
    // Sizes written after the type multiply into every declarator. Example: float[2] a[3] counts
    // 6.
    index = dimensions(index + 1, typeProduct);
    // Declarators: a name, its sizes, and an initializer skipped to the next declarator.
    while (_error.empty() && index < _tokens.size() && _tokens[index].isIdentifier() && !typeWeight(index)) {
        double product = typeProduct;
        index = dimensions(index + 1, product);
        add(weight * product);
        int nesting = 0;
        for (; index < _tokens.size(); ++index) {
            const VLGLSLToken& token = _tokens[index];
            // Skips an initializer or parameter list. It stops at ";", at a brace, at an unmatched
            // closer, or at a top-level comma that starts the next declarator.
            nesting += token.is("(") || token.is("[") ? 1 : token.is(")") || token.is("]") ? -1 : 0;
            if (nesting < 0 || token.is(";") || token.is("{") || token.is("}") ||
                (nesting == 0 && token.is(",")))
                break;
        }
        // Any token but a comma ends the declaration. That token goes back to step, so a "{" or
        // "}" there still moves the brace depth.
        if (index >= _tokens.size() || !_tokens[index].is(","))
            break;
        ++index;
    }
    return index;
}

size_t VLGLSLArrayChecker::dimensions(size_t index, double& product) {
    while (_error.empty() && index < _tokens.size() && _tokens[index].is("[")) {
        size_t end = index + 1;
        for (int nesting = 1; end < _tokens.size(); ++end) {
            nesting += _tokens[end].is("[") ? 1 : _tokens[end].is("]") ? -1 : 0;
            if (nesting == 0)
                break;
        }
        // An empty [] multiplies nothing. A size below 1 counts as 1. Example: [N*2] after const
        // int N = 3 gives 6.
        if (end > index + 1) {
            const std::optional<double> size = evaluate(index + 1, end);
            if (!size || std::isnan(*size))
                _error = "an array size is not a constant integer expression";
            else
                product *= std::max(*size, 1.0);
        }
        // Moves past the closing bracket. An unclosed bracket runs to the end of the tokens.
        index = end + 1;
    }
    return index;
}

// Only "const", any precisions, then int, uint or float, a name and "=" is remembered, and only
// its first declarator. It always returns the next token, so step still counts the declaration
// itself.
size_t VLGLSLArrayChecker::constant(size_t index) {
    size_t name = index + 1;
    while (name < _tokens.size() && isPrecisionOrQualifier(_tokens[name]))
        ++name;
    const bool scalar = name < _tokens.size() &&
                        (_tokens[name].is("int") || _tokens[name].is("uint") || _tokens[name].is("float"));
    ++name;
    if (!scalar || name + 1 >= _tokens.size() || !_tokens[name].isIdentifier() || !_tokens[name + 1].is("="))
        return index + 1;
    size_t end = name + 2;
    for (int nesting = 0; end < _tokens.size(); ++end) {
        nesting += _tokens[end].is("(") ? 1 : _tokens[end].is(")") ? -1 : 0;
        if (_tokens[end].is(";") || (nesting == 0 && _tokens[end].is(",")))
            break;
    }
    // The value runs up to ";" or a top-level comma. If evaluation fails, the name stays unknown
    // and sizes that use it are refused.
    if (std::optional<double> value = evaluate(name + 2, end))
        _constants[_tokens[name].text] = *value;
    return index + 1;
}

std::optional<double> VLGLSLArrayChecker::evaluate(size_t begin, size_t end) const {
    // The range is clamped to the token count, and names are read from the remembered constants;
    // unknown names answer nothing.
    return VLGLSLConstantEvaluator<double>::evaluate(
        std::span<const VLGLSLToken>(_tokens).subspan(begin, std::min(end, _tokens.size()) - begin),
        [&](std::string_view name) -> std::optional<double> {
            const auto found = _constants.find(std::string(name));
            return found == _constants.end() ? std::nullopt : std::optional<double>(found->second);
        });
}
