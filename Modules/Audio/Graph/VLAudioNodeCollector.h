#pragma once

#include <cstdint>

namespace VLAudio {

class ComponentWalk;
class Node;

// Finds which released nodes can go. A released node goes once nothing outside its own cycle feeds it
// (no node the script holds, no source still to play, nothing upstream still in the graph) and the tails
// of its cycle have played out; a node in no cycle is its own cycle of one. The walk follows released
// nodes only, so its cost is what is released: all of them once per quantum while rendering, else those
// that a change concerned. Lists are chained through the nodes' release marks, so nothing is allocated.
// Whoever holds the graph.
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
    // removing, after moving on their tails: by a quantum while rendering, to their end otherwise.
    // Looks at every released node while rendering or when `everyNode` is set, else at those to be
    // reconsidered.
    Node* findRemovable(bool rendering, bool everyNode);
    void forgetCandidates();

private:
    void _settle(Node& first, Node& root, bool rendering);
    Node* _takeCandidate();

    ComponentWalk& _walk;
    Node* _released = nullptr;
    Node* _candidates = nullptr;
    Node* _removals = nullptr;
    bool _everyNodeDue = false;
};

} // namespace VLAudio
