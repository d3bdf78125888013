#pragma once

#include "Modules/Audio/Graph/VLAudioNode.h"

#include <algorithm>
#include <cstdint>

namespace VLAudio {

// The strongly connected components of the graph, followed upstream (from a node to what feeds its
// inputs and its parameters) by Tarjan's algorithm without recursion: the walk's state lives in the
// nodes' walk marks, so a walk allocates nothing and can run on the render thread. A component is
// finished only after every component upstream of it. Whoever holds the graph.
class ComponentWalk final {
public:
    // A new walk: every node counts as unvisited again.
    void begin() {
        ++_pass;
        _counter = 0;
    }
    // Nodes opened by every walk so far.
    uint64_t opened() const { return _opened; }
    bool visited(const Node& node) const { return node.walkMarks().pass == _pass; }
    // Whether `node` is in the finished component whose root is `root`.
    bool inComponent(const Node& node, const Node& root) const {
        const Node::WalkMarks& marks = node.walkMarks();
        return marks.pass == _pass && !marks.onStack && marks.root == &root;
    }
    // Calls `visit` on each member of a finished component, `first` to `root`.
    template <typename Visit>
    static void forEachMember(Node& first, const Node& root, Visit visit) {
        for (Node* member = &first;; member = member->walkMarks().next) {
            visit(*member);
            if (member == &root)
                return;
        }
    }

    // Walks from `start` through the nodes that `follows` accepts and calls `finished(first, root)` for
    // each component it finishes. Nodes visited earlier in this walk are not walked again. Downstream, the
    // components are the same but finish in no useful order; the walk then scans outputs, which are few,
    // rather than inputs, of which a mix may have thousands.
    enum Direction { Upstream, Downstream };
    template <typename Follows, typename Finished>
    void from(Node& start, Follows follows, Finished finished, Direction direction = Upstream);

private:
    void _open(Node& node, Node* parent);
    void _close(Node& root);

    uint64_t _pass = 0;
    uint32_t _counter = 0;
    uint64_t _opened = 0;
    Node* _top = nullptr; // the walk's stack, chained through the marks
};

template <typename Follows, typename Finished>
void ComponentWalk::from(Node& start, Follows follows, Finished finished, Direction direction) {
    if (visited(start))
        return;
    _open(start, nullptr);
    Node* node = &start;
    while (node) {
        Node::WalkMarks& marks = node->walkMarks();
        if (Node* predecessor = direction == Upstream ? node->nextPredecessor(marks.slot, marks.position)
                                                      : node->nextSuccessor(marks.position)) {
            if (!follows(*predecessor))
                continue;
            const Node::WalkMarks& other = predecessor->walkMarks();
            if (other.pass != _pass) {
                _open(*predecessor, node);
                node = predecessor;
            } else if (other.onStack) {
                marks.low = std::min(marks.low, other.index);
            }
            continue;
        }
        Node* parent = marks.parent;
        if (marks.low == marks.index) {
            Node* first = _top;
            _close(*node);
            finished(*first, *node);
        }
        if (parent)
            parent->walkMarks().low = std::min(parent->walkMarks().low, marks.low);
        node = parent;
    }
}

} // namespace VLAudio
