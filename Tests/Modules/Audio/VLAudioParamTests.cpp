/*
 * Drives one Param at a time through scheduled automation in a Context running at 128 frames a
 * second. Each compute call therefore yields exactly one second, and a probe time maps to a frame
 * by (time − second)·128. The timeline cases apply their changes before the quantum they name,
 * compute quantum after quantum from 0 s and compare the frames the probes fall on. Two further
 * tests check that an approach settles into a constant and how connected inputs add to the value.
 */
#include "Modules/Audio/Graph/VLAudioConstantSourceNode.h"
#include "Modules/Audio/Graph/VLAudioContext.h"
#include "Modules/Audio/Graph/VLAudioParam.h"
#include "Tests/Modules/Audio/VLAudioTestGraph.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

using VLAudio::Context;
using VLAudio::kMaxFloat;
using VLAudio::kRenderQuantumFrames;
using VLAudio::Param;

namespace {

// At 128 frames a second one quantum is one second, so value i of quantum q is the value at q + i / 128.
constexpr float kRate = float(kRenderQuantumFrames);

struct Probe {
    double time;
    float value;
};

// One timeline: the default, changes keyed by the whole second whose quantum they precede, probes
// in ascending time, an upper clamp, and whether values vary per frame (a-rate) or per quantum
// (k-rate).
struct ParamCase {
    const char* name;
    float defaultValue;
    // Changes made before the quantum that starts at the given whole second.
    std::vector<std::pair<int, std::function<void(Param&)>>> changes;
    std::vector<Probe> probes;
    float maximum = kMaxFloat;
    bool aRate = true;
};

// `extra` is the event's third number: in these cases the time constant of a Target or the
// duration of a ValueCurve. `curve` holds the curve's points.
void insert(Param& param, uint32_t kind, double time, float value, double extra = 0,
            std::vector<float> curve = {}) {
    param.insertEvent(VLAudioMakeEvent(kind, time, value, extra, std::move(curve)));
}

} // namespace

