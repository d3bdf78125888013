// Operator precedence over the token stream: operands and operators wait on a stack per parenthesis, and
// each reduction makes a node one deeper than the deeper of its operands, as the parse tree would.

#include "Modules/WebGL/Shaders/VLGLSLNestingChecker.h"

#include "Platform/Foundation/VLStringWithFormat.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

namespace {

// As deep as WebGL implementations let an expression and a call chain be.
constexpr int kMaxExpressionDepth = 256;
// Counts enclosing blocks together with the control keywords of unfinished statements.
constexpr int kMaxStatementDepth = 256;

// Assignments and the conditional operator group to the right.
constexpr int kRightAssociative = 2;

// A higher number binds tighter, and `.` binds tightest. `?` and `:` share one level, so a
// conditional counts as two right-grouping binary nodes.
constexpr std::array<std::pair<std::string_view, int>, 33> kOperatorPrecedences = {{
    {"=", 1},  {"+=", 1}, {"-=", 1}, {"*=", 1}, {"/=", 1}, {"%=", 1},  {"<<=", 1}, {">>=", 1}, {"&=", 1},
    {"^=", 1}, {"|=", 1}, {"?", 2},  {":", 2},  {"||", 3}, {"^^", 4},  {"&&", 5},  {"|", 6},   {"^", 7},
    {"&", 8},  {"==", 9}, {"!=", 9}, {"<", 10}, {">", 10}, {"<=", 10}, {">=", 10}, {"<<", 11}, {">>", 11},
    {"+", 12}, {"-", 12}, {"*", 13}, {"/", 13}, {"%", 13}, {".", 15},
}};

// A 0 result tells `token` that the operator is a prefix operator rather than a binary one.
int operatorPrecedence(std::string_view op) {
    for (const auto& [text, precedence] : kOperatorPrecedences) {
        if (text == op)
            return precedence;
    }
    return 0;
}

// Each of these keywords adds one statement level until its statement ends.
bool isControl(const VLGLSLToken& token) {
    return token.is("if") || token.is("for") || token.is("while") || token.is("do");
}

} // namespace

// The outermost frame acts as a block, so top-level declarations are read like statements. Reading
// stops at the first error.
std::string VLGLSLNestingChecker::check(const std::vector<VLGLSLToken>& tokens) {
    VLGLSLNestingChecker checker(tokens);
    checker._frames.emplace_back().open = '{';
    for (size_t index = 0; index < tokens.size() && checker._error.empty(); ++index)
        checker.token(index);
    if (checker._error.empty())
        checker.finish(checker._frames.back());
    return checker._error;
}

// Only the first error is kept. The line is reported 1-based, while tokens count lines from 0.
bool VLGLSLNestingChecker::within(int depth) {
    if (depth <= kMaxExpressionDepth)
        return true;
    if (_error.empty())
        _error = VLStringWithFormat("ERROR: 0:%d: an expression nests deeper than %d", int(_line + 1),
                                    kMaxExpressionDepth);
    return false;
}

// Every token that is not an operator is an operand of depth 1, keywords and type names included.
void VLGLSLNestingChecker::token(size_t index) {
    const VLGLSLToken& token = _tokens[index];
    _line = token.line;
    Frame& frame = _frames.back();
    if (token.kind != VLGLSLToken::Kind::Operator) {
        if (frame.open == '{' && isControl(token)) {
            // For example, in a block with base 3, `if (a) if (b) while (c)` raises the count to
            // 6.
            if (frame.statementBase + ++frame.controls > kMaxStatementDepth)
                _error = VLStringWithFormat("ERROR: 0:%d: statements nest deeper than %d", int(_line + 1),
                                            kMaxStatementDepth);
        }
        operand(1);
    } else if (token.is("(") || token.is("[") || token.is("{")) {
        open(token.text[0]);
    } else if (token.is(")") || token.is("]") || token.is("}")) {
        // Maps each closer to the character its opener pushed.
        close(token.is(")") ? '(' : token.is("]") ? '[' : '{');
        if (token.is("}"))
            endStatement(index);
    } else if (token.is(";") || token.is(",")) {
        finish(frame);
        if (token.is(";") && frame.open == '{')
            endStatement(index);
    } else if ((token.is("++") || token.is("--")) && frame.lastOperand) {
        if (!frame.operands.empty())
            within(++frame.operands.back());
    } else if (const int precedence = operatorPrecedence(token.text); precedence && frame.lastOperand) {
        binaryOperator(precedence);
    } else {
        // A prefix operator: + - ! ~ ++ --.
        within(++frame.pendingUnary);
    }
}

