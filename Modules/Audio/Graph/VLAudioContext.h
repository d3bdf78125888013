#pragma once

#include "Modules/Audio/Graph/VLAudioBus.h"
#include "Modules/Audio/Graph/VLAudioComponentWalk.h"
#include "Modules/Audio/Graph/VLAudioContextGarbage.h"
#include "Modules/Audio/Graph/VLAudioNodeCollector.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace VLAudio {

class DelayNode;
class DestinationNode;
class ListenerNode;
class Node;
class Param;
class ScheduledSourceNode;

inline constexpr uint32_t kDestinationIdentifier = 1;
inline constexpr uint32_t kListenerIdentifier = 2;

// One audio graph: its nodes, the hand-off of changes from the JavaScript thread to the render thread as
// commands, the render loop in quanta of 128 frames, the hand-back of dropped objects and of ended sources
// to the JavaScript thread, and the output gain with hard clipping.
//
// Threads: the JavaScript thread (add, perform, collectGarbage, takeNotifications, setRendering, the
// output gain) and one render thread at a time, a device's callback or an offline loop (render,
// renderQuantum). The render thread only try-locks and frees nothing it drops; while it renders, graph
// changes reach it only as commands. While nothing renders, commands run at once on the JavaScript
// thread under the graph mutex.
class Context final {
public:
    using Command = ContextGarbage::Command;
    struct Notification {
        uint32_t kind;
        uint32_t node;
    };
    static constexpr uint32_t kSourceEnded = 0;

    // A length of 0 makes a real-time context; `channels` is the destination's channel count.
    Context(float sampleRate, uint32_t channels, uint64_t length);
    ~Context();
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    float sampleRate() const { return _sampleRate; }
    bool isOffline() const { return _offline; }
    uint64_t length() const { return _length; }
    float outputGain() const { return _outputGain.load(std::memory_order_relaxed); }
    void setOutputGain(float gain) { _outputGain.exchange(gain, std::memory_order_relaxed); }
    // Frames rendered so far; any thread.
    uint64_t currentFrame() const { return _currentFrame.load(std::memory_order_relaxed); }
    uint64_t quantumIndex() const { return _quantumIndex; }
    DestinationNode* destination() const { return _destination; }
    ListenerNode* listener() const { return _listener; }
    bool isRendering() const { return _rendering.load(); }
    // Called on the render thread when ended sources or garbage wait for the JavaScript thread; at most
    // one call is outstanding until takeNotifications(). It must neither block nor allocate. Set it
    // before rendering starts.
    void setWakeUp(std::function<void()> wakeUp) { _wakeUp = std::move(wakeUp); }

    // Gives the node its id at once; the node joins the graph when the command this sends has run.
    uint32_t add(std::shared_ptr<Node> node);
    void perform(Command command);
    // A device or offline renderer switches rendering on before it starts calling render(), and off once
    // it has stopped, which runs the commands queued meanwhile.
    void setRendering(bool on);
    // For commands, which run while the graph is held.
    Node* node(uint32_t id) const;

    // Whoever holds the graph:
    void addActiveSource(ScheduledSourceNode* source);
    void addAutomaticPull(Node* node);
    void notify(Notification notification) { _renderNotifications.push_back(notification); }
    // What nodes tell the context of their own changes, for cycles and collection. A connection made or
    // cut changes what feeds `head` (a parameter's owner for a parameter connection).
    void releaseChanged(Node& node);
    void connectionsChanged(Node& head);
    void parameterInputCut(Param& param);
    // Something may sound again upstream of `node`: it and the dormant nodes downstream wake.
    void wake(Node& node);
    // A node gone dormant, parked in the lists of the nodes it feeds at the end of the quantum.
    void parkLater(Node& node);
    // A delay in a cycle read its output from its ring: its input is pulled at the end of the quantum.
    void deferInput(DelayNode& delay);
    // A quiet delay in a cycle: at the end of the quantum its cycle goes dormant when nothing outside it
    // is awake upstream.
    void deferSleep(DelayNode& delay);
    // Nodes processed or walked by the render loop's own bookkeeping, for tests that count the work of a
    // quantum.
    void countWork(uint64_t nodes = 1) { _work += nodes; }
    uint64_t work() const { return _work + _walk.opened(); }
    // Objects that the render thread may still be using, freed later on the JavaScript thread.
    void retire(std::shared_ptr<void> object);
    // Each buffer that owns storage; leaves `buffers` empty.
    void retire(std::vector<std::vector<float>>& buffers);

    // JavaScript thread:
    std::vector<Notification> takeNotifications();
    void collectGarbage() { _garbage.collect(); }

    // Render thread: one quantum into `out`; false, touching nothing, when the graph is held elsewhere.
    bool renderQuantum(Bus& out);
    // Fills `frames` frames of `channelCount` planar buffers, in blocks of any size: a quantum can be
    // split between calls. Device channels past the graph's 32 repeat its last channel.
    void render(float* const* channels, uint32_t channelCount, uint64_t frames);

private:
    void _insert(NodeTable::node_type entry, bool pulledAlways);
    void _drainCommands();
    // Every released node, or (off rendering) only those a change concerned.
    void _collectReleasedNodes(bool everyNode);
    void _unmarkChanged(Node& node);
    // Which delays close a cycle, for the nodes downstream of a change.
    void _findDelayCycles();
    Node* _reachFromChanges();
    void _pullDeferredInputs();
    void _sleepQuietCycles();
    void _parkDormantNodes();
    void _sleepCycleOf(Node& start);
    void _remove(Node* node);
    void _applyOutputGain();

    const float _sampleRate;
    const bool _offline;
    const uint64_t _length;
    std::atomic<float> _outputGain{1.0f};   // set by the JavaScript thread, read by the render thread
    std::atomic<uint64_t> _currentFrame{0}; // advanced by the render thread, read by any
    std::function<void()> _wakeUp;          // set by the JavaScript thread before rendering
    DestinationNode* _destination;          // owned by the node table
    ListenerNode* _listener;                // owned by the node table
    uint32_t _lastNodeId = 2;               // JavaScript thread

    // Whoever holds the graph mutex (the render thread while rendering):
    uint64_t _quantumIndex = 0;
    NodeTable _nodes;
    std::vector<ScheduledSourceNode*> _activeSources;
    std::vector<Node*> _automaticPulls;
    ComponentWalk _walk;
    NodeCollector _collector{_walk};
    Node* _changed = nullptr; // nodes whose inputs changed since the last cycle analysis
    uint64_t _reachPass = 0;
    uint32_t _delayCount = 0;             // delays in the graph
    DelayNode* _deferredInputs = nullptr; // chained through the delays
    DelayNode* _deferredSleeps = nullptr; // chained through the delays
    Node* _parking = nullptr;             // chained through the change marks
    uint64_t _work = 0;
    std::vector<Notification> _renderNotifications;
    std::vector<Command> _drainingCommands;
    Bus _outputBus{2}; // and the position and gain fields below: the render thread
    uint64_t _positionInQuantum = kRenderQuantumFrames;
    float _lastAppliedGain = 1.0f;
    bool _hasLastAppliedGain = false;

    std::atomic<bool> _rendering{false};
    std::mutex _graphMutex;
    std::mutex _commandMutex;
    std::vector<Command> _pendingCommands; // guarded by _commandMutex
    std::mutex _notificationMutex;
    std::vector<Notification> _notifications; // guarded by _notificationMutex
    std::atomic<bool> _wakePending{false};
    ContextGarbage _garbage;
};

static_assert(sizeof(Context::Notification) == 8);

} // namespace VLAudio
