#include "Modules/Audio/Graph/VLAudioContext.h"

#include "Modules/Audio/Graph/VLAudioDestinationNode.h"
#include "Modules/Audio/Graph/VLAudioFlushToZeroScope.h"
#include "Modules/Audio/Graph/VLAudioListenerNode.h"
#include "Modules/Audio/Graph/VLAudioScheduledSourceNode.h"
#include "Modules/Audio/Nodes/VLAudioAnalyserNode.h"
#include "Modules/Audio/Nodes/VLAudioDelayNode.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace VLAudio {

namespace {

// Room made on the JavaScript thread so that the render thread's lists grow only past these sizes.
constexpr size_t kReservedGraphEntries = 64;

bool isAwake(const Node& node) {
    return !node.isDormant();
}

} // namespace

Context::Context(float sampleRate, uint32_t channels, uint64_t length)
    : _sampleRate(sampleRate), _offline(length != 0), _length(length) {
    Node::silentBus(); // made here rather than on the render thread
    _nodes.reserve(kReservedGraphEntries);
    _activeSources.reserve(kReservedGraphEntries);
    _automaticPulls.reserve(kReservedGraphEntries);
    _renderNotifications.reserve(kReservedGraphEntries);
    _notifications.reserve(kReservedGraphEntries);
    auto destination = std::make_shared<DestinationNode>(*this, std::max(channels, 1u));
    auto listener = std::make_shared<ListenerNode>(*this);
    _destination = destination.get();
    _listener = listener.get();
    destination->setId(kDestinationIdentifier);
    listener->setId(kListenerIdentifier);
    _nodes.emplace(kDestinationIdentifier, std::move(destination));
    _nodes.emplace(kListenerIdentifier, std::move(listener));
}

// The nodes go in no particular order: each first forgets its connections, so that none is left pointing
// at one already freed.
Context::~Context() {
    for (auto& [id, node] : _nodes)
        node->forgetConnections();
    _pendingCommands.clear();
    _drainingCommands.clear();
}

uint32_t Context::add(std::shared_ptr<Node> node) {
    const uint32_t id = ++_lastNodeId;
    node->setId(id);
    // Analysers record what passes through them whether or not anything downstream pulls them.
    const bool pulledAlways = dynamic_cast<AnalyserNode*>(node.get()) != nullptr;
    // The table entry is made here, so that the render thread links it in without allocating.
    NodeTable staging;
    auto entry =
        std::make_shared<NodeTable::node_type>(staging.extract(staging.emplace(id, std::move(node)).first));
    perform([entry, pulledAlways](Context& context) { context._insert(std::move(*entry), pulledAlways); });
    return id;
}

void Context::_insert(NodeTable::node_type entry, bool pulledAlways) {
    Node* node = entry.mapped().get();
    _nodes.insert(std::move(entry));
    if (pulledAlways)
        addAutomaticPull(node);
    if (dynamic_cast<DelayNode*>(node)) {
        ++_delayCount;
        connectionsChanged(*node); // it may have been connected before it joined
    }
}

void Context::perform(Command command) {
    if (_rendering.load()) {
        {
            std::lock_guard lock(_commandMutex);
            _pendingCommands.push_back(std::move(command));
        }
        collectGarbage();
        return;
    }
    std::lock_guard lock(_graphMutex);
    _drainCommands(); // commands queued while rendering go first
    command(*this);
    _collectReleasedNodes(false);
}

void Context::setRendering(bool on) {
    _rendering.exchange(on);
    if (on)
        return;
    std::lock_guard lock(_graphMutex);
    _drainCommands();
    _collectReleasedNodes(true);
}

Node* Context::node(uint32_t id) const {
    const auto found = _nodes.find(id);
    return found == _nodes.end() ? nullptr : found->second.get();
}

void Context::addActiveSource(ScheduledSourceNode* source) {
    if (source->isListedActive())
        return;
    source->setListedActive(true);
    _activeSources.push_back(source);
}

