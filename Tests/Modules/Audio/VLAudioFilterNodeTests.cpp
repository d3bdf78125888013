/*
 * Checks the biquad and IIR filter nodes both as plain coefficient and response functions and as
 * nodes rendered in a one-channel test context. The coefficient test works out each type's
 * expected values from `cookbook`, divides them by a0, and compares them with
 * BiquadFilterNode::coefficients. At the frequency and Q edges it uses a table of fixed answers
 * instead. The rendering tests go through `filterSamples`, which wires a buffer source into the
 * filter and the filter into the destination, renders a given number of quanta and returns channel
 * 0. Every test that renders builds its own Context.
 */
#include "Modules/Audio/Graph/VLAudioContext.h"
#include "Modules/Audio/Graph/VLAudioDestinationNode.h"
#include "Modules/Audio/Nodes/VLAudioBiquadFilterNode.h"
#include "Modules/Audio/Nodes/VLAudioBufferSourceNode.h"
#include "Modules/Audio/Nodes/VLAudioIIRFilterNode.h"
#include "Tests/Modules/Audio/VLAudioTestGraph.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>

using VLAudio::BiquadCoefficients;
using VLAudio::BiquadFilterNode;
using VLAudio::BufferSourceNode;
using VLAudio::Context;
using VLAudio::IIRFilterNode;
using VLAudio::PropertyValue;

namespace {

constexpr double kPi = std::numbers::pi;

// Plays `samples` at the context's rate into `filter`, which feeds a mono destination.
std::vector<float> filterSamples(Context& context, VLAudio::Node& filter, std::vector<float> samples,
                                 size_t quanta) {
    // A new source is added on each call. Its one-channel buffer at kTestRate holds `samples`, so
    // it plays nothing after the last of them.
    auto source = VLAudioAddNode<BufferSourceNode>(context);
    source->setProperty("buffer", VLAudioBufferProperty(VLAudioMakeBuffer(kTestRate, {std::move(samples)})));
    source->connect(0, &filter, 0);
    filter.connect(0, context.destination(), 0);
    // The source starts at time 0, so out[i] lines up with samples[i]; the tests index the output
    // by input frame on that basis.
    source->start(0, 0, -1);
    // The context keeps its place after this. A later VLAudioRenderQuanta call goes on from the
    // next quantum, which the ring-out and automation tests rely on.
    return VLAudioRenderQuanta(context, 1, quanta)[0];
}

// The Audio EQ Cookbook's coefficients (b0, b1, b2, a0, a1, a2) at w0 = 2π·f/rate; low- and high-pass take
// Q in dB, the shelves a slope of 1.
std::array<double, 6> cookbook(BiquadFilterNode::Type type, double frequency, double q, double gainDb) {
    // At half the rate, w0 is π, so cosw = -1 and sinw ≈ 0.
    const double w0 = 2 * kPi * frequency / kTestRate, cosw = std::cos(w0), sinw = std::sin(w0);
    // A = 10^(gain/40), so A² is the linear level of gainDb. At 6 dB, A ≈ 1.41254.
    const double a = std::pow(10.0, gainDb / 40);
    // `alpha` reads Q as a plain ratio, for bandpass, peaking, notch and allpass. `alphaDb` reads
    // it in dB: q = 2 gives a divisor of 2·10^0.1 ≈ 2.518, and q = -3 still gives a positive
    // alphaDb.
    const double alpha = sinw / (2 * q), alphaDb = sinw / (2 * std::pow(10.0, q / 20));
    // Reduces to sinw·√A·√2; it is used only by the two shelves.
    const double shelf = 2 * std::sqrt(a) * sinw / 2 * std::sqrt(2.0);
    switch (type) {
    case BiquadFilterNode::Lowpass:
        return {(1 - cosw) / 2, 1 - cosw, (1 - cosw) / 2, 1 + alphaDb, -2 * cosw, 1 - alphaDb};
    case BiquadFilterNode::Highpass:
        return {(1 + cosw) / 2, -(1 + cosw), (1 + cosw) / 2, 1 + alphaDb, -2 * cosw, 1 - alphaDb};
    case BiquadFilterNode::Bandpass:
        return {alpha, 0, -alpha, 1 + alpha, -2 * cosw, 1 - alpha};
    case BiquadFilterNode::Lowshelf:
        return {a * ((a + 1) - (a - 1) * cosw + shelf), 2 * a * ((a - 1) - (a + 1) * cosw),
                a * ((a + 1) - (a - 1) * cosw - shelf), (a + 1) + (a - 1) * cosw + shelf,
                -2 * ((a - 1) + (a + 1) * cosw),        (a + 1) + (a - 1) * cosw - shelf};
    case BiquadFilterNode::Highshelf:
        return {a * ((a + 1) + (a - 1) * cosw + shelf), -2 * a * ((a - 1) + (a + 1) * cosw),
                a * ((a + 1) + (a - 1) * cosw - shelf), (a + 1) - (a - 1) * cosw + shelf,
                2 * ((a - 1) - (a + 1) * cosw),         (a + 1) - (a - 1) * cosw - shelf};
    case BiquadFilterNode::Peaking:
        return {1 + alpha * a, -2 * cosw, 1 - alpha * a, 1 + alpha / a, -2 * cosw, 1 - alpha / a};
    case BiquadFilterNode::Notch:
        return {1, -2 * cosw, 1, 1 + alpha, -2 * cosw, 1 - alpha};
    // Every other type, which among the eight names tested is allpass.
    default:
        return {1 - alpha, -2 * cosw, 1 + alpha, 1 + alpha, -2 * cosw, 1 - alpha};
    }
}

// The node keeps five coefficients, already divided by a0. Each is checked to within 1e-12, and
// the label and index name any one that differs.
void expectCoefficients(const BiquadCoefficients& c, std::array<double, 5> expected,
                        const std::string& label) {
    const double actual[] = {c.b0, c.b1, c.b2, c.a1, c.a2};
    for (size_t i = 0; i < 5; ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-12) << label << " coefficient " << i;
}

} // namespace

