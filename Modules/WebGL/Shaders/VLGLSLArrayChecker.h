#pragma once

#include "Modules/WebGL/Shaders/VLGLSLTokenizer.h"

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

// Bounds the storage a shader declares: every variable, member and parameter counts its elements (an
// array its size, arrays of arrays the product, a structure or block what its members hold), and the
// whole shader may declare 2^20 of them. An array size must be a constant integer the checker can
// evaluate: literals, macros already expanded, `const` scalars and arithmetic on them. Structures nest 4
// levels deep at most, as WebGL requires.
class VLGLSLArrayChecker {
public:
    // Why the declarations are refused; empty when they are not.
    static std::string check(const std::vector<VLGLSLToken>& tokens);

private:
    struct Aggregate {
        std::string name;
        int braces = 0;
        double elements = 0;
        // A structure's level: 1, or one more than the deepest structure among its fields.
        bool structure = false;
        int nesting = 1;
    };

    explicit VLGLSLArrayChecker(const std::vector<VLGLSLToken>& tokens) : _tokens(tokens) {}

    size_t step(size_t index);
    size_t declaration(size_t index);
    size_t constant(size_t index);
    size_t dimensions(size_t index, double& product);
    std::optional<double> typeWeight(size_t index) const;
    std::optional<double> evaluate(size_t begin, size_t end) const;
    void add(double elements);

    const std::vector<VLGLSLToken>& _tokens;
    std::unordered_map<std::string, double> _structures;
    std::unordered_map<std::string, int> _structureNesting;
    std::unordered_map<std::string, double> _constants;
    std::vector<Aggregate> _aggregates;
    size_t _lastAggregateEnd = SIZE_MAX;
    double _lastAggregateElements = 1;
    int _braces = 0;
    double _total = 0;
    std::string _error;
};
