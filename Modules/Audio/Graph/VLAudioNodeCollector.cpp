#include "Modules/Audio/Graph/VLAudioNodeCollector.h"

#include "Modules/Audio/Graph/VLAudioComponentWalk.h"
#include "Modules/Audio/Graph/VLAudioContext.h"

#include <limits>

namespace VLAudio {

namespace {

// Silent frames of a released node whose tail is taken as elapsed.
constexpr uint64_t kTailElapsed = uint64_t(std::numeric_limits<int64_t>::max());

bool isReleased(const Node& node) {
    return node.isReleased();
}

} // namespace

NodeCollector::NodeCollector(ComponentWalk& walk) : _walk(walk) {}

void NodeCollector::track(Node& node) {
    Node::ReleaseMarks& marks = node.releaseMarks();
    marks.previous = nullptr;
    marks.next = _released;
    if (_released)
        _released->releaseMarks().previous = &node;
    _released = &node;
    reconsider(node);
}

void NodeCollector::untrack(Node& node) {
    Node::ReleaseMarks& marks = node.releaseMarks();
    if (marks.previous)
        marks.previous->releaseMarks().next = marks.next;
    else if (_released == &node)
        _released = marks.next;
    if (marks.next)
        marks.next->releaseMarks().previous = marks.previous;
    marks.previous = marks.next = nullptr;
}

void NodeCollector::reconsider(Node& node) {
    Node::ReleaseMarks& marks = node.releaseMarks();
    if (!node.isReleased() || marks.removing || marks.candidate)
        return;
    marks.candidate = true;
    marks.nextCandidate = _candidates;
    _candidates = &node;
}

Node* NodeCollector::_takeCandidate() {
    Node* node = _candidates;
    if (node) {
        _candidates = node->releaseMarks().nextCandidate;
        node->releaseMarks().candidate = false;
    }
    return node;
}

void NodeCollector::forgetCandidates() {
    while (_takeCandidate()) {
    }
}

Node* NodeCollector::findRemovable(bool rendering, bool everyNode) {
    _removals = nullptr;
    _walk.begin();
    const auto settle = [&](Node& first, Node& root) { _settle(first, root, rendering); };
    if (rendering || everyNode || _everyNodeDue) {
        _everyNodeDue = false;
        for (Node* node = _released; node; node = node->releaseMarks().next)
            _walk.from(*node, isReleased, settle);
        forgetCandidates();
    } else {
        while (Node* node = _takeCandidate()) {
            if (node->isReleased() && !node->releaseMarks().removing)
                _walk.from(*node, isReleased, settle);
        }
    }
    return _removals;
}

// Upstream components are settled first; off rendering, one that goes now no longer feeds this one.
void NodeCollector::_settle(Node& first, Node& root, bool rendering) {
    bool fed = false;
    ComponentWalk::forEachMember(first, root, [&](Node& member) {
        uint32_t slot = 0, position = 0;
        while (Node* predecessor = member.nextPredecessor(slot, position)) {
            if (!_walk.inComponent(*predecessor, root) &&
                (rendering || !predecessor->releaseMarks().removing))
                fed = true;
        }
    });
    bool removable = true;
    ComponentWalk::forEachMember(first, root, [&](Node& member) {
        member.setFed(fed);
        member.setSilentFrames(fed         ? 0
                               : rendering ? member.silentFrames() + kRenderQuantumFrames
                                           : kTailElapsed);
        removable = removable && member.canBeRemoved();
    });
    if (!removable)
        return;
    ComponentWalk::forEachMember(first, root, [&](Node& member) {
        member.releaseMarks().removing = true;
        member.releaseMarks().nextRemoval = _removals;
        _removals = &member;
    });
}

} // namespace VLAudio