// For all eight types, checks the normal formula at two settings, a fixed answer when Q ≤ 0 for
// the types that have one, and fixed answers at zero and at Nyquist.
TEST(VLAudioBiquadFilterNode, WorksOutTheCookbookCoefficientsAndTheirEdges) {
    const char* names[] = {"lowpass",   "highpass", "bandpass", "lowshelf",
                           "highshelf", "peaking",  "notch",    "allpass"};
    // ≈ 1.995262, the same level the peaking response test expects at its centre.
    const double level = std::pow(10.0, 6.0 / 20); // A² at a gain of 6 dB
    // The four fixed answers are: pass unchanged, silence, scale by `level`, and invert.
    const std::array<double, 5> pass{1, 0, 0, 0, 0}, zero{0, 0, 0, 0, 0}, gain{level, 0, 0, 0, 0},
        invert{-1, 0, 0, 0, 0};
    // w ≤ 0, w ≥ 1, Q ≤ 0 inside; null where the formula holds.
    const std::array<const std::array<double, 5>*, 3> edges[] = {
        {&zero, &pass, nullptr}, {&pass, &zero, nullptr}, {&zero, &zero, &pass}, {&pass, &gain, nullptr},
        {&gain, &pass, nullptr}, {&pass, &pass, &gain},   {&pass, &pass, &zero}, {&pass, &pass, &invert},
    };
    // `names` must follow the Type enum's order, which the ASSERT_EQ below checks, so that
    // edges[index] belongs to the right type.
    for (uint32_t index = 0; index < 8; ++index) {
        BiquadFilterNode::Type type;
        ASSERT_TRUE(BiquadFilterNode::typeFromString(names[index], type));
        ASSERT_EQ(type, index);
        const std::string name = names[index];
        // Three settings: a plain one; one detuned by -300 cents, giving 3000·2^-0.25 ≈ 2522.7 Hz;
        // and a negative Q.
        for (const auto& [frequency, q, detune] :
             {std::tuple{1000.0, 2.0, 0.0}, std::tuple{3000.0, 0.5, -300.0}, std::tuple{500.0, -3.0, 0.0}}) {
            const BiquadCoefficients c =
                BiquadFilterNode::coefficients(type, kTestRate, frequency, q, 6, detune);
            // Only bandpass, peaking, notch and allpass have a third edge entry. Lowpass, highpass
            // and the shelves still follow the formula at Q = -3; the two pass types read that as
            // -3 dB.
            if (q <= 0 && edges[index][2]) {
                expectCoefficients(c, *edges[index][2], name + " Q ≤ 0");
                continue;
            }
            // Detune is in cents, so the cookbook gets f·2^(detune/1200). Each coefficient is then
            // divided by a0 (raw[3]), and a0 itself is dropped.
            const auto raw = cookbook(type, frequency * std::exp2(detune / 1200), q, 6);
            expectCoefficients(
                c, {raw[0] / raw[3], raw[1] / raw[3], raw[2] / raw[3], raw[4] / raw[3], raw[5] / raw[3]},
                name);
        }
        // Both a zero and a negative frequency take the type's first edge answer.
        for (const auto& [frequency, detune] : {std::pair{0.0, 0.0}, std::pair{-5.0, 0.0}})
            expectCoefficients(BiquadFilterNode::coefficients(type, kTestRate, frequency, 1, 6, detune),
                               *edges[index][0], name + " at 0");
        // 24000 Hz, and 12000 Hz detuned up 1200 cents (one octave, so 24000 Hz again), both take
        // the second edge answer.
        for (const auto& [frequency, detune] : {std::pair{24000.0, 0.0}, std::pair{12000.0, 1200.0}})
            expectCoefficients(BiquadFilterNode::coefficients(type, kTestRate, frequency, 1, 6, detune),
                               *edges[index][1], name + " at Nyquist");
    }
    // Matching is case-sensitive, and an empty name is refused. A failed lookup returns false and
    // leaves `type` untouched, so it is still Notch.
    BiquadFilterNode::Type type = BiquadFilterNode::Notch;
    EXPECT_FALSE(BiquadFilterNode::typeFromString("LowPass", type));
    EXPECT_FALSE(BiquadFilterNode::typeFromString("", type));
    EXPECT_EQ(type, BiquadFilterNode::Notch);
}