void Context::addAutomaticPull(Node* node) {
    if (std::find(_automaticPulls.begin(), _automaticPulls.end(), node) == _automaticPulls.end())
        _automaticPulls.push_back(node);
}

void Context::releaseChanged(Node& node) {
    if (node.isReleased())
        _collector.track(node);
    else
        _collector.untrack(node);
}

void Context::connectionsChanged(Node& head) {
    _collector.reconsider(head);
    Node::ChangeMarks& marks = head.changeMarks();
    if (marks.changed)
        return;
    marks.changed = true;
    marks.previous = nullptr;
    marks.next = _changed;
    if (_changed)
        _changed->changeMarks().previous = &head;
    _changed = &head;
}

void Context::_unmarkChanged(Node& node) {
    Node::ChangeMarks& marks = node.changeMarks();
    if (!marks.changed)
        return;
    if (marks.previous)
        marks.previous->changeMarks().next = marks.next;
    else
        _changed = marks.next;
    if (marks.next)
        marks.next->changeMarks().previous = marks.previous;
    marks.previous = marks.next = nullptr;
    marks.changed = false;
}

// A parameter made on its own has no node to look at again.
void Context::parameterInputCut(Param& param) {
    if (Node* owner = param.owner()) {
        connectionsChanged(*owner);
        return;
    }
    _collector.reconsiderAll();
}

// Everything that feeds a dormant node is dormant: the walk stops at nodes that are awake.
void Context::wake(Node& node) {
    if (!node.isDormant())
        return;
    node.setDormant(false);
    node.changeMarks().nextWaking = nullptr;
    Node* waking = &node;
    while (Node* current = waking) {
        waking = current->changeMarks().nextWaking;
        countWork();
        uint32_t position = 0;
        while (Node* next = current->nextSuccessor(position)) {
            if (!next->isDormant())
                continue;
            next->setDormant(false);
            next->changeMarks().nextWaking = waking;
            waking = next;
        }
    }
}

void Context::deferInput(DelayNode& delay) {
    delay.setNextDeferred(_deferredInputs);
    _deferredInputs = &delay;
}

void Context::parkLater(Node& node) {
    node.changeMarks().nextParking = _parking;
    _parking = &node;
}

void Context::_parkDormantNodes() {
    while (Node* node = _parking) {
        _parking = node->changeMarks().nextParking;
        node->park();
    }
}

void Context::deferSleep(DelayNode& delay) {
    delay.setNextDeferredSleep(_deferredSleeps);
    _deferredSleeps = &delay;
}

void Context::retire(std::shared_ptr<void> object) {
    if (object)
        _garbage.retire(std::move(object));
}

void Context::retire(std::vector<std::vector<float>>& buffers) {
    for (std::vector<float>& buffer : buffers) {
        if (buffer.capacity() > 0)
            _garbage.retireBuffer(std::move(buffer));
    }
    buffers.clear();
}

std::vector<Context::Notification> Context::takeNotifications() {
    std::lock_guard lock(_notificationMutex);
    std::vector<Notification> taken = _notifications;
    _notifications.clear();
    _wakePending.exchange(false);
    return taken;
}

void Context::_drainCommands() {
    {
        std::unique_lock lock(_commandMutex, std::try_to_lock);
        if (!lock.owns_lock() || _pendingCommands.empty())
            return;
        _pendingCommands.swap(_drainingCommands);
    }
    for (Command& command : _drainingCommands)
        command(*this);
    // An executed command may hold the last reference to a node or a buffer: it is freed with the garbage.
    _garbage.dropCommands(_drainingCommands);
}

