/*
 * Computes biquad coefficients for eight filter types from frequency, detune, Q and gain, and runs
 * the second-order recursion over every input channel each quantum. process() first evaluates the
 * four a-rate parameters. When all of them hold still, it recomputes a single coefficient set only
 * if the settings differ from the last still quantum, then filters two frames at a time. Otherwise
 * it computes coefficients for every frame and filters frame by frame. Per-channel f64 states
 * carry across quanta, and coefficients() sends degenerate cases through an edge table before the
 * formulas.
 */
#include "Modules/Audio/Nodes/VLAudioBiquadFilterNode.h"

#include "Modules/Audio/Graph/VLAudioContext.h"
#include "Modules/Audio/Nodes/VLAudioFrequencyResponse.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace VLAudio {

namespace {

// The order matches the Type enum, so typeFromString can turn a matching index straight into a
// Type.
constexpr const char* kTypeNames[] = {"lowpass",   "highpass", "bandpass", "lowshelf",
                                      "highshelf", "peaking",  "notch",    "allpass"};

// What a type becomes where its formula degenerates: at w = 0, at w = 1, and for Q ≤ 0 inside.
enum class Edge { Pass, Zero, Level, Invert, Formula };
// Each row says which plain gain stands in for the filter: at the bottom edge, at the Nyquist
// edge, and when Q is not positive.
struct EdgeRow {
    Edge atZero, atOne, withoutQ;
};
// Rows follow Type order. For example, the bandpass row {Zero, Zero, Pass} silences the filter at
// w = 0 and w = 1 and passes the input unchanged when Q ≤ 0, while allpass with Q ≤ 0 inverts the
// input.
constexpr EdgeRow kEdges[] = {
    {Edge::Zero, Edge::Pass, Edge::Formula},  {Edge::Pass, Edge::Zero, Edge::Formula},
    {Edge::Zero, Edge::Zero, Edge::Pass},     {Edge::Pass, Edge::Level, Edge::Formula},
    {Edge::Level, Edge::Pass, Edge::Formula}, {Edge::Pass, Edge::Pass, Edge::Level},
    {Edge::Pass, Edge::Pass, Edge::Zero},     {Edge::Pass, Edge::Pass, Edge::Invert},
};

// Every edge is a pure gain with only b0 set. Level uses a², which is 10^(gain/20), the linear
// gain: gain 6 dB gives a ≈ 1.413 and b0 ≈ 1.995. The default covers Pass.
BiquadCoefficients edgeCoefficients(Edge edge, double a) {
    switch (edge) {
    case Edge::Zero:
        return {0, 0, 0, 0, 0};
    case Edge::Level:
        return {a * a, 0, 0, 0, 0};
    case Edge::Invert:
        return {-1, 0, 0, 0, 0};
    default:
        return {1, 0, 0, 0, 0};
    }
}

// Dividing everything by a0 lets the recursion leave a0 out.
BiquadCoefficients normalized(double b0, double b1, double b2, double a0, double a1, double a2) {
    return {b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0};
}

// The cookbook's formulas at w0 = πw; low- and high-pass read Q in dB, the shelves have slope 1.
BiquadCoefficients formulaCoefficients(BiquadFilterNode::Type type, double w, double q, double a) {
    const double w0 = std::numbers::pi * w;
    const double sine = std::sin(w0), cosine = std::cos(w0);
    const double alpha = sine / (2 * q);
    // Low- and high-pass take Q in dB, so Q = 0 dB becomes a linear 1 and alpha = sin(w0)/2.
    const double alphaDb = sine / (2 * std::pow(10.0, q / 20));
    // With shelf slope 1, alpha is sin(w0)/2·√2; the shelf formulas use it multiplied by 2√a.
    const double twoRootAShelfAlpha = 2 * std::sqrt(a) * (sine / 2 * std::numbers::sqrt2);
    switch (type) {
    case BiquadFilterNode::Lowpass:
        return normalized((1 - cosine) / 2, 1 - cosine, (1 - cosine) / 2, 1 + alphaDb, -2 * cosine,
                          1 - alphaDb);
    case BiquadFilterNode::Highpass:
        return normalized((1 + cosine) / 2, -(1 + cosine), (1 + cosine) / 2, 1 + alphaDb, -2 * cosine,
                          1 - alphaDb);
    case BiquadFilterNode::Bandpass:
        return normalized(alpha, 0, -alpha, 1 + alpha, -2 * cosine, 1 - alpha);
    case BiquadFilterNode::Lowshelf:
        return normalized(a * ((a + 1) - (a - 1) * cosine + twoRootAShelfAlpha),
                          2 * a * ((a - 1) - (a + 1) * cosine),
                          a * ((a + 1) - (a - 1) * cosine - twoRootAShelfAlpha),
                          (a + 1) + (a - 1) * cosine + twoRootAShelfAlpha, -2 * ((a - 1) + (a + 1) * cosine),
                          (a + 1) + (a - 1) * cosine - twoRootAShelfAlpha);
    case BiquadFilterNode::Highshelf:
        return normalized(a * ((a + 1) + (a - 1) * cosine + twoRootAShelfAlpha),
                          -2 * a * ((a - 1) + (a + 1) * cosine),
                          a * ((a + 1) + (a - 1) * cosine - twoRootAShelfAlpha),
                          (a + 1) - (a - 1) * cosine + twoRootAShelfAlpha, 2 * ((a - 1) - (a + 1) * cosine),
                          (a + 1) - (a - 1) * cosine - twoRootAShelfAlpha);
    case BiquadFilterNode::Peaking:
        return normalized(1 + alpha * a, -2 * cosine, 1 - alpha * a, 1 + alpha / a, -2 * cosine,
                          1 - alpha / a);
    case BiquadFilterNode::Notch:
        return normalized(1, -2 * cosine, 1, 1 + alpha, -2 * cosine, 1 - alpha);
    // Allpass.
    default:
        return normalized(1 - alpha, -2 * cosine, 1 + alpha, 1 + alpha, -2 * cosine, 1 - alpha);
    }
}

// y = b0·x + b1·x1 + b2·x2 - a1·y1 - a2·y2, frame by frame, each frame with its own coefficients.
void filterFrameByFrame(const BiquadCoefficients* c, BiquadFilterNode::State& s, const float* in,
                        float* out) {
    for (size_t i = 0; i < kRenderQuantumFrames; ++i) {
        const double x = in[i];
        const double y = c[i].b0 * x + c[i].b1 * s.x1 + c[i].b2 * s.x2 - c[i].a1 * s.y1 - c[i].a2 * s.y2;
        // The braces read the old s before assigning, so x2 takes the old x1 and y2 takes the old
        // y1.
        s = {x, s.x1, y, s.y1};
        out[i] = float(y);
    }
}

// The same recursion with constant coefficients, two frames at a time: the second output is worked out
// from the two before the pair (y1 = t1 - a1·t0 + (a1² - a2)·y[-1] + a1·a2·y[-2], with t the feed-forward
// sums), so that the outputs wait on each other once per pair rather than once per frame. The values
// differ from the frame-by-frame ones only by rounding in f64.
void filterSteadily(const BiquadCoefficients& c, BiquadFilterNode::State& s, const float* in, float* out) {
    // Substituting firstOutput into the second frame's recursion gives these two factors. They are
    // fixed per call, so they are hoisted out of the loop.
    const double lastTerm = c.a1 * c.a1 - c.a2, beforeLastTerm = c.a1 * c.a2;
    double x1 = s.x1, x2 = s.x2, y1 = s.y1, y2 = s.y2;
    // The loop reads in[i + 1], so the quantum must split evenly into pairs.
    static_assert(kRenderQuantumFrames % 2 == 0);
    for (size_t i = 0; i < kRenderQuantumFrames; i += 2) {
        const double first = in[i], second = in[i + 1];
        const double firstSum = c.b0 * first + c.b1 * x1 + c.b2 * x2;
        const double secondSum = c.b0 * second + c.b1 * first + c.b2 * x1;
        const double firstOutput = (firstSum - c.a2 * y2) - c.a1 * y1;
        // This equals secondSum - a1·firstOutput - a2·y1 with firstOutput expanded, so it does not
        // wait on firstOutput.
        const double secondOutput = (secondSum - c.a1 * firstSum + beforeLastTerm * y2) + lastTerm * y1;
        out[i] = float(firstOutput);
        out[i + 1] = float(secondOutput);
        x2 = first;
        x1 = second;
        y2 = firstOutput;
        y1 = secondOutput;
    }
    // The state is stored back once, after the quantum, in the same x1, x2, y1, y2 order.
    s = {x1, x2, y1, y2};
}

// Whether a channel's filter has come to rest on silence.
bool isAtRest(const BiquadFilterNode::State& state, float lastInput) {
    constexpr double kRest = 1e-9;
    // Only the last input sample and the last two outputs are checked, against 1e-9.
    return std::fabs(state.y1) <= kRest && std::fabs(state.y2) <= kRest && lastInput == 0;
}

} // namespace

