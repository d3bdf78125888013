/*
 * Implements a node's connections and its once-per-quantum pull. Each input keeps one source list
 * split in two parts. The first _awakeSources[input] entries are pulled. The rest belong to parked
 * nodes and matter only for their channel counts, which _parkedChannels keeps. connect, disconnect
 * and parking all preserve that split, and each change to a parked part recounts its channels.
 * pull() processes a node at most once per quantum, with _pulling guarding against cycles, and
 * then lets sleepIfQuiet() make it dormant. The context parks it at the end of the quantum and
 * wakes it again.
 */
#include "Modules/Audio/Graph/VLAudioNode.h"

#include "Modules/Audio/Graph/VLAudioContext.h"

#include <algorithm>
#include <span>

namespace VLAudio {

namespace {

// Silent input frames stop counting here, far past any tail.
constexpr uint64_t kLongSilence = uint64_t(1) << 62;

} // namespace

// Each input starts with no sources and an empty parked part, and each input and output bus starts
// mono.
Node::Node(Context& context, uint32_t inputs, uint32_t outputs)
    : _context(context), _inputSources(inputs), _awakeSources(inputs, 0), _parkedChannels(inputs, 0),
      _inputBuses(inputs, Bus(1)), _outputBuses(outputs, Bus(1)) {}

Node::~Node() = default;

void Node::setProperty(const std::string&, const PropertyValue&) {}

// The context is told only of a real change, so repeating the same value does nothing.
void Node::setReleased(bool released) {
    if (released == _released)
        return;
    _released = released;
    _context.releaseChanged(*this);
}

bool Node::canBeRemoved() {
    // Compared in double so that fractional tails work. For example, at 48000 Hz a 0.5 s tail
    // needs 24000 silent frames. A zero tail needs none, so a released, unfed node with no tail
    // can go at once.
    return _released && !_fed && double(_silentFrames) >= double(_context.sampleRate()) * tailTime();
}

bool Node::isQuiet() const {
    // Uses the same threshold on the frames for which every input was silent, which pullInputs
    // counts; the outputs must also be silent now.
    return outputsSilent() && double(_silentInputFrames) >= double(_context.sampleRate()) * tailTime();
}

bool Node::outputsSilent() const {
    return std::all_of(_outputBuses.begin(), _outputBuses.end(),
                       [](const Bus& bus) { return bus.isSilent(); });
}

// Outputs are silent when it goes dormant; zeroing them makes sure that readers find zeros too. Parking
// waits for the end of the quantum: the nodes it feeds may be going through their sources.
void Node::setDormant(bool dormant) {
    if (dormant == _dormant)
        return;
    _dormant = dormant;
    if (dormant) {
        for (Bus& bus : _outputBuses)
            bus.zero();
        // If the node wakes before the context calls park(), park() finds it no longer dormant and
        // does nothing.
        _context.parkLater(*this);
    } else if (_parked) {
        // Only a parked node has entries in the parked parts to move back; one woken before it was
        // parked needs nothing.
        _moveInDestinations(false);
    }
}

void Node::park() {
    if (_dormant && !_parked)
        _moveInDestinations(true);
}

// Each destination is one entry in that input's list: in the first part while not parked, else after.
void Node::_moveInDestinations(bool parking) {
    for (const Destination& destination : _destinations) {
        // Parameter destinations have no source list to split and are skipped.
        if (!destination.node)
            continue;
        std::vector<Source>& sources = destination.node->_inputSources[destination.input];
        uint32_t& awake = destination.node->_awakeSources[destination.input];
        const auto isThis = [&](const Source& source) {
            return source.node == this && source.output == destination.output;
        };
        // Parking searches the awake part and waking searches the parked part, so an entry already
        // in its target part is not found and is left alone.
        const auto first = sources.begin() + (parking ? 0 : awake);
        const auto last = parking ? sources.begin() + awake : sources.end();
        const auto found = std::find_if(first, last, isThis);
        if (found == last)
            continue;
        // Swapping with the boundary and moving the boundary by one keeps the split. For example,
        // with awake 3, parking the entry at index 0 swaps it with index 2 and leaves awake 2;
        // waking the entry at index 4 then swaps it with index 2 and makes awake 3.
        if (parking)
            std::iter_swap(found, sources.begin() + --awake);
        else
            std::iter_swap(found, sources.begin() + awake++);
        // The parked part changed, so its largest channel count is taken again.
        destination.node->_countParkedChannels(destination.input);
    }
    // Set even when no entry moved, so that park() and setDormant(false) see the node as parked.
    _parked = parking;
}

// A parked source is not processed, so its channel count holds until it leaves the part.
void Node::_countParkedChannels(uint32_t input) {
    const std::vector<Source>& sources = _inputSources[input];
    uint32_t channels = 0;
    // Only the entries after the awake part are read.
    for (size_t i = _awakeSources[input]; i < sources.size(); ++i)
        channels = std::max(channels, sources[i].node->outputBus(sources[i].output).channels());
    _parkedChannels[input] = channels;
}

template <typename Matches>
void Node::_removeSources(uint32_t input, Matches matches) {
    std::vector<Source>& sources = _inputSources[input];
    uint32_t& awake = _awakeSources[input];
    size_t kept = 0;
    uint32_t keptAwake = 0;
    // A stable compaction: kept entries keep their order, so awake ones stay ahead of parked ones,
    // and the new awake count is the number of kept entries that stood before the old boundary.
    // For example, A B | C D with awake 2, removing B, leaves A | C D with awake 1.
    for (size_t i = 0; i < sources.size(); ++i) {
        if (matches(sources[i]))
            continue;
        keptAwake += i < awake ? 1 : 0;
        sources[kept++] = sources[i];
    }
    sources.resize(kept);
    awake = keptAwake;
    // Recounted because a removed entry may have been the parked source with the most channels.
    _countParkedChannels(input);
}

bool Node::predecessorsDormant() const {
    uint32_t slot = 0, position = 0;
    // Parked sources are listed too, so each one counts. A node with no predecessors counts as
    // having every predecessor dormant.
    while (const Node* predecessor = nextPredecessor(slot, position)) {
        if (!predecessor->_dormant)
            return false;
    }
    return true;
}

bool Node::sleepIfQuiet() {
    if (!isQuiet())
        return false;
    // Going dormant now would break the rule that everything feeding a dormant node is dormant, so
    // the node stays awake.
    if (!predecessorsDormant())
        return true;
    setDormant(true);
    return false;
}

const Bus& Node::silentBus() {
    // A function-local static, built once on first use and shared by every node.
    static const Bus bus(1);
    return bus;
}

Param& Node::addParameter(float defaultValue, float minimum, float maximum, bool aRate) {
    // Parameters are held by unique_ptr, so the returned reference stays valid as _parameters
    // grows.
    Param& param =
        *_parameters.emplace_back(std::make_unique<Param>(_context, defaultValue, minimum, maximum, aRate));
    param.setOwner(this);
    return param;
}

double Node::currentTime() const {
    // For example, frame 96000 at 48000 Hz gives 2 s.
    return double(_context.currentFrame()) / double(_context.sampleRate());
}

const Bus* Node::pull(uint32_t output) {
    // An output past the last one reads the shared silence instead of failing.
    if (output >= outputCount())
        return &silentBus();
    const uint64_t quantum = _context.quantumIndex();
    // A dormant node returns its outputs, zeroed when it went dormant, without processing. A
    // second pull in the same quantum returns the bus already computed.
    if (_lastProcessedQuantum == quantum || _dormant)
        return &_outputBuses[output];
    if (_pulling) // a cycle without a delay came back here
        return &silentBus();
    _pulling = true;
    pullInputs();
    process();
    _context.countWork();
    // Marked only after processing, so a re-entry during processing hits the _pulling check rather
    // than the cached bus.
    _lastProcessedQuantum = quantum;
    _pulling = false;
    // Going dormant needs the outputs already silent, so the zeroing in setDormant changes nothing
    // in the bus returned.
    sleepIfQuiet();
    return &_outputBuses[output];
}

void Node::pullInputs() {
    const auto interpretation = ChannelInterpretation(_channelInterpretation);
    bool silent = true;
    for (uint32_t input = 0; input < inputCount(); ++input) {
        // Parked sources are silence: only their channel counts matter, kept aside.
        const std::span<const Source> sources(_inputSources[input].data(), _awakeSources[input]);
        // This is the floor of the channel search: 1 for an input with no sources, otherwise the
        // parked sources' largest count (0 when none is parked). For example, awake sources of 1
        // and 2 channels plus a parked 6-channel source give 6.
        uint32_t largest = _inputSources[input].empty() ? 1 : _parkedChannels[input];
        for (const Source& source : sources)
            largest = std::max(largest, source.node->pull(source.output)->channels());
        Bus& bus = _inputBuses[input];
        bus.setChannels(computedChannels(input, largest));
        bus.zero();
        for (const Source& source : sources)
            bus.sumFrom(*source.node->pull(source.output), interpretation);
        silent = silent && bus.isSilent();
    }
    // The min stops the count from overflowing: past kLongSilence it no longer grows, and any
    // sound on an input resets it to 0.
    _silentInputFrames = silent ? std::min(_silentInputFrames, kLongSilence) + kRenderQuantumFrames : 0;
}

uint32_t Node::computedChannels(uint32_t, uint32_t sourceChannels) const {
    // With a channel count of 2 and 6-channel sources, Max gives 6, ClampedMax 2 and Explicit 2.
    // With mono sources they give 1, 1 and 2. Any mode other than the first two acts as Explicit.
    switch (_channelCountMode) {
    case Max:
        return sourceChannels;
    case ClampedMax:
        return std::min(_channelCount, sourceChannels);
    default:
        return _channelCount;
    }
}

void Node::connect(uint32_t output, Node* node, uint32_t input) {
    // A null node, an out-of-range output or input, and an exact duplicate (below) are all ignored
    // without notice.
    if (!node || output >= outputCount() || input >= node->inputCount())
        return;
    for (const Destination& destination : _destinations) {
        if (destination.node == node && destination.output == output && destination.input == input)
            return;
    }
    _destinations.push_back({output, node, input, nullptr});
    std::vector<Source>& sources = node->_inputSources[input];
    sources.push_back({this, output});
    // The new entry lands at the end, in the parked part. A node that is not parked swaps it to
    // the first parked position and widens the awake part. A dormant node not yet parked therefore
    // joins the awake part, and park() moves it out later.
    if (!_parked)
        std::swap(sources.back(), sources[node->_awakeSources[input]++]);
    _context.connectionsChanged(*node);
    // Only an awake source wakes the destination, keeping everything downstream of an awake node
    // awake.
    if (!_dormant)
        _context.wake(*node);
}

void Node::connect(uint32_t output, Param* param) {
    if (!param || output >= outputCount())
        return;
    for (const Destination& destination : _destinations) {
        if (destination.param == param && destination.output == output)
            return;
    }
    _destinations.push_back({output, nullptr, 0, param});
    param->inputs().push_back({this, output});
    // A parameter with no owner has no node to notify or wake.
    if (Node* owner = param->owner()) {
        _context.connectionsChanged(*owner);
        if (!_dormant)
            _context.wake(*owner);
    }
}

// The predicates below cut the other end of each connection they remove; erase_if calls them once each.
void Node::disconnect(int32_t output, Node* node, int32_t input) {
    std::erase_if(_destinations, [&](const Destination& destination) {
        if (output >= 0 && destination.output != uint32_t(output))
            return false;
        // A parameter connection matches only when node is null, meaning every node; input is then
        // ignored.
        if (!destination.node) {
            if (node)
                return false;
            removeSource(destination.param->inputs(), this, destination.output);
            _context.parameterInputCut(*destination.param);
            return true;
        }
        // A node connection matches any node when node is null, and any input when input is
        // negative.
        if (node && (destination.node != node || (input >= 0 && destination.input != uint32_t(input))))
            return false;
        destination.node->_removeSources(destination.input, [&](const Source& source) {
            return source.node == this && source.output == destination.output;
        });
        _context.connectionsChanged(*destination.node);
        return true;
    });
}

void Node::disconnect(int32_t output, Param* param) {
    if (!param)
        return;
    std::erase_if(_destinations, [&](const Destination& destination) {
        if (destination.param != param || (output >= 0 && destination.output != uint32_t(output)))
            return false;
        removeSource(param->inputs(), this, destination.output);
        _context.parameterInputCut(*param);
        return true;
    });
}

// The lists walked are moved aside while the other ends cut their sides, then moved back empty: no copy
// is allocated and no storage freed, since this runs on the render thread when a node is removed.
void Node::disconnectAll() {
    // The outgoing connections are cut first, then the incoming ones.
    disconnect(-1, nullptr, -1);
    std::fill(_awakeSources.begin(), _awakeSources.end(), 0);
    std::fill(_parkedChannels.begin(), _parkedChannels.end(), 0);
    for (std::vector<Source>& list : _inputSources) {
        std::vector<Source> sources = std::move(list);
        // A moved-from vector is only valid but unspecified, so clear() makes it surely empty. The
        // source's disconnect then finds nothing to remove from this node's list.
        list.clear();
        for (const Source& source : sources)
            source.node->disconnect(int32_t(source.output), this, -1);
        sources.clear();
        list = std::move(sources);
    }
    for (const std::unique_ptr<Param>& param : _parameters) {
        // The same applies to parameters: each feeding node's disconnect erases from an emptied
        // list.
        std::vector<Param::Input> inputs = std::move(param->inputs());
        param->inputs().clear();
        for (const Param::Input& input : inputs)
            input.node->disconnect(int32_t(input.output), param.get());
        inputs.clear();
        param->inputs() = std::move(inputs);
    }
}

void Node::forgetConnections() {
    _destinations.clear();
    for (std::vector<Source>& sources : _inputSources)
        sources.clear();
    std::fill(_awakeSources.begin(), _awakeSources.end(), 0);
    std::fill(_parkedChannels.begin(), _parkedChannels.end(), 0);
    for (const std::unique_ptr<Param>& param : _parameters)
        param->inputs().clear();
}

bool Node::hasInputs() const {
    // Parked sources count as inputs too.
    for (const std::vector<Source>& sources : _inputSources) {
        if (!sources.empty())
            return true;
    }
    for (const std::unique_ptr<Param>& param : _parameters) {
        if (!param->inputs().empty())
            return true;
    }
    return false;
}

Node* Node::nextPredecessor(uint32_t& slot, uint32_t& position) const {
    const auto inputs = uint32_t(_inputSources.size());
    // Slot runs over the inputs and then the parameters; when a list is exhausted, slot moves on
    // and position resets to 0. A node that feeds through two inputs is returned once for each.
    for (; slot < inputs + _parameters.size(); ++slot, position = 0) {
        if (slot < inputs) {
            if (position < _inputSources[slot].size())
                return _inputSources[slot][position++].node;
        } else if (const std::vector<Param::Input>& feeding = _parameters[slot - inputs]->inputs();
                   position < feeding.size()) {
            return feeding[position++].node;
        }
    }
    return nullptr;
}

Node* Node::nextSuccessor(uint32_t& position) const {
    while (position < _destinations.size()) {
        const Destination& destination = _destinations[position++];
        // A parameter connection yields the parameter's owner; a parameter with no owner is
        // skipped.
        if (Node* next = destination.node ? destination.node : destination.param->owner())
            return next;
    }
    return nullptr;
}

void removeSource(std::vector<Param::Input>& inputs, Node* node, uint32_t output) {
    // Every matching entry goes, duplicates included.
    std::erase_if(inputs,
                  [&](const Param::Input& input) { return input.node == node && input.output == output; });
}

} // namespace VLAudio
