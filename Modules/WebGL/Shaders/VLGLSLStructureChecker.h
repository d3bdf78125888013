#pragma once

#include "Modules/WebGL/Shaders/VLGLSLTokenizer.h"

#include <string>
#include <unordered_map>
#include <vector>

// Bounds the structures a shader defines, before glslang reads it: glslang spells a structure's type out
// field by field, nested structures included, for each function that takes one, each call that passes
// one and each message that names one, so that structures of structures multiply the text it makes.
// Structures nest 4 levels deep at most, as WebGL requires, and hold at most 64 fields counted through
// the structures they contain (an array as one field).
class VLGLSLStructureChecker {
public:
    // Why the structures are refused, "ERROR: 0:LINE: message"; empty when they are not.
    static std::string check(const std::vector<VLGLSLToken>& tokens);

private:
    struct Structure {
        std::string name;
        int braces = 0;
        int fields = 0;
        // 1, or one more than the deepest structure among its fields.
        int nesting = 1;
        // The fields each declarator of the field being read adds; 0 before its type.
        int declaratorFields = 0;
    };

    void step(const std::vector<VLGLSLToken>& tokens, size_t index);
    void open(const std::vector<VLGLSLToken>& tokens, size_t index);
    void close(const VLGLSLToken& token);
    void type(int fields, int nesting);
    bool inside() const { return !_structures.empty() && _structures.back().braces == _braces; }

    std::vector<Structure> _structures;
    std::unordered_map<std::string, Structure> _defined;
    int _braces = 0;
    int _brackets = 0;
    std::string _error;
};
