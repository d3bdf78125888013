#pragma once

#include "Modules/WebGL/Shaders/VLGLSLTokenizer.h"

#include <cstdint>
#include <string>
#include <vector>

// Bounds how deep a shader's code nests, as the driver's compiler will recurse over it: expressions by
// the depth of their syntax tree (a chain `u+u+u…` is as deep as it is long), and statements by their
// blocks and control keywords. It reads the tokens once without recursing, whatever they are.
class VLGLSLNestingChecker {
public:
    // Why the code nests too deeply, "ERROR: 0:LINE: message"; empty when it does not.
    static std::string check(const std::vector<VLGLSLToken>& tokens);

private:
    struct Frame {
        char open = 0;
        bool call = false;
        bool lastOperand = false;
        int pendingUnary = 0;
        int deepest = 0;
        // For blocks: the statements enclosing it, and the control keywords of its unfinished statement.
        int statementBase = 0;
        int controls = 0;
        std::vector<int> operands;
        std::vector<int> operators;
    };

    void token(size_t index);
    void operand(int depth);
    void binaryOperator(int precedence);
    void reduce(Frame& frame, int precedence);
    int finish(Frame& frame);
    void open(char kind);
    void close(char kind);
    void endStatement(size_t index);
    bool within(int depth);

    explicit VLGLSLNestingChecker(const std::vector<VLGLSLToken>& tokens) : _tokens(tokens) {}

    const std::vector<VLGLSLToken>& _tokens;
    std::vector<Frame> _frames;
    // The line of the token being read, for messages.
    uint32_t _line = 0;
    std::string _error;
};
