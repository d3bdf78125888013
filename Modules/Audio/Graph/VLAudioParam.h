#pragma once

#include "Modules/Audio/Graph/VLAudioBus.h"
#include "Modules/Audio/Graph/VLAudioParamEventList.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

namespace VLAudio {

class Context;
class Node;

// A controllable value of a node (a gain, a frequency, a delay time): a default and a range, a timeline of
// automation events, a rate (a value per frame, or one per quantum) and an input to which node outputs
// are added. Each quantum its node asks it for 128 values.
//
// Belongs to its node. Everything but the value field runs on whichever thread holds the graph: the render
// thread, or the JavaScript thread while the context is not rendering. The value field is also read, and
// written ahead of a command, by the JavaScript thread.
class Param final {
public:
    using Event = ParamEvent;
    struct Input {
        Node* node;
        uint32_t output;
    };

    Param(Context& context, float defaultValue, float minimum, float maximum, bool aRate);
    Param(const Param&) = delete;
    Param& operator=(const Param&) = delete;

    float defaultValue() const { return _defaultValue; }
    float minimum() const { return _minimum; }
    float maximum() const { return _maximum; }
    bool isARate() const { return _aRate; }
    void setARate(bool aRate) { _aRate = aRate; }
    // The last computed value (frame 127 of the latest quantum).
    float value() const { return _value.load(std::memory_order_relaxed); }
    // The binding's write ahead of its setValue command, read back until the next quantum overwrites it.
    void storeValue(float value) { _value.store(value, std::memory_order_relaxed); }
    std::vector<Input>& inputs() { return _inputs; }
    const std::vector<Input>& inputs() const { return _inputs; }
    // The node whose parameter it is, set when the node adds it; null for a parameter on its own.
    Node* owner() const { return _owner; }
    void setOwner(Node* owner) { _owner = owner; }
    // Whether the last computed values are one value 128 times.
    bool isConstant() const { return _constant; }
    const float* values() const { return _values.data(); }

    // At once when nothing is scheduled or approaching, else as an event at `time`.
    void setValue(float value, double time);
    // After every event at or before its time; a second set-value event at one time replaces the first.
    // An event at a NaN time would break the timeline's order, so it is dropped.
    void insertEvent(Event event);
    void cancelScheduledValues(double time);
    void cancelAndHoldAtTime(double time);
    // The 128 values of the quantum that starts at `time` seconds.
    const float* compute(double time, float sampleRate);

private:
    template <typename Predicate>
    void _removeEvents(Predicate matches);
    void _advance(double time);
    float _evaluate(double time);
    size_t _fillRunningRamp(double time, double step, size_t from);
    void _settle(float value, double time);
    float _rampValueForHold(size_t index, double time);
    void _addInputs();
    void _clampValues();

    Context& _context;
    Node* _owner = nullptr;
    const float _defaultValue;
    const float _minimum;
    const float _maximum;
    bool _aRate;
    std::atomic<float> _value;
    std::vector<Input> _inputs;
    ParamEventList _events;
    float _intrinsicValue;
    float _currentValue;
    bool _hasStart = false;
    double _startTime = 0;
    float _startValue = 0;
    bool _rampStarted = false;
    bool _targetActive = false;
    double _targetStartTime = 0;
    float _targetStartValue = 0;
    float _targetValue = 0;
    double _timeConstant = 0;
    bool _constant = true;
    bool _filledWithConstant = false; // the values past the first hold the last constant filled in
    std::array<float, kRenderQuantumFrames> _values;
    Bus _inputBus{1};
};

// The value of a curve event at a position in [0, 1]; `fallback` when it has no points.
float VLAudioCurveValue(const Param::Event& event, double position, float fallback);

} // namespace VLAudio
