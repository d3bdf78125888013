#include "Modules/Audio/Graph/VLAudioParam.h"

#include "Modules/Audio/Graph/VLAudioContext.h"
#include "Modules/Audio/Graph/VLAudioNode.h"

#include <bit>
#include <cmath>
#include <optional>

namespace VLAudio {

namespace {

// Clamps to [0, 1], reading NaN (an infinite span over an infinite distance) as the start. Written as the
// processor's max and min, the first of which turns NaN into 0.
double clampUnit(double x) {
    const double clamped = x > 0 ? x : 0;
    return 1 < clamped ? 1 : clamped;
}

Param::Event makeEvent(uint32_t kind, double time, float value) {
    Param::Event made;
    made.kind = kind;
    made.time = time;
    made.value = value;
    return made;
}

// Where `time` lies in a ramp from `startTime` over `span` seconds: 0 at its start, 1 at its end and after,
// and 1 throughout a span that is not positive.
double rampPosition(double startTime, double span, double time) {
    return span > 0 ? clampUnit((time - startTime) / span) : 1;
}

inline float linearRampValue(double position, float startValue, float endValue) {
    return startValue + float(position) * (endValue - startValue);
}

// The value at `time` of a started ramp from (startTime, startValue) to the event's end. An exponential
// ramp from 0 or across 0 holds its start value until its end, then jumps.
float rampValue(const Param::Event& ramp, double startTime, float startValue, double time) {
    const double position = rampPosition(startTime, ramp.time - startTime, time);
    if (ramp.kind == Param::Event::LinearRamp)
        return linearRampValue(position, startValue, ramp.value);
    if (startValue * ramp.value <= 0)
        return startValue;
    return startValue * float(std::pow(double(ramp.value) / double(startValue), position));
}

// NaN becomes the default; everything else is clamped to the range. Written as the processor's max and min
// (whose NaN operand falls through to the check), so that the loop below vectorises to them.
inline float clampedValue(float value, float defaultValue, float minimum, float maximum) {
    float clamped = minimum > value ? minimum : value;
    clamped = maximum < clamped ? maximum : clamped;
    return value == value ? clamped : defaultValue;
}

void clampValues(float* __restrict values, size_t count, float defaultValue, float minimum, float maximum) {
    for (size_t i = 0; i < count; ++i)
        values[i] = clampedValue(values[i], defaultValue, minimum, maximum);
}

// How close an approach must come to its target, relative to the target (absolute below magnitude 1).
constexpr float kTargetTolerance = 1e-7f;

} // namespace

float VLAudioCurveValue(const Param::Event& event, double position, float fallback) {
    if (!event.curve || event.curve->empty())
        return fallback;
    const std::vector<float>& points = *event.curve;
    const size_t count = points.size();
    double p = clampUnit(position) * event.curveFraction * double(count - 1);
    if (!(p > 0))
        p = 0;
    const double k = std::floor(p);
    if (k + 1 < double(count)) {
        const size_t index = size_t(k);
        return points[index] + float(p - k) * (points[index + 1] - points[index]);
    }
    return points[count - 1];
}

Param::Param(Context& context, float defaultValue, float minimum, float maximum, bool aRate)
    : _context(context), _defaultValue(defaultValue), _minimum(minimum), _maximum(maximum), _aRate(aRate),
      _value(defaultValue), _intrinsicValue(defaultValue), _currentValue(defaultValue) {
    _values.fill(defaultValue);
}

void Param::setValue(float value, double time) {
    if (_events.empty() && !_targetActive) {
        _intrinsicValue = _currentValue = value;
        _hasStart = true;
        _startTime = time;
        _startValue = value;
        return;
    }
    insertEvent(makeEvent(Event::SetValue, time, value));
}

void Param::insertEvent(Event event) {
    if (std::isnan(event.time) || event.kind > Event::Hold) {
        if (event.curve)
            _context.retire(std::move(event.curve));
        return;
    }
    const size_t index = _events.upperBound(event.time);
    if (event.kind == Event::SetValue && index > 0) {
        Event& previous = _events[index - 1];
        if (previous.kind == Event::SetValue && previous.time == event.time) {
            previous.value = event.value;
            return;
        }
    }
    _events.insert(index, std::move(event));
}

template <typename Predicate>
void Param::_removeEvents(Predicate matches) {
    _events.removeIf(matches, [&](Event& event) {
        if (event.curve)
            _context.retire(std::move(event.curve));
    });
}

void Param::cancelScheduledValues(double time) {
    const bool rampRunning = !_events.empty() && _rampStarted;
    _removeEvents([time](const Event& event) {
        return event.time >= time || (event.kind == Event::ValueCurve && event.time + event.duration > time);
    });
    if (rampRunning && (_events.empty() || !_events.front().isRamp())) {
        _rampStarted = false;
        _intrinsicValue = _currentValue;
        _hasStart = true;
        _startValue = _currentValue;
    }
}

void Param::cancelAndHoldAtTime(double time) {
    std::optional<Event> keptRamp;
    if (!_events.empty()) {
        const size_t next = _events.upperBound(time);
        if (next < _events.size() && _events[next].isRamp())
            keptRamp = makeEvent(_events[next].kind, time, _rampValueForHold(next, time));
    }
    for (size_t i = 0; i < _events.size(); ++i) {
        Event& event = _events[i];
        const bool running =
            event.kind == Event::ValueCurve && time >= event.time && event.time + event.duration > time;
        if (running && event.curve && event.curve->size() >= 2) {
            event.curveFraction = (time - event.time) / event.duration * event.curveFraction;
            event.duration = time - event.time;
        }
    }
    _removeEvents([time](const Event& event) { return event.time > time; });
    if (keptRamp)
        insertEvent(std::move(*keptRamp));
    insertEvent(makeEvent(Event::Hold, time, 0));
}

// The value at `time` of the ramp at `index`, which ends after `time`.
float Param::_rampValueForHold(size_t index, double time) {
    const Event& ramp = _events[index];
    double startTime = time;
    float startValue = _currentValue;
    if (index > 0) {
        const Event& previous = _events[index - 1];
        const bool curve = previous.kind == Event::ValueCurve;
        startTime = curve ? previous.time + previous.duration : previous.time;
        startValue = curve ? VLAudioCurveValue(previous, 1.0, previous.value) : previous.value;
    } else if (_rampStarted || _hasStart) {
        startTime = _startTime;
        startValue = _startValue;
    }
    // In f32 here, unlike the evaluation's f64 power.
    const float x = float(rampPosition(startTime, ramp.time - startTime, time));
    if (ramp.kind == Event::LinearRamp)
        return linearRampValue(x, startValue, ramp.value);
    return startValue * ramp.value > 0 ? startValue * std::pow(ramp.value / startValue, x) : startValue;
}

void Param::_settle(float value, double time) {
    _intrinsicValue = _currentValue = value;
    _hasStart = true;
    _startTime = time;
    _startValue = value;
    _rampStarted = false;
    _targetActive = false;
}

void Param::_advance(double time) {
    while (!_events.empty()) {
        Event& event = _events.front();
        switch (event.kind) {
        case Event::SetValue:
        case Event::Hold:
            if (event.time > time)
                return;
            _settle(event.kind == Event::SetValue ? event.value : _currentValue, event.time);
            break;
        case Event::LinearRamp:
        case Event::ExponentialRamp:
            if (event.time > time) {
                if (_rampStarted)
                    return;
                if (_targetActive || !_hasStart) {
                    _startTime = time;
                    _startValue = _currentValue;
                }
                _rampStarted = true;
                _targetActive = false;
                return;
            }
            _settle(event.value, event.time);
            break;
        case Event::Target:
            if (event.time > time)
                return;
            _targetActive = true;
            _targetStartTime = event.time;
            _targetStartValue = _currentValue;
            _targetValue = event.value;
            _timeConstant = event.timeConstant;
            _rampStarted = false;
            break;
        case Event::ValueCurve:
            if (event.time > time || event.time + event.duration > time)
                return;
            _settle(VLAudioCurveValue(event, 1.0, _currentValue), event.time + event.duration);
            _context.retire(std::move(event.curve));
            break;
        }
        _events.popFront();
    }
}

float Param::_evaluate(double time) {
    _advance(time);
    float value;
    if (!_events.empty() && _rampStarted && _events.front().isRamp()) {
        value = rampValue(_events.front(), _startTime, _startValue, time);
    } else if (!_events.empty() && _events.front().kind == Event::ValueCurve &&
               time >= _events.front().time) {
        const Event& curve = _events.front();
        const double x = curve.duration > 0 ? (time - curve.time) / curve.duration : 1;
        value = VLAudioCurveValue(curve, x, _currentValue);
    } else if (_targetActive) {
        value = _timeConstant <= 0
                    ? _targetValue
                    : _targetValue + float(std::exp(-(time - _targetStartTime) / _timeConstant)) *
                                         (_targetStartValue - _targetValue);
        if (_events.empty() &&
            std::fabs(value - _targetValue) <= std::max(std::fabs(_targetValue), 1.0f) * kTargetTolerance) {
            _targetActive = false;
            _intrinsicValue = _targetValue;
            value = _targetValue;
        }
    } else {
        value = _intrinsicValue;
    }
    _currentValue = value;
    return value;
}

// A constant quantum is one value in values[0] until _clampValues() copies it over the rest.
const float* Param::compute(double time, float sampleRate) {
    if (_events.empty() && !_targetActive) {
        _values[0] = _intrinsicValue;
        _constant = true;
    } else if (_aRate) {
        const double step = 1.0 / double(sampleRate);
        for (size_t i = 0; i < kRenderQuantumFrames;) {
            _values[i] = _evaluate(time + double(i) * step);
            i = _fillRunningRamp(time, step, i + 1);
        }
        _constant = false;
    } else {
        _values[0] = _evaluate(time);
        _constant = true;
    }
    if (!_inputs.empty())
        _addInputs();
    _clampValues();
    _value.store(_values[kRenderQuantumFrames - 1], std::memory_order_relaxed);
    return _values.data();
}

// Node outputs connected to the parameter, mixed down to mono; a k-rate parameter takes the first sample.
void Param::_addInputs() {
    _inputBus.setChannels(1);
    _inputBus.zero();
    for (const Input& input : _inputs)
        _inputBus.sumFrom(*input.node->pull(input.output), ChannelInterpretation::Speakers);
    if (_inputBus.isSilent())
        return;
    const float* added = _inputBus.channel(0);
    if (!_aRate) {
        _values[0] += added[0];
        return;
    }
    if (_constant)
        vectorFill(_values.data(), _values[0]);
    vectorAdd(_values.data(), added);
    _constant = false;
}

// When a started ramp runs past the quantum's last frame, nothing on the timeline changes within the
// quantum: the values from `from` on are the ramp's, exactly as _evaluate() gives them, without the
// timeline's steps. Returns the next frame to evaluate.
size_t Param::_fillRunningRamp(double time, double step, size_t from) {
    if (from == kRenderQuantumFrames || _events.empty() || !_rampStarted)
        return from;
    const Event& ramp = _events.front();
    if (!ramp.isRamp() || !(ramp.time > time + double(kRenderQuantumFrames - 1) * step))
        return from;
    const double span = ramp.time - _startTime;
    float* __restrict values = _values.data();
    if (ramp.kind == Event::LinearRamp && span > 0) {
        // Hoisted, and counted in int, which converts to double in vectors, so that the loop vectorises.
        const double startTime = _startTime;
        const float startValue = _startValue, endValue = ramp.value;
        for (int i = int(from); i < int(kRenderQuantumFrames); ++i) {
            const double position = clampUnit((time + double(i) * step - startTime) / span);
            values[i] = linearRampValue(position, startValue, endValue);
        }
        _currentValue = values[kRenderQuantumFrames - 1];
        return kRenderQuantumFrames;
    }
    for (size_t i = from; i < kRenderQuantumFrames; ++i)
        values[i] = rampValue(ramp, _startTime, _startValue, time + double(i) * step);
    _currentValue = values[kRenderQuantumFrames - 1];
    return kRenderQuantumFrames;
}

void Param::_clampValues() {
    if (_constant) {
        const float value = clampedValue(_values[0], _defaultValue, _minimum, _maximum);
        // A value held from quantum to quantum is copied over the rest once, not every quantum.
        if (_filledWithConstant &&
            std::bit_cast<uint32_t>(value) == std::bit_cast<uint32_t>(_values[kRenderQuantumFrames - 1])) {
            _values[0] = value;
            return;
        }
        vectorFill(_values.data(), value);
        _filledWithConstant = true;
        return;
    }
    _filledWithConstant = false;
    clampValues(_values.data(), kRenderQuantumFrames, _defaultValue, _minimum, _maximum);
}

} // namespace VLAudio