// The automation timeline, case by case: each parameter is computed quantum after quantum from 0 s and
// read at the probes' times.
TEST(VLAudioParam, FollowsItsTimeline) {
    using E = Param::Event;
    // Some worked numbers. A ramp to 1 at 3 s, inserted before second 1, starts there from the
    // default 0.2, so at 2 s it is 0.2 + 0.8/2 = 0.6. The exponential ramp from 1 to 4 is 1·4^0.5
    // = 2 at 0.5 s. The Target from 1 with time constant 0.5 is e^−1 at 0.5 s. The curve 0.2, 0.6,
    // 1.0 over [1, 2] reads 0.4 at 1.25 s, halfway between its first two points.
    const ParamCase cases[] = {
        {"a set without pending events takes effect at once",
         0,
         {{0, [](Param& p) { p.setValue(0.5f, 10); }}},
         {{0, 0.5f}, {20, 0.5f}}},
        {"a set behind a pending event waits for its time",
         0,
         {{0, [](Param& p) { insert(p, E::SetValue, 0.5, 0.3f); }},
          {0, [](Param& p) { p.setValue(0.5f, 1); }}},
         {{0.25, 0}, {0.75, 0.3f}, {1, 0.5f}}},
        {"of two sets at one time the later is kept",
         0,
         {{0, [](Param& p) { insert(p, E::SetValue, 1, 0.3f); }},
          {0, [](Param& p) { insert(p, E::SetValue, 1, 0.7f); }}},
         {{0.5, 0}, {1, 0.7f}, {2, 0.7f}}},
        {"a set at a ramp's end comes after the ramp",
         0,
         {{0, [](Param& p) { insert(p, E::LinearRamp, 1, 1); }},
          {0, [](Param& p) { insert(p, E::SetValue, 1, 0.5f); }}},
         {{0.5, 0.5f}, {1, 0.5f}, {1.5, 0.5f}}},
        {"a fresh ramp starts from the default at its first evaluation",
         0.2f,
         {{1, [](Param& p) { insert(p, E::LinearRamp, 3, 1); }}},
         {{0.5, 0.2f}, {1, 0.2f}, {2, 0.6f}, {3, 1}, {4, 1}}},
        {"an exponential ramp runs geometrically",
         0,
         {{0, [](Param& p) { p.setValue(1, 0); }},
          {0, [](Param& p) { insert(p, E::ExponentialRamp, 1, 4); }}},
         {{0.5, 2}, {1, 4}}},
        {"an exponential ramp from 0 holds, then jumps",
         0,
         {{0, [](Param& p) { insert(p, E::ExponentialRamp, 1, 1); }}},
         {{0.5, 0}, {127.0 / 128, 0}, {1, 1}}},
        {"an exponential ramp across 0 holds, then jumps",
         0,
         {{0, [](Param& p) { p.setValue(-1, 0); }},
          {0, [](Param& p) { insert(p, E::ExponentialRamp, 1, 1); }}},
         {{0.5, -1}, {1, 1}}},
        {"a target with time constant 0 jumps at its start",
         0,
         {{0, [](Param& p) { insert(p, E::Target, 0.5, 0.3f, 0); }}},
         {{0.25, 0}, {0.5, 0.3f}, {1.5, 0.3f}}},
        {"a target approaches exponentially and ends on the target",
         1,
         {{0, [](Param& p) { insert(p, E::Target, 0, 0, 0.5); }}},
         {{0.5, float(std::exp(-1.0))}, {1, float(std::exp(-2.0))}, {20, 0}}},
        {"a curve holds the value before it, plays, then holds its last point",
         0.1f,
         {{0,
           [](Param& p) {
               insert(p, E::ValueCurve, 1, 0, 1, {0.2f, 0.6f, 1.0f});
           }}},
         {{0.5, 0.1f}, {1, 0.2f}, {1.25, 0.4f}, {1.5, 0.6f}, {2, 1}, {3, 1}}},
        {"a curve of one point holds it",
         0,
         {{0, [](Param& p) { insert(p, E::ValueCurve, 1, 0, 1, {0.7f}); }}},
         {{0.5, 0}, {1.5, 0.7f}, {2.5, 0.7f}}},
        {"a curve of no points holds the value",
         0.4f,
         {{0, [](Param& p) { insert(p, E::ValueCurve, 1, 0, 1, {}); }}},
         {{1.5, 0.4f}, {2.5, 0.4f}}},
        {"cancel and hold in a linear ramp holds its value then",
         0,
         {{0, [](Param& p) { p.setValue(0, 0); }},
          {0, [](Param& p) { insert(p, E::LinearRamp, 1, 1); }},
          {0, [](Param& p) { p.cancelAndHoldAtTime(0.25); }}},
         {{0.125, 0.125f}, {0.25, 0.25f}, {0.75, 0.25f}, {2, 0.25f}}},
        {"cancel and hold in a curve holds the curve's value then",
         0,
         {{0,
           [](Param& p) {
               insert(p, E::ValueCurve, 0, 0, 1, {0, 1});
           }},
          {0, [](Param& p) { p.cancelAndHoldAtTime(0.5); }}},
         {{0.25, 0.25f}, {0.5, 0.5f}, {0.75, 0.5f}, {2, 0.5f}}},
        {"cancelling a running ramp keeps the value it reached",
         0,
         {{0, [](Param& p) { insert(p, E::LinearRamp, 2, 1); }},
          {1, [](Param& p) { p.cancelScheduledValues(1.5); }}},
         {{0.5, 0.25f}, {1.5, 127.0f / 256}, {3, 127.0f / 256}}},
        {"a NaN value becomes the default and values are clamped",
         0.25f,
         {{0, [](Param& p) { p.setValue(std::nanf(""), 0); }},
          {0, [](Param& p) { insert(p, E::SetValue, 1, 7); }}},
         {{0.5, 0.25f}, {1, 2}},
         2},
        {"an event at a NaN time is dropped, one at infinity never comes",
         0,
         {{0, [](Param& p) { insert(p, E::SetValue, kNaN, 0.9f); }},
          {0, [](Param& p) { insert(p, E::SetValue, 1, 0.4f); }},
          {0, [](Param& p) { insert(p, E::SetValue, kInfinity, 0.8f); }},
          {0, [](Param& p) { insert(p, E::LinearRamp, 5, 0.6f); }}},
         {{0.5, 0}, {1, 0.4f}, {5, 0.6f}, {9, 0.6f}}},
        {"a k-rate parameter takes the value at the quantum's start",
         0,
         {{0, [](Param& p) { insert(p, E::LinearRamp, 2, 1); }}},
         {{0.75, 0}, {1, 0.5f}, {1.75, 0.5f}},
         kMaxFloat,
         false},
    };
    // The linear ramp over [0, 2] has reached (127/128)/2 = 127/256 on the last frame of second 0.
    // Cancelling at 1.5 removes the ramp, and that value holds. The NaN row falls back to the
    // default 0.25 and clamps 7 to the maximum 2. The k-rate ramp reads 0 through second 0, then
    // its value at 1 s, 0.5, through second 1.
    for (const ParamCase& row : cases) {
        SCOPED_TRACE(row.name);
        // A fresh context and param for each row, so no row's events or held values reach another.
        Context context(kRate, 2, 0);
        Param param(context, row.defaultValue, -kMaxFloat, row.maximum, row.aRate);
        size_t change = 0;
        size_t probe = 0;
        // Runs until every probe is checked. Probes must be in ascending time, since the inner
        // loop only moves forward.
        for (int second = 0; probe < std::size(row.probes); ++second) {
            for (; change < row.changes.size() && row.changes[change].first <= second; ++change)
                row.changes[change].second(param);
            // The 128 values of the quantum that starts at `second`.
            const float* values = param.compute(second, kRate);
            for (; probe < row.probes.size() && row.probes[probe].time < second + 1; ++probe) {
                // The whole-frame offset into this quantum. A probe at 1.25 in second 1 reads
                // frame 32, and one at 127/128 in second 0 reads frame 127. A time exactly on a
                // second is read as frame 0 of the next quantum.
                const size_t frame = size_t(std::lround((row.probes[probe].time - second) * kRate));
                EXPECT_NEAR(values[frame], row.probes[probe].value, 1e-6) << "at " << row.probes[probe].time;
            }
        }
        context.collectGarbage();
    }
}

