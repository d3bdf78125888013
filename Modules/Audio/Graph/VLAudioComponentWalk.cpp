#include "Modules/Audio/Graph/VLAudioComponentWalk.h"

namespace VLAudio {

void ComponentWalk::_open(Node& node, Node* parent) {
    ++_opened;
    Node::WalkMarks& marks = node.walkMarks();
    marks.pass = _pass;
    marks.index = marks.low = _counter++;
    marks.slot = marks.position = 0;
    marks.parent = parent;
    marks.next = _top;
    marks.root = nullptr;
    marks.onStack = true;
    _top = &node;
}

// Pops the component down to its root; the popped chain stays linked through the marks for the walk.
void ComponentWalk::_close(Node& root) {
    Node* first = _top;
    _top = root.walkMarks().next;
    forEachMember(*first, root, [&](Node& member) {
        member.walkMarks().onStack = false;
        member.walkMarks().root = &root;
    });
}

} // namespace VLAudio
