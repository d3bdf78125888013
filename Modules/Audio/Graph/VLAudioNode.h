#pragma once

#include "Modules/Audio/Graph/VLAudioBus.h"
#include "Modules/Audio/Graph/VLAudioParam.h"
#include "Modules/Audio/Graph/VLAudioPropertyValue.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace VLAudio {

class Context;

// The base of every processing block of the graph: numbered inputs and outputs, connections to other
// nodes' inputs and to parameters, the channel-count policy of its inputs, its parameters, and the pull
// by which the render thread evaluates the graph backwards from the destination once per quantum.
//
// Made on the JavaScript thread and freed there (the context hands removed nodes back). Everything else
// runs on whichever thread holds the graph: the render thread, or the JavaScript thread while the context
// is not rendering. A node holds no lock.
class Node {
public:
    enum ChannelCountMode : uint32_t { Max = 0, ClampedMax = 1, Explicit = 2 };
    struct Source {
        Node* node;
        uint32_t output;
    };
    struct Destination {
        uint32_t output;
        Node* node; // null for a parameter connection
        uint32_t input;
        Param* param; // null for a node connection
    };
    // What a graph walk (ComponentWalk) keeps in each node, so that walking allocates nothing.
    struct WalkMarks {
        uint64_t pass = 0; // the walk that last reached the node
        uint32_t index = 0;
        uint32_t low = 0;
        uint32_t slot = 0;     // the next predecessor to follow: an input, then a parameter
        uint32_t position = 0; // within that input's sources or that parameter's inputs
        Node* parent = nullptr;
        Node* next = nullptr; // below on the walk's stack, then the next member of its component
        Node* root = nullptr; // its component's root, once the component is finished
        bool onStack = false;
    };
    // The context's bookkeeping of a released node (NodeCollector).
    struct ReleaseMarks {
        Node* previous = nullptr; // the released list
        Node* next = nullptr;
        Node* nextCandidate = nullptr;
        Node* nextRemoval = nullptr;
        uint64_t unfedSince = kNeverUnfed; // the frame from which nothing outside its cycle fed it
        Node* previousWaiting = nullptr;   // the list of those whose tail is playing out
        Node* nextWaiting = nullptr;
        bool waiting = false;
        bool candidate = false;
        bool removing = false;
    };
    static constexpr uint64_t kNeverUnfed = std::numeric_limits<uint64_t>::max();
    // The context's bookkeeping of connection changes (which delays close a cycle) and of wake-ups.
    struct ChangeMarks {
        Node* previous = nullptr; // the list of nodes whose inputs changed
        Node* next = nullptr;
        bool changed = false;
        uint64_t reachedPass = 0; // the last analysis that reached the node downstream of a change
        Node* nextReached = nullptr;
        Node* nextWaking = nullptr;  // the wake-up's stack
        Node* nextParking = nullptr; // the nodes gone dormant in this quantum
    };

    Node(Context& context, uint32_t inputs, uint32_t outputs);
    virtual ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    // The output's bus for the current quantum, processing the node at most once per quantum.
    virtual const Bus* pull(uint32_t output);
    virtual void process() = 0;
    virtual double tailTime() const { return 0.0; }
    // Names a node does not know are ignored.
    virtual void setProperty(const std::string& name, const PropertyValue& value);
    virtual bool canBeRemoved();
    // Whether its output is silence that stays silence while what feeds it is silent: outputs silent and
    // inputs silent for its tail time.
    virtual bool isQuiet() const;
    bool outputsSilent() const;

    Context& context() const { return _context; }
    uint32_t id() const { return _id; }
    void setId(uint32_t id) { _id = id; }
    uint32_t channelCount() const { return _channelCount; }
    void setChannelCount(uint32_t count) { _channelCount = count; }
    uint32_t channelCountMode() const { return _channelCountMode; }
    void setChannelCountMode(uint32_t mode) { _channelCountMode = mode; }
    uint32_t channelInterpretation() const { return _channelInterpretation; }
    void setChannelInterpretation(uint32_t interpretation) { _channelInterpretation = interpretation; }
    const std::vector<std::unique_ptr<Param>>& parameters() const { return _parameters; }
    bool isReleased() const { return _released; }
    // Tells the context, which keeps released nodes apart.
    void setReleased(bool released);
    // Whether something outside the node's own cycle still feeds it, as the context last found.
    void setFed(bool fed) { _fed = fed; }
    uint64_t silentFrames() const { return _silentFrames; }
    void setSilentFrames(uint64_t frames) { _silentFrames = frames; }

