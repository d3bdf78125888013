#pragma once

#include <cstdint>

namespace VLAudio {

class ComponentWalk;
class Node;

// Finds which released nodes can go. A released node goes once nothing outside its own cycle feeds it
// (no node the script holds, no source still to play, nothing upstream still in the graph) and the tails
// of its cycle have played out; a node in no cycle is its own cycle of one. The walk follows released
// nodes only and starts from those that a change concerned: nothing else changes whether a node is fed.
// While rendering, it also starts from a few of those that nothing feeds each quantum, in turn, whose
// tails may have played out since. A quantum's work so follows the changes and the tails playing out,
// not what is released. Lists are chained through the nodes' release marks,
// so nothing is allocated. Whoever holds the graph.
class NodeCollector final {
public:
    explicit NodeCollector(ComponentWalk& walk);

    void track(Node& node);
    void untrack(Node& node);
    // The node's feeding changed: look at it again at the next collection.
    void reconsider(Node& node);
    // A change whose nodes are not known: look at every released node at the next collection.
    void reconsiderAll() { _everyNodeDue = true; }

    // The released nodes that can go, chained through their release marks' nextRemoval and marked
    // removing, after moving on their tails: to `frame` while rendering, to their end otherwise. Looks at
    // those to be reconsidered and, while rendering, at the next few unfed ones in turn; at every released
    // node when `everyNode` is set off rendering, or after reconsiderAll().
    Node* findRemovable(bool rendering, bool everyNode, uint64_t frame);
    void forgetCandidates();

private:
    void _settle(Node& first, Node& root, bool rendering);
    void _setWaiting(Node& node, bool waiting);
    Node* _takeCandidate();

    ComponentWalk& _walk;
    Node* _released = nullptr;
    Node* _waiting = nullptr; // released nodes that nothing feeds, whose tails are playing out
    Node* _sweep = nullptr;   // the next of them to look at
    uint64_t _frame = 0;
    Node* _candidates = nullptr;
    Node* _removals = nullptr;
    bool _everyNodeDue = false;
};

} // namespace VLAudio
