/*
 * Pans its input to stereo by where the source sits relative to the context's listener. process
 * calls _targetGains, which reads the first frame of the six parameters and the listener's
 * position, forward and up vectors. It turns them into an azimuth folded into the front half, a
 * pair of equal-power left and right gains, and one total gain from the distance model and the
 * sound cone. _mix then ramps each gain linearly across the quantum, starting from the values kept
 * in _previous. _previous turns NaN after a silent input, so the next audible quantum starts
 * straight at its targets.
 */
#include "Modules/Audio/Nodes/VLAudioPannerNode.h"

#include "Modules/Audio/Graph/VLAudioContext.h"
#include "Modules/Audio/Graph/VLAudioListenerNode.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace VLAudio {

namespace {

constexpr double kDegreesPerRadian = 180 / std::numbers::pi;

struct Vector {
    double x, y, z;

    Vector operator-(const Vector& other) const { return {x - other.x, y - other.y, z - other.z}; }
    Vector operator*(double factor) const { return {x * factor, y * factor, z * factor}; }
    double dot(const Vector& other) const { return x * other.x + y * other.y + z * other.z; }
    Vector cross(const Vector& other) const {
        return {y * other.z - z * other.y, z * other.x - x * other.z, x * other.y - y * other.x};
    }
    double length() const { return std::sqrt(dot(*this)); }
    // The unit vector along this one; the zero vector stays as it is.
    Vector normalized() const {
        const double size = length();
        return size > 0 ? *this * (1 / size) : *this;
    }
    bool isZero() const { return x == 0 && y == 0 && z == 0; }
};

// The angle between two unit vectors, in degrees.
double angleBetween(const Vector& a, const Vector& b) {
    // Rounding can push the dot product of two unit vectors just past ±1, where acos would give
    // NaN.
    return std::acos(std::clamp(a.dot(b), -1.0, 1.0)) * kDegreesPerRadian;
}

// Degrees clockwise from straight ahead as the listener hears them: 0 ahead, 90 to the right, -90 to the
// left; 0 when the source is where the listener is.
double azimuthOf(const Vector& toSource, const Vector& forward, const Vector& up) {
    const double distance = toSource.length();
    if (!(distance > 0))
        return 0;
    const Vector right = forward.cross(up).normalized();
    const Vector ahead = forward.normalized();
    // Taken again as right × ahead so that it is perpendicular to ahead even when the listener's
    // up is not.
    const Vector above = right.cross(ahead);
    const Vector direction = toSource * (1 / distance);
    // A source straight above or below projects to the zero vector, whose angle to right reads as
    // 90, so its azimuth comes out as 0, straight ahead.
    const Vector projected = (direction - above * direction.dot(above)).normalized();
    // The angle from right is 0 for a source on the right and 90 ahead; behind, it becomes 360
    // minus that. For example, behind-right at 45 becomes 315, and 450 − 315 gives 135.
    double azimuth = angleBetween(projected, right);
    if (projected.dot(ahead) < 0)
        azimuth = 360 - azimuth;
    return azimuth >= 0 && azimuth <= 270 ? 90 - azimuth : 450 - azimuth;
}

// Reads three consecutive listener parameters, so X, Y and Z must follow each other in
// ListenerNode's enum.
Vector listenerVector(const ListenerNode& listener, uint32_t first) {
    return {listener.currentValue(ListenerNode::Parameter(first)),
            listener.currentValue(ListenerNode::Parameter(first + 1)),
            listener.currentValue(ListenerNode::Parameter(first + 2))};
}

// A gain that starts where the previous quantum ended (or at the target after silence) and reaches the
// target on the quantum's last frame.
struct Ramp {
    float from, to;
    float at(float fraction) const { return from + (to - from) * fraction; }
};
Ramp rampTo(float previous, float target) {
    // With NaN (after silence) there is no ramp: from equals to, and the quantum plays at the
    // target throughout.
    return {std::isnan(previous) ? target : previous, target};
}

} // namespace