bool Context::renderQuantum(Bus& out) {
    std::unique_lock lock(_graphMutex, std::try_to_lock);
    if (!lock.owns_lock())
        return false;
    FlushToZeroScope flushToZero;
    _drainCommands();
    _findDelayCycles();
    const Bus* rendered = _destination->pull(0);
    out.zero();
    out.sumFrom(*rendered, ChannelInterpretation::Speakers);
    // Lists re-read at each step: a pull may add to them.
    for (size_t i = 0; i < _automaticPulls.size(); ++i)
        _automaticPulls[i]->pull(0);
    for (size_t i = 0; i < _activeSources.size(); ++i) {
        if (_activeSources[i]->outputCount() > 0)
            _activeSources[i]->pull(0);
    }
    _pullDeferredInputs();
    _sleepQuietCycles();
    _parkDormantNodes();
    std::erase_if(_activeSources, [](ScheduledSourceNode* source) {
        if (source->state() != ScheduledSourceNode::Finished)
            return false;
        source->setListedActive(false);
        return true;
    });
    ++_quantumIndex;
    _currentFrame.fetch_add(kRenderQuantumFrames);
    _collectReleasedNodes(true);
    return true;
}

// Every node downstream of a change, chained through the change marks. A component that a change split
// or joined has all its members there, so outside them no delay's answer can have changed.
Node* Context::_reachFromChanges() {
    const uint64_t pass = ++_reachPass;
    Node* first = nullptr;
    Node* last = nullptr;
    const auto reach = [&](Node& node) {
        Node::ChangeMarks& marks = node.changeMarks();
        if (marks.reachedPass == pass)
            return;
        marks.reachedPass = pass;
        marks.nextReached = nullptr;
        (last ? last->changeMarks().nextReached : first) = &node;
        last = &node;
    };
    while (Node* node = _changed) {
        _unmarkChanged(*node);
        reach(*node);
    }
    for (Node* node = first; node; node = node->changeMarks().nextReached) {
        countWork();
        uint32_t position = 0;
        while (Node* next = node->nextSuccessor(position))
            reach(*next);
    }
    return first;
}

// A delay closes a cycle when something its output reaches feeds its input: a node of its own component.
void Context::_findDelayCycles() {
    if (_delayCount == 0) {
        while (_changed)
            _unmarkChanged(*_changed);
        return;
    }
    if (!_changed)
        return;
    Node* reached = _reachFromChanges();
    const auto followsReached = [pass = _reachPass](const Node& node) {
        return node.changeMarks().reachedPass == pass;
    };
    _walk.begin();
    const auto mark = [this](Node& first, Node& root) {
        ComponentWalk::forEachMember(first, root, [&](Node& member) {
            auto* delay = dynamic_cast<DelayNode*>(&member);
            if (!delay)
                return;
            bool closes = false;
            for (const Node::Source& source : delay->inputSources(0))
                closes = closes || _walk.inComponent(*source.node, root);
            delay->setBreaksCycle(closes);
        });
    };
    for (Node* node = reached; node; node = node->changeMarks().nextReached)
        _walk.from(*node, followsReached, mark, ComponentWalk::Downstream);
}

// Pulling an input may read another delay of a cycle, which then joins the chain.
void Context::_pullDeferredInputs() {
    while (DelayNode* delay = _deferredInputs) {
        _deferredInputs = delay->nextDeferred();
        delay->pullDeferredInput();
    }
}

void Context::_sleepQuietCycles() {
    while (DelayNode* delay = _deferredSleeps) {
        _deferredSleeps = delay->nextDeferredSleep();
        if (!delay->isDormant())
            _sleepCycleOf(*delay);
    }
}

// The walk follows what is awake upstream: the cycle goes dormant when all of that is the cycle itself
// and quiet. The start's component is the last finished, and its root is the start.
void Context::_sleepCycleOf(Node& start) {
    bool quiet = true;
    _walk.begin();
    _walk.from(start, isAwake, [&](Node& first, Node& root) {
        ComponentWalk::forEachMember(
            first, root, [&](Node& member) { quiet = quiet && &root == &start && member.isQuiet(); });
        if (quiet && &root == &start)
            ComponentWalk::forEachMember(first, root, [](Node& member) { member.setDormant(true); });
    });
}

