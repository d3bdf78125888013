// One pass: inside a structure's braces, the first name of a field is its type and each name after it at
// the same level is a declarator; a structure defined inside another is the type of the names after it.

#include "Modules/WebGL/Shaders/VLGLSLStructureChecker.h"

#include "Platform/Foundation/VLStringWithFormat.h"

#include <algorithm>

namespace {

// Nesting counts a structure with only plain fields as 1 and each structure type beneath it as one
// more level, so five levels are refused.
constexpr int kMaxStructureNesting = 4;
// Fields are counted flattened: each declarator of a structure type adds all of that structure's
// fields.
constexpr int kMaxStructureFields = 64;

// A precision qualifier comes before the type, so skipping it keeps the type as the first name of
// a field.
bool isPrecision(const VLGLSLToken& token) {
    return token.is("lowp") || token.is("mediump") || token.is("highp");
}

} // namespace

// Stops at the first error and answers it; answers empty when there is none.
std::string VLGLSLStructureChecker::check(const std::vector<VLGLSLToken>& tokens) {
    VLGLSLStructureChecker checker;
    for (size_t index = 0; index < tokens.size() && checker._error.empty(); ++index)
        checker.step(tokens, index);
    return checker._error;
}

void VLGLSLStructureChecker::step(const std::vector<VLGLSLToken>& tokens, size_t index) {
    const VLGLSLToken& token = tokens[index];
    if (token.is("{")) {
        ++_braces;
        open(tokens, index);
        return;
    }
    if (token.is("}")) {
        if (inside())
            close(token);
        // Clamped at zero, so a stray closing brace cannot push later levels below zero.
        _braces = std::max(_braces - 1, 0);
        return;
    }
    if (!inside())
        return;
    Structure& structure = _structures.back();
    // Names inside brackets are array sizes, not declarators, and are skipped.
    _brackets += token.is("[") ? 1 : token.is("]") ? -1 : 0;
    if (token.is(";"))
        structure.declaratorFields = 0;
    if (_brackets > 0 || !token.isIdentifier() || isPrecision(token) || token.is("struct"))
        return;
    // For `vec4 a, b;`, `vec4` sets declaratorFields to 1, then `a` and `b` add 1 each, giving 2
    // fields; the `;` resets the count for the next field.
    if (structure.declaratorFields == 0) {
        const auto defined = _defined.find(token.text);
        if (defined == _defined.end())
            type(1, 0);
        else
            type(defined->second.fields, defined->second.nesting);
        return;
    }
    structure.fields += structure.declaratorFields;
    if (structure.fields > kMaxStructureFields && _error.empty())
        _error = VLStringWithFormat("ERROR: 0:%d: '%@' : a structure holds more than %d fields",
                                    int(token.line + 1), structure.name, kMaxStructureFields);
}

void VLGLSLStructureChecker::open(const std::vector<VLGLSLToken>& tokens, size_t index) {
    // `braces` records the level inside the new brace, so close can tell whether this structure
    // sits directly in another.
    const bool named = index > 1 && tokens[index - 2].is("struct") && tokens[index - 1].isIdentifier();
    if (named || (index > 0 && tokens[index - 1].is("struct"))) {
        _structures.push_back({named ? tokens[index - 1].text : std::string(), _braces});
        _brackets = 0;
    }
}

void VLGLSLStructureChecker::close(const VLGLSLToken& token) {
    Structure structure = std::move(_structures.back());
    _structures.pop_back();
    // An empty structure still counts as one field.
    structure.fields = std::max(structure.fields, 1);
    if (structure.nesting > kMaxStructureNesting && _error.empty())
        _error = VLStringWithFormat("ERROR: 0:%d: '%@' : structures nest deeper than %d", int(token.line + 1),
                                    structure.name, kMaxStructureNesting);
    // A structure defined as a field's type: the names after it are that field's declarators.
    if (!_structures.empty() && _structures.back().braces == _braces - 1)
        type(structure.fields, structure.nesting);
    // Only named structures are kept, so a later field of that type takes their fields and
    // nesting.
    if (!structure.name.empty())
        _defined[structure.name] = std::move(structure);
}

void VLGLSLStructureChecker::type(int fields, int nesting) {
    Structure& enclosing = _structures.back();
    enclosing.declaratorFields = fields;
    // If S holds plain fields, its nesting is 1; T, holding an S, gets max(0, 1 + 1) = 2.
    enclosing.nesting = std::max(enclosing.nesting, nesting + 1);
}