PannerNode::PannerNode(Context& context) : Node(context, 1, 1) {
    setChannelCountMode(ClampedMax);
    // Position 0, 0, 0 and orientation 1, 0, 0, unbounded.
    for (float initial : {0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f})
        addParameter(initial, -kMaxFloat, kMaxFloat, true);
}

void PannerNode::setProperty(const std::string& name, const PropertyValue& value) {
    if (name == "distanceModel") {
        if (value.string == "linear")
            _distanceModel = Linear;
        else if (value.string == "inverse")
            _distanceModel = Inverse;
        else if (value.string == "exponential")
            _distanceModel = Exponential;
        return;
    }
    // Pointers to members paired with the names below by index; a name matching neither list
    // changes nothing, and neither does an unknown distance model.
    double PannerNode::*const fields[] = {&PannerNode::_refDistance,    &PannerNode::_maxDistance,
                                          &PannerNode::_rolloffFactor,  &PannerNode::_coneInnerAngle,
                                          &PannerNode::_coneOuterAngle, &PannerNode::_coneOuterGain};
    const char* const names[] = {"refDistance",    "maxDistance",    "rolloffFactor",
                                 "coneInnerAngle", "coneOuterAngle", "coneOuterGain"};
    for (size_t index = 0; index < std::size(names); ++index) {
        if (name == names[index])
            this->*fields[index] = value.number;
    }
}

void PannerNode::process() {
    const bool stereo = inputBus(0).channels() == 2;
    bool leftSide = false;
    // Worked out before the silence check, so the parameters and the listener are read every
    // quantum, silent or not.
    const Gains target = _targetGains(stereo, leftSide);
    Bus& output = outputBus(0);
    output.setChannels(2);
    if (inputBus(0).isSilent()) {
        output.zero();
        _previous = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::quiet_NaN(),
                     std::numeric_limits<float>::quiet_NaN()};
        return;
    }
    _mix(target, leftSide);
    // The ramp ends exactly on the target, so the target is where the next quantum starts.
    _previous = target;
    output.setSilent(false);
}

PannerNode::Gains PannerNode::_targetGains(bool stereo, bool& leftSide) {
    const double time = currentTime();
    const float sampleRate = context().sampleRate();
    float firstValues[6];
    // Only each parameter's first frame is used; a-rate changes within the quantum are ignored.
    for (uint32_t index = 0; index < 6; ++index)
        firstValues[index] = parameter(index).compute(time, sampleRate)[0];
    const Vector source{firstValues[0], firstValues[1], firstValues[2]};
    const Vector orientation{firstValues[3], firstValues[4], firstValues[5]};
    ListenerNode& listener = *context().listener();
    listener.update();
    const Vector position = listenerVector(listener, ListenerNode::PositionX);
    const Vector forward = listenerVector(listener, ListenerNode::ForwardX);
    const Vector up = listenerVector(listener, ListenerNode::UpX);

    const Vector toSource = source - position;
    double azimuth = azimuthOf(toSource, forward, up);
    double gain = _distanceGain(toSource.length());
    // The cone is skipped for a zero orientation, or when both angles are at least 360, which is
    // the default, since then every direction is inside the inner cone.
    if (!orientation.isZero() && !(_coneInnerAngle >= 360 && _coneOuterAngle >= 360)) {
        const double angle = angleBetween(orientation.normalized(), (position - source).normalized());
        gain *= _coneGain(angle);
    }

    // Equal power over the front half: a source behind is heard where its mirror in front would be.
    azimuth = std::clamp(azimuth, -180.0, 180.0);
    if (azimuth < -90)
        azimuth = -180 - azimuth;
    else if (azimuth > 90)
        azimuth = 180 - azimuth;
    leftSide = azimuth <= 0;
    double x;
    // Mono maps −90…90 onto 0…1. At 0, x is 0.5, so both gains are about 0.707; at −90, x is 0,
    // giving left 1 and right 0.
    if (!stereo)
        x = (azimuth + 90) / 180;
    else
        x = leftSide ? (azimuth + 90) / 90 : azimuth / 90;
    const double angle = x * std::numbers::pi / 2;
    return {float(std::cos(angle)), float(std::sin(angle)), float(gain)};
}

