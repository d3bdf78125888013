#include "Modules/Audio/Graph/VLAudioParam.h"

#include "Modules/Audio/Graph/VLAudioContext.h"
#include "Modules/Audio/Graph/VLAudioNode.h"

#include <cmath>
#include <optional>

namespace VLAudio {

namespace {

// Clamps to [0, 1], reading NaN (an infinite span over an infinite distance) as the start.
double clampUnit(double x) {
    return x > 1 ? 1 : (x > 0 ? x : 0);
}

Param::Event makeEvent(uint32_t kind, double time, float value) {
    Param::Event made;
    made.kind = kind;
    made.time = time;
    made.value = value;
    return made;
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
    const double span = ramp.time - startTime;
    const float x = span > 0 ? float(clampUnit((time - startTime) / span)) : 1.0f;
    if (ramp.kind == Event::LinearRamp)
        return startValue + (ramp.value - startValue) * x;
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
        const Event& ramp = _events.front();
        const double span = ramp.time - _startTime;
        const double x = span > 0 ? clampUnit((time - _startTime) / span) : 1;
        if (ramp.kind == Event::LinearRamp)
            value = _startValue + float(x) * (ramp.value - _startValue);
        else if (_startValue * ramp.value <= 0)
            value = _startValue; // held until the ramp's end, then a jump
        else
            value = _startValue * float(std::pow(double(ramp.value) / double(_startValue), x));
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

const float* Param::compute(double time, float sampleRate) {
    if (_events.empty() && !_targetActive) {
        vectorFill(_values.data(), _intrinsicValue);
        _constant = true;
    } else if (_aRate) {
        const double step = 1.0 / double(sampleRate);
        for (size_t i = 0; i < kRenderQuantumFrames; ++i)
            _values[i] = _evaluate(time + double(i) * step);
        _constant = false;
    } else {
        vectorFill(_values.data(), _evaluate(time));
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
    if (_aRate) {
        vectorAdd(_values.data(), added);
        _constant = false;
    } else {
        vectorFill(_values.data(), _values[0] + added[0]);
    }
}

void Param::_clampValues() {
    const auto clamp = [this](float v) {
        if (std::isnan(v))
            return _defaultValue;
        return v < _minimum ? _minimum : (v > _maximum ? _maximum : v);
    };
    if (_constant) {
        vectorFill(_values.data(), clamp(_values[0]));
        return;
    }
    for (float& v : _values)
        v = clamp(v);
}

} // namespace VLAudio
