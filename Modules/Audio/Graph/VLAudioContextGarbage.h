#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace VLAudio {

class Context;
class Node;

using NodeTable = std::unordered_map<uint32_t, std::shared_ptr<Node>>;

// What the render thread drops without freeing it: removed nodes (with their table entries), retired
// objects, retired sample buffers and executed commands. Each list has a render side, filled by whoever
// holds the graph, and a script side, which the JavaScript thread frees. Hand-overs swap vectors rather
// than copy them, and collect() sends the emptied storage back, so in steady state neither side allocates.
class ContextGarbage final {
public:
    using Command = std::function<void(Context&)>;

    ContextGarbage();

    // Render side: whoever holds the graph.
    void dropNode(NodeTable::node_type node) { _removedNodes.renderSide.push_back(std::move(node)); }
    void retire(std::shared_ptr<void> object) { _retiredObjects.renderSide.push_back(std::move(object)); }
    void retireBuffer(std::vector<float>&& buffer) {
        _retiredBuffers.renderSide.push_back(std::move(buffer));
    }
    // Takes the executed commands, leaving `commands` empty with storage to reuse.
    void dropCommands(std::vector<Command>& commands);
    // Tries the lock once and moves every render-side list over. Whether nodes, objects or buffers went
    // over, which the JavaScript thread should be woken to free (commands alone wait for the next call).
    bool handOver();

    // JavaScript thread: frees what was handed over.
    void collect();

private:
    template <typename T>
    struct List {
        std::vector<T> scriptSide; // guarded by _mutex
        std::vector<T> renderSide; // whoever holds the graph
    };
    template <typename T>
    static void reserve(List<T>& list);
    template <typename T>
    static void moveOver(List<T>& list);
    template <typename T>
    static void giveBack(List<T>& list, std::vector<T>& emptied);

    std::mutex _mutex;
    List<NodeTable::node_type> _removedNodes;
    List<std::shared_ptr<void>> _retiredObjects;
    List<std::vector<float>> _retiredBuffers;
    List<Command> _executedCommands;
};

} // namespace VLAudio