// Only the cutoff is set; type and Q keep the node's own values. The four expected values are the
// first frames of the response to a one-frame impulse.
TEST(VLAudioBiquadFilterNode, FiltersAndRingsOutAfterItsInputFallsSilent) {
    Context context(kTestRate, 1, 0);
    auto filter = VLAudioAddNode<BiquadFilterNode>(context);
    filter->frequency().setValue(1000, 0);
    std::vector<float> out = filterSamples(context, *filter, {1}, 1);
    const float impulse[] = {0.0040424f, 0.0156600f, 0.0297895f, 0.0418840f};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(out[i], impulse[i], 1e-7f) << i;

    // The source has ended: silent input, but the filter's ring-out still sounds, until it comes to rest.
    out = VLAudioRenderQuanta(context, 1, 1)[0];
    // This is one quantum after the source ended with silent input. The output bus still counts as
    // sounding, and its first frame is not zero.
    EXPECT_FALSE(filter->outputBus(0).isSilent());
    EXPECT_NE(out[0], 0.0f);
    // After 100 more quanta, the tail has died down far enough for the node to report a silent
    // output.
    VLAudioRenderQuanta(context, 1, 100);
    EXPECT_TRUE(filter->outputBus(0).isSilent());
}

// A cutoff that moves within a quantum and comes back to where it held before: the quantum after uses the
// held cutoff's coefficients again, not the moving quantum's first ones.
TEST(VLAudioBiquadFilterNode, ComesBackToItsCoefficientsAfterAutomation) {
    Context context(kTestRate, 1, 0);
    auto filter = VLAudioAddNode<BiquadFilterNode>(context);
    VLAudio::Param& cutoff = filter->frequency();
    cutoff.setValue(1000, 0);
    // The impulse sits at frame 256, the first frame of the third quantum. The first quantum,
    // rendered by filterSamples, only settles the filter at 1000 Hz.
    std::vector<float> impulse(257, 0.0f);
    impulse[256] = 1;
    filterSamples(context, *filter, impulse, 1);
    // Frame 128 is the start of the second quantum. The cutoff jumps to 8000 there and ramps back
    // to 1000 by frame 200, all within that quantum.
    cutoff.insertEvent(VLAudioMakeEvent(VLAudio::Param::Event::SetValue, 128 / 48000.0, 8000));
    cutoff.insertEvent(VLAudioMakeEvent(VLAudio::Param::Event::LinearRamp, 200 / 48000.0, 1000));
    // out[0] is frame 128, so out[128] is frame 256, the impulse. Its first two frames must equal
    // the held 1000 Hz response from the ring-out test.
    const std::vector<float> out = VLAudioRenderQuanta(context, 1, 2)[0];
    EXPECT_NEAR(out[128], 0.0040424f, 1e-7f);
    EXPECT_NEAR(out[129], 0.0156600f, 1e-7f);
}