double PannerNode::_distanceGain(double distance) const {
    const double reference = _refDistance, rolloff = _rolloffFactor;
    switch (_distanceModel) {
    case Linear: {
        // Linear falls from 1 to 1 − rolloff between the reference and maximum distances. With 1,
        // 10000, rolloff 1 and distance 5000.5, the gain is 0.5.
        if (!(_maxDistance > reference))
            return 1;
        const double clamped = std::clamp(distance, reference, _maxDistance);
        return 1 - std::clamp(rolloff, 0.0, 1.0) * (clamped - reference) / (_maxDistance - reference);
    }
    case Inverse: {
        // Distances below the reference give 1. With reference 1, rolloff 1 and distance 4, the
        // gain is 1 / (3 + 1) = 0.25. A 0/0 from a zero reference at zero distance falls back to
        // 1.
        if (reference <= 0 && rolloff <= 0)
            return 1;
        const double gain = reference / (rolloff * (std::max(distance, reference) - reference) + reference);
        return std::isfinite(gain) ? gain : 1;
    }
    default:
        // With reference 1, rolloff 2 and distance 4, the gain is 4^−2 = 0.0625.
        return reference > 0 ? std::pow(std::max(distance, reference) / reference, -rolloff) : 1;
    }
}

// 1 inside the inner cone, the outer gain outside the outer one, and in between a linear blend.
double PannerNode::_coneGain(double angle) const {
    // The angles are full cone widths, hence halved. With inner 60, outer 120, outer gain 0 and
    // angle 45, x = 0.5 and the gain is 0.5. An inner half at or above the outer one returns
    // before the division, so it never divides by zero.
    const double inner = std::fabs(_coneInnerAngle) / 2, outer = std::fabs(_coneOuterAngle) / 2;
    if (angle <= inner)
        return 1;
    if (angle >= outer)
        return _coneOuterGain;
    const double x = (angle - inner) / (outer - inner);
    return (1 - x) + x * _coneOuterGain;
}

void PannerNode::_mix(const Gains& target, bool leftSide) {
    const Bus& input = inputBus(0);
    Bus& output = outputBus(0);
    const Ramp left = rampTo(_previous.left, target.left);
    const Ramp right = rampTo(_previous.right, target.right);
    const Ramp total = rampTo(_previous.total, target.total);
    float* outLeft = output.channel(0);
    float* outRight = output.channel(1);
    const float* inLeft = input.channel(0);
    // A mono input reads channel 0 for both sides.
    const float* inRight = input.channel(input.channels() == 2 ? 1 : 0);
    for (size_t i = 0; i < kRenderQuantumFrames; ++i) {
        // Uses i + 1, so the last frame lands exactly on the target and the first frame has
        // already moved 1/128 of the way when a quantum is 128 frames.
        const float fraction = float(i + 1) / float(kRenderQuantumFrames);
        const float gl = left.at(fraction), gr = right.at(fraction), gg = total.at(fraction);
        if (input.channels() != 2) {
            outLeft[i] = gl * inLeft[i] * gg;
            outRight[i] = gr * inLeft[i] * gg;
        } else if (leftSide) {
            outLeft[i] = (gl * inRight[i] + inLeft[i]) * gg;
            outRight[i] = gr * inRight[i] * gg;
        } else {
            outLeft[i] = gl * inLeft[i] * gg;
            outRight[i] = (gr * inLeft[i] + inRight[i]) * gg;
        }
    }
}

} // namespace VLAudio