// A finished approach lands exactly on the target and stops costing evaluations.
TEST(VLAudioParam, EndsAnApproachWithinItsTolerance) {
    Context context(kRate, 2, 0);
    Param param(context, 1, -kMaxFloat, kMaxFloat, true);
    // Default 1 approaching 0.25 with time constant 0.1 from 0 s. By 5 s the gap is 0.75·e^−50,
    // far below any tolerance.
    param.insertEvent(VLAudioMakeEvent(Param::Event::Target, 0, 0.25f, 0.1));
    param.compute(0, kRate);
    EXPECT_FALSE(param.isConstant());
    param.compute(5, kRate); // ends at its first frame
    param.compute(6, kRate);
    // Once the approach has ended, the param is constant and holds exactly the target.
    EXPECT_TRUE(param.isConstant());
    EXPECT_EQ(param.value(), 0.25f);
}

// Inputs add frame by frame to an a-rate parameter, mixed down to mono; a k-rate one takes the first
// sample. A NaN input becomes the default.
TEST(VLAudioParam, AddsItsInputs) {
    const struct {
        bool aRate;
        float offset;
        float first, last;
        bool constant;
    } cases[] = {
        {true, 0.5f, 0.5f, 0.5f + 127.0f / 128, false},
        {false, 0.5f, 0.5f, 0.5f, true},
        {true, std::nanf(""), 3, 3, false},
    };
    // The input ramps so that frame i adds i/128. An a-rate param with value 0.5 reads 0.5 at
    // frame 0 and 0.5 + 127/128 at frame 127, while a k-rate one takes the input's first sample,
    // 0, and stays 0.5. With NaN as the value, every summed frame is NaN and becomes the default
    // 3.
    for (const auto& row : cases) {
        SCOPED_TRACE(testing::Message() << (row.aRate ? "a-rate " : "k-rate ") << row.offset);
        Context context(kRate, 2, 0);
        Param param(context, 3, -kMaxFloat, kMaxFloat, row.aRate);
        param.setValue(row.offset, 0);
        VLAudio::ConstantSourceNode source(context);
        // The offset starts at 0, so the ramp's values are exactly i/128.
        source.offset().setValue(0, 0);
        source.offset().insertEvent(
            VLAudioMakeEvent(Param::Event::LinearRamp, 1, 1)); // frame i plays i / 128
        source.start(0, 0, -1);
        // Connects the source's output 0 to the param itself rather than to a node input.
        source.connect(0, &param);
        const float* values = param.compute(0, kRate);
        EXPECT_NEAR(values[0], row.first, 1e-6);
        EXPECT_NEAR(values[kRenderQuantumFrames - 1], row.last, 1e-6);
        EXPECT_EQ(param.isConstant(), row.constant);
    }
}