BiquadFilterNode::BiquadFilterNode(Context& context)
    : Node(context, 1, 1), _states(Bus::kMaximumChannels, State{0, 0, 0, 0}) {
    // Frequency defaults to 350 Hz and is capped at Nyquist. Detune is in cents, Q is unbounded,
    // and gain in dB is capped at 1541. The order follows frequency(), detune(), q() and gain().
    addParameter(350, 0, context.sampleRate() / 2, true);
    addParameter(0, -153600, 153600, true);
    addParameter(1, -kMaxFloat, kMaxFloat, true);
    addParameter(0, -kMaxFloat, 1541, true);
}

// On no match, `type` is left untouched and false is returned.
bool BiquadFilterNode::typeFromString(const std::string& name, Type& type) {
    for (uint32_t index = 0; index < std::size(kTypeNames); ++index) {
        if (name == kTypeNames[index]) {
            type = Type(index);
            return true;
        }
    }
    return false;
}

void BiquadFilterNode::setProperty(const std::string& name, const PropertyValue& value) {
    // Unknown property names are ignored, and an unknown type name keeps the current type.
    if (name == "type")
        typeFromString(value.string, _type);
}

BiquadCoefficients BiquadFilterNode::coefficients(Type type, double sampleRate, double frequency, double q,
                                                  double gain, double detune) {
    // w is the detuned frequency as a fraction of Nyquist. For example, 1000 Hz with +1200 cents
    // at 48000 Hz gives 2000 / 24000 ≈ 0.083. Clamping sends everything at or past the ends to the
    // edge cases.
    const double w = std::clamp(std::exp2(detune / 1200) * frequency / (sampleRate / 2), 0.0, 1.0);
    // a is the square root of the linear gain: 12 dB gives a ≈ 1.995.
    const double a = std::pow(10.0, gain / 40);
    const EdgeRow& edges = kEdges[type];
    // The two w edges are checked before Q, so they win even when Q ≤ 0.
    if (w <= 0)
        return edgeCoefficients(edges.atZero, a);
    if (w >= 1)
        return edgeCoefficients(edges.atOne, a);
    // Only bandpass, peaking, notch and allpass replace their formula here; their alpha divides by
    // Q. Low- and high-pass read Q in dB, and the shelves ignore it.
    if (q <= 0 && edges.withoutQ != Edge::Formula)
        return edgeCoefficients(edges.withoutQ, a);
    return formulaCoefficients(type, w, q, a);
}