// Each case is one edge from the coefficient table, now heard through a rendered node: pass
// (factor 1), silence (0), scale by 10^(6/20), or invert (-1).
TEST(VLAudioBiquadFilterNode, PassesScalesOrSilencesAtItsEdges) {
    struct Case {
        const char* type;
        float frequency, q, factor;
    };
    const std::vector<float> input{0.5f, -0.25f, 0.125f, 0.75f};
    for (const Case& c :
         {Case{"lowpass", 24000, 1, 1}, Case{"lowpass", 0, 1, 0}, Case{"bandpass", 1000, 0, 1},
          Case{"peaking", 1000, 0, float(std::pow(10.0, 6.0 / 20))}, Case{"allpass", 1000, -1, -1},
          Case{"notch", 1000, 0, 0}}) {
        Context context(kTestRate, 1, 0);
        auto filter = VLAudioAddNode<BiquadFilterNode>(context);
        filter->setProperty("type", VLAudioStringProperty(c.type));
        filter->setProperty("type", VLAudioStringProperty("Lowpass")); // unknown: kept
        filter->frequency().setValue(c.frequency, 0);
        filter->q().setValue(c.q, 0);
        // The gain of 6 dB matters only to the peaking case; the other types ignore it.
        filter->gain().setValue(6, 0);
        const std::vector<float> out = filterSamples(context, *filter, input, 1);
        for (size_t i = 0; i < input.size(); ++i)
            EXPECT_NEAR(out[i], c.factor * input[i], 1e-6f) << c.type << " " << c.frequency << " frame " << i;
    }
}

TEST(VLAudioBiquadFilterNode, AnswersItsFrequencyResponse) {
    // Only index 0 is checked for its value. -1 and 24001 lie outside 0 to 24000 and must give NaN
    // in both arrays, while the ends 0 and 24000 must still give numbers.
    const float frequencies[] = {1000, -1, 24001, 0, 24000};
    struct Case {
        BiquadFilterNode::Type type;
        double q, gain;
        float magnitude, phase;
    };
    // At its cutoff, a lowpass has a phase of -π/2, and its magnitude is Q read in dB: 10^(1/20) ≈
    // 1.122018 and 10^(3/20) ≈ 1.412538. A 6 dB peak gives 10^(6/20) at its centre with no phase.
    for (const Case& c : {Case{BiquadFilterNode::Lowpass, 1, 0, 1.122018f, float(-kPi / 2)},
                          Case{BiquadFilterNode::Lowpass, 3, 0, 1.412538f, float(-kPi / 2)},
                          Case{BiquadFilterNode::Peaking, 1, 6, 1.995262f, 0}}) {
        float magnitude[5], phase[5];
        BiquadFilterNode::frequencyResponse(
            BiquadFilterNode::coefficients(c.type, kTestRate, 1000, c.q, c.gain, 0), kTestRate, frequencies,
            magnitude, phase, 5);
        EXPECT_NEAR(magnitude[0], c.magnitude, 1e-6f);
        EXPECT_NEAR(phase[0], c.phase, 1e-6f);
        for (size_t i : {1, 2}) {
            EXPECT_TRUE(std::isnan(magnitude[i]) && std::isnan(phase[i])) << frequencies[i];
        }
        EXPECT_FALSE(std::isnan(magnitude[3]) || std::isnan(magnitude[4]));
    }
}

