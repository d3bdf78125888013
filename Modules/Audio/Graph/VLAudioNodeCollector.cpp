/*
 * Keeps three lists of nodes: released nodes in a doubly linked list, nodes to look at again on a
 * singly linked candidate stack, and unfed released nodes whose tails are still playing in a
 * doubly linked waiting list with a sweep cursor. findRemovable() runs a component walk over
 * released nodes, starting from the candidates, a few waiting nodes, or every released node.
 * _settle() then decides per component whether it is fed, how long it has been silent, and whether
 * all its members can go. Members that can go are chained on _removals and marked removing, so
 * later walks in the same collection skip them.
 */
#include "Modules/Audio/Graph/VLAudioNodeCollector.h"

#include "Modules/Audio/Graph/VLAudioComponentWalk.h"
#include "Modules/Audio/Graph/VLAudioContext.h"

#include <algorithm>
#include <limits>

namespace VLAudio {

namespace {

// Silent frames of a released node whose tail is taken as elapsed.
constexpr uint64_t kTailElapsed = uint64_t(std::numeric_limits<int64_t>::max());
// Unfed released nodes looked at in turn each quantum, besides those a change concerned.
constexpr int kSweptPerQuantum = 16;

// This is the walk's filter, so it follows released nodes only.
bool isReleased(const Node& node) {
    return node.isReleased();
}

} // namespace

NodeCollector::NodeCollector(ComponentWalk& walk) : _walk(walk) {}

// A new node goes on the head of the list and is looked at during the next collection.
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
    // Leaving the waiting list first also moves the sweep cursor off the node.
    _setWaiting(node, false);
    marks.unfedSince = Node::kNeverUnfed;
    // With no previous node, the head is cleared only if it is this node, so an unlisted node
    // leaves the list untouched.
    if (marks.previous)
        marks.previous->releaseMarks().next = marks.next;
    else if (_released == &node)
        _released = marks.next;
    if (marks.next)
        marks.next->releaseMarks().previous = marks.previous;
    marks.previous = marks.next = nullptr;
}

void NodeCollector::_setWaiting(Node& node, bool waiting) {
    Node::ReleaseMarks& marks = node.releaseMarks();
    if (marks.waiting == waiting)
        return;
    marks.waiting = waiting;
    if (waiting) {
        marks.previousWaiting = nullptr;
        marks.nextWaiting = _waiting;
        if (_waiting)
            _waiting->releaseMarks().previousWaiting = &node;
        _waiting = &node;
        return;
    }
    // Moving the cursor on keeps it from pointing at a node that is no longer waiting.
    if (_sweep == &node)
        _sweep = marks.nextWaiting;
    if (marks.previousWaiting)
        marks.previousWaiting->releaseMarks().nextWaiting = marks.nextWaiting;
    else
        _waiting = marks.nextWaiting;
    if (marks.nextWaiting)
        marks.nextWaiting->releaseMarks().previousWaiting = marks.previousWaiting;
    marks.previousWaiting = marks.nextWaiting = nullptr;
}

void NodeCollector::reconsider(Node& node) {
    Node::ReleaseMarks& marks = node.releaseMarks();
    // The candidate flag keeps a node on the stack only once; unreleased nodes and nodes already
    // going are not queued.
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

Node* NodeCollector::findRemovable(bool rendering, bool everyNode, uint64_t frame) {
    // Each call builds a fresh removal chain.
    _removals = nullptr;
    _frame = frame;
    _walk.begin();
    const auto settle = [&](Node& first, Node& root) { _settle(first, root, rendering); };
    const auto walkFrom = [&](Node& node) {
        if (node.isReleased() && !node.releaseMarks().removing)
            _walk.from(node, isReleased, settle);
    };
    if ((everyNode && !rendering) || _everyNodeDue) {
        _everyNodeDue = false;
        for (Node* node = _released; node; node = node->releaseMarks().next)
            walkFrom(*node);
        // A full pass has already looked at every candidate, so the stack is just emptied.
        forgetCandidates();
        return _removals;
    }
    while (Node* node = _takeCandidate())
        walkFrom(*node);
    // The sweep continues round the waiting list from where it stopped, restarting at the head at
    // the end, at most 16 nodes per quantum and only while rendering. The cursor advances before
    // the walk because the walk may take the node off the list.
    for (int swept = 0; rendering && _waiting && swept < kSweptPerQuantum; ++swept) {
        Node* node = _sweep ? _sweep : _waiting;
        _sweep = node->releaseMarks().nextWaiting;
        walkFrom(*node);
    }
    return _removals;
}

// Upstream components are settled first; off rendering, one that goes now no longer feeds this one.
void NodeCollector::_settle(Node& first, Node& root, bool rendering) {
    bool fed = false;
    ComponentWalk::forEachMember(first, root, [&](Node& member) {
        uint32_t slot = 0, position = 0;
        while (Node* predecessor = member.nextPredecessor(slot, position)) {
            // A predecessor outside the component feeds it. Off rendering, a predecessor already
            // marked removing does not count, since it goes in the same collection.
            if (!_walk.inComponent(*predecessor, root) &&
                (rendering || !predecessor->releaseMarks().removing))
                fed = true;
        }
    });
    bool removable = true;
    ComponentWalk::forEachMember(first, root, [&](Node& member) {
        member.setFed(fed);
        uint64_t& unfedSince = member.releaseMarks().unfedSince;
        if (fed)
            unfedSince = Node::kNeverUnfed;
        else if (rendering && unfedSince == Node::kNeverUnfed) // since the quantum just rendered
            unfedSince = _frame - std::min<uint64_t>(_frame, kRenderQuantumFrames);
        // Off rendering the tail counts as played out: kTailElapsed passes canBeRemoved() for any
        // finite tail.
        member.setSilentFrames(fed ? 0 : rendering ? _frame - unfedSince : kTailElapsed);
        // A component goes whole or not at all.
        removable = removable && member.canBeRemoved();
    });
    ComponentWalk::forEachMember(first, root,
                                 [&](Node& member) { _setWaiting(member, rendering && !fed && !removable); });
    if (!removable)
        return;
    // Members are pushed at the chain's head, so the chain holds them in the reverse of the order
    // forEachMember visits them.
    ComponentWalk::forEachMember(first, root, [&](Node& member) {
        member.releaseMarks().removing = true;
        member.releaseMarks().nextRemoval = _removals;
        _removals = &member;
    });
}

} // namespace VLAudio