    uint32_t inputCount() const { return uint32_t(_inputSources.size()); }
    uint32_t outputCount() const { return uint32_t(_outputBuses.size()); }
    const std::vector<Source>& inputSources(uint32_t input) const { return _inputSources[input]; }
    const std::vector<Destination>& destinations() const { return _destinations; }
    Bus& inputBus(uint32_t input) { return _inputBuses[input]; }
    Bus& outputBus(uint32_t output) { return _outputBuses[output]; }

    void connect(uint32_t output, Node* node, uint32_t input);
    void connect(uint32_t output, Param* param);
    // A negative output or input means every one; a null node means every node and every input, and then
    // the parameter connections of the output(s) too.
    void disconnect(int32_t output, Node* node, int32_t input);
    void disconnect(int32_t output, Param* param);
    // Cuts every connection from and to this node and its parameters.
    void disconnectAll();
    // Empties this node's own lists without touching the other ends: for a graph being destroyed whole,
    // whose connections would otherwise keep cycles of nodes.
    void forgetConnections();
    bool hasInputs() const;
    // The next node that feeds this one through an input or a parameter, from the cursor (slot,
    // position), which it advances; null after the last. Start both at 0.
    Node* nextPredecessor(uint32_t& slot, uint32_t& position) const;
    // The next node that this one feeds, through an input or a parameter, from `position` (start at 0),
    // which it advances; null after the last.
    Node* nextSuccessor(uint32_t& position) const;
    // A dormant node is not processed: its outputs hold silence until something upstream wakes it (the
    // context). Everything that feeds a dormant node is dormant, so everything downstream of a node that
    // is awake is awake. The nodes it feeds keep it after their other sources, where their pull does not
    // look, from the end of the quantum in which it went dormant (park) until it wakes.
    bool isDormant() const { return _dormant; }
    void setDormant(bool dormant);
    void park();
    bool predecessorsDormant() const;
    // Dormant once quiet with every predecessor dormant; true when it is quiet but something feeds it.
    bool sleepIfQuiet();
    ChangeMarks& changeMarks() { return _changeMarks; }
    const ChangeMarks& changeMarks() const { return _changeMarks; }
    WalkMarks& walkMarks() { return _walkMarks; }
    const WalkMarks& walkMarks() const { return _walkMarks; }
    ReleaseMarks& releaseMarks() { return _releaseMarks; }
    // The channel count of an input whose sources have at most `sourceChannels` channels.
    uint32_t computedChannels(uint32_t input, uint32_t sourceChannels) const;
    void pullInputs();

    // One mono bus of silence for every context, read where a cycle comes back to a node being pulled.
    static const Bus& silentBus();

protected:
    Param& addParameter(float defaultValue, float minimum, float maximum, bool aRate);
    // The context time of the current quantum's first frame.
    double currentTime() const;
    uint64_t lastProcessedQuantum() const { return _lastProcessedQuantum; }
    void setLastProcessedQuantum(uint64_t quantum) { _lastProcessedQuantum = quantum; }
    bool isPulling() const { return _pulling; }
    void setPulling(bool pulling) { _pulling = pulling; }

private:
    // Removes the sources `matches` accepts from an input, keeping those not parked first.
    template <typename Matches>
    void _removeSources(uint32_t input, Matches matches);
    // Moves this node's entries in the source lists it is in between the two parts.
    void _moveInDestinations(bool parking);
    void _countParkedChannels(uint32_t input);

    Context& _context;
    uint32_t _id = 0;
    uint32_t _channelCount = 2;
    uint32_t _channelCountMode = Max;
    uint32_t _channelInterpretation = uint32_t(ChannelInterpretation::Speakers);
    std::vector<std::unique_ptr<Param>> _parameters;
    bool _released = false;
    bool _fed = true;
    uint64_t _silentFrames = 0;
    std::vector<std::vector<Source>> _inputSources;
    std::vector<uint32_t> _awakeSources;   // per input
    std::vector<uint32_t> _parkedChannels; // per input: the most channels of a parked source, 0 for none
    std::vector<Destination> _destinations;
    std::vector<Bus> _inputBuses;
    std::vector<Bus> _outputBuses;
    uint64_t _lastProcessedQuantum = std::numeric_limits<uint64_t>::max();
    bool _pulling = false;
    bool _dormant = false;
    bool _parked = false;
    uint64_t _silentInputFrames = 0; // frames for which every input was silent, up to a limit
    WalkMarks _walkMarks;
    ReleaseMarks _releaseMarks;
    ChangeMarks _changeMarks;
};

// Removes every input {node, output} from a parameter's input list.
void removeSource(std::vector<Param::Input>& inputs, Node* node, uint32_t output);

} // namespace VLAudio