void VLGLSLNestingChecker::operand(int depth) {
    Frame& frame = _frames.back();
    // Two operands in a row begin something new: `vec4 colour`, `return x`.
    if (frame.lastOperand)
        finish(frame);
    // For example, `- - x` gives x a depth of 1 + 2 = 3.
    depth += frame.pendingUnary;
    frame.pendingUnary = 0;
    frame.operands.push_back(depth);
    frame.lastOperand = true;
    within(depth);
}

void VLGLSLNestingChecker::binaryOperator(int precedence) {
    Frame& frame = _frames.back();
    // Operators that bind at least as tightly are reduced first, so the operator stack stays
    // ordered by precedence.
    reduce(frame, precedence);
    frame.operators.push_back(precedence);
    frame.lastOperand = false;
}

void VLGLSLNestingChecker::reduce(Frame& frame, int precedence) {
    while (!frame.operators.empty()) {
        const int top = frame.operators.back();
        // On equal precedence, assignments and `?:` (precedence 2 and below) wait instead of
        // reducing, so `a = b = c` groups as `a = (b = c)`.
        if (top < precedence || (top == precedence && precedence <= kRightAssociative))
            break;
        frame.operators.pop_back();
        int right = 0;
        // A missing operand counts as depth 0, so malformed code still yields a depth.
        if (!frame.operands.empty()) {
            right = frame.operands.back();
            frame.operands.pop_back();
        }
        int left = 0;
        if (!frame.operands.empty()) {
            left = frame.operands.back();
            frame.operands.pop_back();
        }
        // For `a + b * c`, finishing reduces `*` to depth 2 and then `+` to depth 3. For `u+u+u`,
        // each `+` reduces the one before it, and the depth grows by one per operator.
        frame.operands.push_back(std::max(left, right) + 1);
        // Reducing stops after the first error is recorded.
        if (!within(frame.operands.back()))
            return;
    }
}

int VLGLSLNestingChecker::finish(Frame& frame) {
    // Precedence 0 reduces every waiting operator, because all stored precedences are at least 1.
    reduce(frame, 0);
    for (int depth : frame.operands)
        frame.deepest = std::max(frame.deepest, depth);
    frame.operands.clear();
    frame.operators.clear();
    frame.pendingUnary = 0;
    frame.lastOperand = false;
    // `deepest` keeps the maximum over every expression in the frame, so `close` can charge a
    // parenthesis for its deepest argument.
    return frame.deepest;
}

void VLGLSLNestingChecker::open(char kind) {
    Frame& parent = _frames.back();
    Frame frame;
    frame.open = kind;
    // An opener right after an operand, as in `f(` or `a[`, is a call or an index. A block never
    // is.
    frame.call = kind != '{' && parent.lastOperand;
    // A block lies one level deeper than the enclosing block, plus that block's pending control
    // keywords. For example, `if (a) {` in a block with base 0 gives base 2.
    frame.statementBase = parent.statementBase + (kind == '{' ? 1 + parent.controls : 0);
    if (kind == '{') {
        finish(parent);
        if (frame.statementBase > kMaxStatementDepth)
            _error = VLStringWithFormat("ERROR: 0:%d: statements nest deeper than %d", int(_line + 1),
                                        kMaxStatementDepth);
    }
    _frames.push_back(std::move(frame));
}

void VLGLSLNestingChecker::close(char kind) {
    // A closer that matches nothing open is the driver's to report.
    if (_frames.size() < 2 || (kind != '{' && _frames.back().open != kind))
        return;
    // A `}` closes any `(` or `[` left open inside its block. At least two frames are kept, so the
    // outermost frame is never removed.
    while (kind == '{' && _frames.size() > 2 && _frames.back().open != '{')
        _frames.pop_back();
    const bool call = _frames.back().call;
    const int inner = finish(_frames.back());
    _frames.pop_back();
    // A block's contents add no depth to the enclosing expression.
    if (kind == '{')
        return;
    Frame& parent = _frames.back();
    if (call && !parent.operands.empty()) {
        // A call or index makes one node above both the callee and its contents. In `f(a + b)`,
        // the contents reach depth 2 and f reaches depth 3.
        parent.operands.back() = std::max(parent.operands.back(), inner) + 1;
        within(parent.operands.back());
    } else {
        // Grouping makes no node, but the driver's parser nests as deep.
        operand(inner + 1);
    }
    // Needed in the call branch, where `operand` is not called: a following operator then reads as
    // binary, and a following `(` reads as a call.
    parent.lastOperand = true;
}

void VLGLSLNestingChecker::endStatement(size_t index) {
    // A statement followed by `else` goes on: its `if` still encloses what comes.
    if (index + 1 < _tokens.size() && _tokens[index + 1].is("else"))
        return;
    // Clears the control keywords that the finished statement added. After `if (a) x; else`, they
    // stay until the `else` branch ends.
    _frames.back().controls = 0;
}
