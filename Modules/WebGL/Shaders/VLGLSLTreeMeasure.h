#pragma once

#include <glslang/Include/intermediate.h>

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

// Measures a shader's syntax tree for what the driver does not bound: the size of each function once
// every call in it is inlined (the driver inlines them all), how deep calls chain, recursion (which GLSL ES
// forbids, and which glslang leaves to the link), and the elements that the variables the code uses
// declare, structures and arrays multiplied out. Functions are told apart by their signatures, so
// overloads are separate functions. Used on the thread that parsed the tree, while its pool lives.
class VLGLSLTreeMeasure : public glslang::TIntermTraverser {
public:
    // Why the tree is refused, "ERROR: 0:LINE: message"; empty when it is not.
    static std::string check(TIntermNode& root);

private:
    struct Function {
        std::string name;
        int line = 0;
        uint64_t ownNodes = 0;
        std::vector<std::string> calls;
        // Filled by `measureCalls`: the nodes with every call inlined, and the longest chain of calls.
        uint64_t inlinedNodes = 0;
        int chain = 0;
        enum class State : uint8_t { Unvisited, Visiting, Done } state = State::Unvisited;
    };

    VLGLSLTreeMeasure() : glslang::TIntermTraverser(true, false, true) {}

    void visitSymbol(glslang::TIntermSymbol* node) override;
    void visitConstantUnion(glslang::TIntermConstantUnion* node) override;
    bool visitBinary(glslang::TVisit visit, glslang::TIntermBinary* node) override;
    bool visitUnary(glslang::TVisit visit, glslang::TIntermUnary* node) override;
    bool visitSelection(glslang::TVisit visit, glslang::TIntermSelection* node) override;
    bool visitAggregate(glslang::TVisit visit, glslang::TIntermAggregate* node) override;
    bool visitLoop(glslang::TVisit visit, glslang::TIntermLoop* node) override;
    bool visitBranch(glslang::TVisit visit, glslang::TIntermBranch* node) override;
    bool visitSwitch(glslang::TVisit visit, glslang::TIntermSwitch* node) override;

    bool count(glslang::TVisit visit);
    std::string measureCalls();
    std::string finishFunction(Function& function);
    std::string measureStorage() const;

    std::unordered_map<std::string, Function> _functions;
    Function* _current = nullptr;
    // The elements of each variable the tree names, and the line where it is first named, by symbol in the
    // order of their declarations.
    std::map<long long, std::pair<double, int>> _elements;
};