void BiquadFilterNode::frequencyResponse(const BiquadCoefficients& c, double sampleRate,
                                         const float* frequencies, float* magnitude, float* phase,
                                         size_t count) {
    VLAudioFrequencyResponse(sampleRate, frequencies, magnitude, phase, count, [&c](std::complex<double> z) {
        // Numerator and denominator are evaluated in Horner form as polynomials in the z handed
        // in: (b0 + b1·z + b2·z²) / (1 + a1·z + a2·z²).
        return (c.b0 + (c.b1 + c.b2 * z) * z) / (1.0 + (c.a1 + c.a2 * z) * z);
    });
}

void BiquadFilterNode::process() {
    const double time = currentTime();
    const float sampleRate = context().sampleRate();
    Param* parameters[] = {&frequency(), &detune(), &q(), &gain()};
    const float* values[4];
    bool constant = true;
    for (size_t p = 0; p < 4; ++p) {
        values[p] = parameters[p]->compute(time, sampleRate);
        // A single moving parameter makes the whole quantum per-frame.
        constant = constant && parameters[p]->isConstant();
    }
    if (!constant) {
        // Slot 0 is overwritten below, so the cached settings are invalidated. This forces the
        // next still quantum to recompute even if its settings match the old ones.
        _constantSettings.frequency = -1; // the first coefficients are about to change
        // values is indexed frequency 0, detune 1, Q 2, gain 3, while coefficients() takes
        // frequency, Q, gain, detune.
        for (size_t i = 0; i < kRenderQuantumFrames; ++i)
            _frameCoefficients[i] =
                coefficients(_type, sampleRate, values[0][i], values[2][i], values[3][i], values[1][i]);
    } else if (const Settings settings{_type, values[0][0], values[1][0], values[2][0], values[3][0]};
               settings != _constantSettings) {
        // Settings includes the type, so a type change alone also triggers a recompute.
        _constantSettings = settings;
        _frameCoefficients[0] =
            coefficients(_type, sampleRate, settings.frequency, settings.q, settings.gain, settings.detune);
    }

    const Bus& input = inputBus(0);
    Bus& output = outputBus(0);
    const uint32_t channels = input.channels();
    output.setChannels(channels);
    // When the channel count changes, the used states restart from zero, so a mono history never
    // feeds a new stereo channel.
    if (_stateChannels != channels) {
        std::fill_n(_states.begin(), channels, State{0, 0, 0, 0});
        _stateChannels = channels;
    }
    bool atRest = true;
    for (uint32_t c = 0; c < channels; ++c) {
        const float* in = input.channel(c);
        if (constant)
            filterSteadily(_frameCoefficients[0], _states[c], in, output.channel(c));
        else
            filterFrameByFrame(_frameCoefficients.data(), _states[c], in, output.channel(c));
        // Every channel is still filtered on silent input, so the ring-out keeps reaching the
        // output.
        atRest = atRest && isAtRest(_states[c], in[kRenderQuantumFrames - 1]);
    }
    // The output is marked silent only once the input is silent and every channel's tail has
    // decayed.
    output.setSilent(atRest && input.isSilent());
}

} // namespace VLAudio
