// One walk of the tree collects each function's own nodes and calls and the variables it names; the call
// graph is then walked depth first with a stack of ours. Built without RTTI, as glslang is.

#include "Modules/WebGL/Shaders/VLGLSLTreeMeasure.h"

#include "Platform/Foundation/VLStringWithFormat.h"

#include <algorithm>
#include <utility>

namespace {

// The nodes of a function once every call in it is inlined. The driver's link grows faster than the
// program: functions each calling the one before twice take it 0.25 s at 15,000 tokens and 2.2 s at
// 60,000 on llvmpipe, and a node is about two tokens.
constexpr uint64_t kMaxInlinedNodes = uint64_t(1) << 15;
constexpr int kMaxCallDepth = 256;
constexpr double kMaxElements = double(1 << 20);

std::string error(int line, const std::string& message) {
    return VLStringWithFormat("ERROR: 0:%d: %@", line, message);
}

// A function's name as written, without the signature glslang appends.
std::string writtenName(const std::string& signature) {
    return signature.substr(0, signature.find('('));
}

double elements(const glslang::TType& type) {
    double count = 1;
    if (type.isStruct()) {
        count = 0;
        for (const glslang::TTypeLoc& member : *type.getStruct())
            count += elements(*member.type);
    }
    if (const glslang::TArraySizes* sizes = type.getArraySizes()) {
        for (int dimension = 0; dimension < sizes->getNumDims(); ++dimension)
            count *= std::max(double(sizes->getDimSize(dimension)), 1.0);
    }
    return count;
}

} // namespace

std::string VLGLSLTreeMeasure::check(TIntermNode& root) {
    VLGLSLTreeMeasure measure;
    root.traverse(&measure);
    if (std::string calls = measure.measureCalls(); !calls.empty())
        return calls;
    return measure.measureStorage();
}

bool VLGLSLTreeMeasure::count(glslang::TVisit visit) {
    if (visit == glslang::EvPreVisit && _current)
        ++_current->ownNodes;
    return true;
}

void VLGLSLTreeMeasure::visitSymbol(glslang::TIntermSymbol* node) {
    count(glslang::EvPreVisit);
    // The objects the link needs, listed last, have no line.
    const auto [found, added] =
        _elements.try_emplace(node->getId(), elements(node->getType()), node->getLoc().line);
    if (!added && found->second.second == 0)
        found->second.second = node->getLoc().line;
}

void VLGLSLTreeMeasure::visitConstantUnion(glslang::TIntermConstantUnion*) {
    count(glslang::EvPreVisit);
}

bool VLGLSLTreeMeasure::visitBinary(glslang::TVisit visit, glslang::TIntermBinary*) {
    return count(visit);
}

bool VLGLSLTreeMeasure::visitUnary(glslang::TVisit visit, glslang::TIntermUnary*) {
    return count(visit);
}

bool VLGLSLTreeMeasure::visitSelection(glslang::TVisit visit, glslang::TIntermSelection*) {
    return count(visit);
}

bool VLGLSLTreeMeasure::visitLoop(glslang::TVisit visit, glslang::TIntermLoop*) {
    return count(visit);
}

bool VLGLSLTreeMeasure::visitBranch(glslang::TVisit visit, glslang::TIntermBranch*) {
    return count(visit);
}

bool VLGLSLTreeMeasure::visitSwitch(glslang::TVisit visit, glslang::TIntermSwitch*) {
    return count(visit);
}

bool VLGLSLTreeMeasure::visitAggregate(glslang::TVisit visit, glslang::TIntermAggregate* node) {
    if (node->getOp() == glslang::EOpFunction) {
        if (visit == glslang::EvPostVisit) {
            _current = nullptr;
            return true;
        }
        const std::string name(node->getName().c_str());
        _current = &_functions[name];
        _current->name = writtenName(name);
        _current->line = node->getLoc().line;
        return true;
    }
    if (visit == glslang::EvPreVisit && _current && node->getOp() == glslang::EOpFunctionCall &&
        node->isUserDefined())
        _current->calls.emplace_back(node->getName().c_str());
    return count(visit);
}

std::string VLGLSLTreeMeasure::measureCalls() {
    std::vector<std::string> names;
    names.reserve(_functions.size());
    for (const auto& entry : _functions)
        names.push_back(entry.first);
    // The first refusal in the order of the text, whatever the map's.
    std::sort(names.begin(), names.end(), [&](const std::string& a, const std::string& b) {
        return _functions[a].line < _functions[b].line;
    });
    // The functions being walked, each with the index of its next call.
    std::vector<std::pair<Function*, size_t>> path;
    for (const std::string& root : names) {
        if (_functions[root].state != Function::State::Unvisited)
            continue;
        _functions[root].state = Function::State::Visiting;
        path.emplace_back(&_functions[root], 0);
        while (!path.empty()) {
            auto& [function, next] = path.back();
            if (next == function->calls.size()) {
                if (std::string refusal = finishFunction(*function); !refusal.empty())
                    return refusal;
                path.pop_back();
                continue;
            }
            const auto callee = _functions.find(function->calls[next++]);
            // A function declared and never defined is the link's to refuse.
            if (callee == _functions.end())
                continue;
            if (callee->second.state == Function::State::Visiting)
                return error(function->line,
                             VLStringWithFormat("'%@' : function calls itself", callee->second.name));
            if (callee->second.state == Function::State::Unvisited) {
                callee->second.state = Function::State::Visiting;
                path.emplace_back(&callee->second, 0);
            }
        }
    }
    return {};
}

std::string VLGLSLTreeMeasure::finishFunction(Function& function) {
    function.inlinedNodes = function.ownNodes;
    for (const std::string& name : function.calls) {
        const auto callee = _functions.find(name);
        if (callee == _functions.end())
            continue;
        function.inlinedNodes += callee->second.inlinedNodes;
        function.chain = std::max(function.chain, callee->second.chain);
        if (function.inlinedNodes > kMaxInlinedNodes)
            return error(function.line,
                         VLStringWithFormat("'%@' : a function with its calls inlined has more than %d nodes",
                                            function.name, int(kMaxInlinedNodes)));
    }
    if (++function.chain > kMaxCallDepth)
        return error(function.line, VLStringWithFormat("calls nest deeper than %d", kMaxCallDepth));
    function.state = Function::State::Done;
    return {};
}

std::string VLGLSLTreeMeasure::measureStorage() const {
    double total = 0;
    for (const auto& [symbol, counted] : _elements) {
        total += counted.first;
        if (total > kMaxElements)
            return error(counted.second,
                         VLStringWithFormat("the shader declares more than %d elements", int(kMaxElements)));
    }
    return {};
}