// Off rendering, a removal can free what it fed: the nodes it fed are looked at again at once.
void Context::_collectReleasedNodes(bool everyNode) {
    const bool rendering = _rendering.load();
    Node* removals = _collector.findRemovable(rendering, everyNode, currentFrame());
    while (removals) {
        for (Node* node = removals; node;) {
            Node* next = node->releaseMarks().nextRemoval;
            _remove(node);
            node = next;
        }
        removals = rendering ? nullptr : _collector.findRemovable(false, false, 0);
    }
    // What the removals cut stays to be reconsidered at the next collection.

    bool wake = _garbage.handOver();
    if (!_renderNotifications.empty()) {
        std::unique_lock lock(_notificationMutex, std::try_to_lock);
        if (lock.owns_lock()) {
            _notifications.insert(_notifications.end(), _renderNotifications.begin(),
                                  _renderNotifications.end());
            _renderNotifications.clear();
            wake = true;
        }
    }
    if (wake && !_wakePending.exchange(true) && _wakeUp)
        _wakeUp();
}

void Context::_remove(Node* node) {
    node->disconnectAll();
    _unmarkChanged(*node);
    _collector.untrack(*node);
    if (auto* source = dynamic_cast<ScheduledSourceNode*>(node); source && source->isListedActive())
        std::erase(_activeSources, source);
    std::erase(_automaticPulls, node);
    if (dynamic_cast<DelayNode*>(node))
        --_delayCount;
    const auto found = _nodes.find(node->id());
    if (found != _nodes.end() && found->second.get() == node)
        _garbage.dropNode(_nodes.extract(found)); // freed with the garbage, on the JavaScript thread
}

void Context::render(float* const* channels, uint32_t channelCount, uint64_t frames) {
    uint64_t written = 0;
    while (written < frames) {
        if (_positionInQuantum == kRenderQuantumFrames) {
            _outputBus.setChannels(channelCount);
            if (!renderQuantum(_outputBus))
                _outputBus.zero();
            _applyOutputGain();
            _positionInQuantum = 0;
        }
        const uint64_t count = std::min(kRenderQuantumFrames - _positionInQuantum, frames - written);
        const uint32_t lastChannel = _outputBus.channels() - 1;
        for (uint32_t c = 0; c < channelCount; ++c) {
            std::memcpy(channels[c] + written,
                        _outputBus.channel(std::min(c, lastChannel)) + _positionInQuantum,
                        count * sizeof(float));
        }
        _positionInQuantum += count;
        written += count;
    }
}

// Clips, then ramps from the last quantum's gain to the current one over this quantum.
void Context::_applyOutputGain() {
    const float gain = _outputGain.load(std::memory_order_relaxed);
    const float previous = _hasLastAppliedGain ? _lastAppliedGain : gain;
    _lastAppliedGain = gain;
    _hasLastAppliedGain = true;
    const uint32_t channels = _outputBus.channels();
    for (uint32_t c = 0; c < channels; ++c)
        vectorClip(_outputBus.channel(c));
    if (previous == 1.0f && gain == 1.0f)
        return;
    if (previous == gain) {
        for (uint32_t c = 0; c < channels; ++c)
            vectorScaleInPlace(_outputBus.channel(c), gain);
        return;
    }
    std::array<float, kRenderQuantumFrames> ramp;
    const float step = (gain - previous) * (1.0f / float(kRenderQuantumFrames));
    for (size_t i = 0; i < kRenderQuantumFrames; ++i)
        ramp[i] = previous + float(i + 1) * step;
    ramp[kRenderQuantumFrames - 1] = gain; // exactly, whatever the rounding of the steps
    for (uint32_t c = 0; c < channels; ++c)
        vectorMultiplyInPlace(_outputBus.channel(c), ramp.data());
}

} // namespace VLAudio
