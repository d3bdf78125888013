#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace VLAudio {

// One automation event of a parameter (Param::Event).
struct ParamEvent {
    enum Kind : uint32_t {
        SetValue = 0,
        LinearRamp = 1,
        ExponentialRamp = 2,
        Target = 3,
        ValueCurve = 4,
        Hold = 5
    };

    uint32_t kind = SetValue;
    double time = 0; // seconds of context time: when a value is set, a ramp ends, an approach or curve starts
    float value = 0; // the value to set, the ramp's end value or the target value
    double timeConstant = 0;                   // target only
    double duration = 0;                       // value curve only
    std::shared_ptr<std::vector<float>> curve; // value curve only, shared with the binding that made it
    double curveFraction = 1.0;                // the part of the curve in use

    bool isRamp() const { return kind == LinearRamp || kind == ExponentialRamp; }
};

// A parameter's timeline, ordered by time. Consumed events leave from the front without freeing anything
// and the storage is kept, so the render thread allocates only when the timeline grows past its largest
// size so far. Used by whichever thread holds the graph, like the parameter.
class ParamEventList final {
public:
    ParamEventList();

    bool empty() const { return _front == _events.size(); }
    size_t size() const { return _events.size() - _front; }
    ParamEvent& front() { return _events[_front]; }
    ParamEvent& operator[](size_t index) { return _events[_front + index]; }
    const ParamEvent& operator[](size_t index) const { return _events[_front + index]; }

    // The index after every event whose time is at or before `time`.
    size_t upperBound(double time) const;
    void insert(size_t index, ParamEvent event);
    // Drops the front event, which owns no curve any more.
    void popFront();

    // Removes the events that match, keeping the order of the rest; `willRemove` sees each first.
    template <typename Predicate, typename Visitor>
    void removeIf(Predicate matches, Visitor willRemove) {
        size_t kept = _front;
        for (size_t i = _front; i < _events.size(); ++i) {
            if (matches(_events[i])) {
                willRemove(_events[i]);
                continue;
            }
            if (kept != i)
                _events[kept] = std::move(_events[i]);
            ++kept;
        }
        _events.resize(kept);
        _compactIfDrained();
    }

private:
    void _compactIfDrained();

    std::vector<ParamEvent> _events;
    size_t _front = 0; // events before it have been consumed
};

} // namespace VLAudio