TEST(VLAudioIIRFilterNode, NormalisesFiltersAndAnswersItsResponse) {
    Context context(kTestRate, 1, 0);
    // Both arrays are divided by the first feedback coefficient, 2, giving feedforward {0.5} and
    // feedback {1, -0.5}.
    auto filter = VLAudioAddNode<IIRFilterNode>(context, std::vector<double>{1}, std::vector<double>{2, -1});
    EXPECT_EQ(filter->feedforward(), std::vector<double>{0.5});
    EXPECT_EQ(filter->feedback(), (std::vector<double>{1, -0.5}));
    const std::vector<float> out = filterSamples(context, *filter, {1}, 1);
    // The filter is y[n] = 0.5·x[n] + 0.5·y[n-1], so an impulse gives 0.5, 0.25, 0.125, 0.0625.
    for (size_t i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(out[i], float(0.5 * std::pow(0.5, double(i)))) << i;

    const float frequencies[] = {12000, -1, 24001};
    float magnitude[3], phase[3];
    // 12000 Hz is a quarter of the rate, so z⁻¹ = -i and H = 1/(2 + i). That gives |H| = 1/√5 ≈
    // 0.4472136 and a phase of -atan(1/2) ≈ -0.4636476.
    IIRFilterNode::frequencyResponse({1}, {2, -1}, kTestRate, frequencies, magnitude, phase, 3);
    EXPECT_NEAR(magnitude[0], 0.4472136f, 1e-6f);
    EXPECT_NEAR(phase[0], -0.4636476f, 1e-6f);
    // Only the magnitude at -1 and the phase at 24001 are checked for NaN.
    EXPECT_TRUE(std::isnan(magnitude[1]) && std::isnan(phase[2]));

    // Without a usable first feedback coefficient nothing is divided; empty feedback adds no recursion.
    Context other(kTestRate, 1, 0);
    // A first feedback coefficient of 0 leaves both arrays as given. A NaN in that place does the
    // same, as the next node shows.
    auto unscaled =
        VLAudioAddNode<IIRFilterNode>(other, std::vector<double>{0.5, 0.5}, std::vector<double>{0, 1});
    EXPECT_EQ(unscaled->feedback(), (std::vector<double>{0, 1}));
    auto undivided =
        VLAudioAddNode<IIRFilterNode>(other, std::vector<double>{0.5}, std::vector<double>{kNaN, 1});
    EXPECT_EQ(undivided->feedforward(), std::vector<double>{0.5});
    // With empty feedback, the filter is y[n] = 0.5·x[n] + 0.5·x[n-1]. The input 1, 1, 0 then
    // gives 0.5, 1, 0.5, 0. Only this node of the three is connected and rendered.
    auto plain = VLAudioAddNode<IIRFilterNode>(other, std::vector<double>{0.5, 0.5}, std::vector<double>{});
    const std::vector<float> averaged = filterSamples(other, *plain, {1, 1, 0}, 1);
    EXPECT_EQ(averaged[0], 0.5f);
    EXPECT_EQ(averaged[1], 1.0f);
    EXPECT_EQ(averaged[2], 0.5f);
    EXPECT_EQ(averaged[3], 0.0f);
}
