#include "Modules/Audio/Graph/VLAudioConstantSourceNode.h"
#include "Modules/Audio/Graph/VLAudioContext.h"
#include "Modules/Audio/Graph/VLAudioDestinationNode.h"
#include "Modules/Audio/Graph/VLAudioGainNode.h"
#include "Modules/Audio/Nodes/VLAudioBiquadFilterNode.h"
#include "Modules/Audio/Nodes/VLAudioBufferSourceNode.h"
#include "Modules/Audio/Nodes/VLAudioDelayNode.h"
#include "Modules/Audio/Nodes/VLAudioIIRFilterNode.h"
#include "Modules/Audio/Nodes/VLAudioOscillatorNode.h"
#include "Modules/Audio/Nodes/VLAudioWaveTable.h"
#include "Tests/Modules/Audio/VLAudioTestGraph.h"
#include "Tests/Support/VLAudioRenderCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

// This suite's allocations are counted while a thread says so: the capture thread, around its render calls.
namespace {

thread_local bool tCountsAllocations = false;
std::atomic<uint64_t> gAllocations = 0;
std::atomic<uint64_t> gFrees = 0;

void* allocate(size_t size) {
    if (tCountsAllocations)
        ++gAllocations;
    if (void* memory = std::malloc(size ? size : 1))
        return memory;
    throw std::bad_alloc();
}

void release(void* memory) {
    if (memory && tCountsAllocations)
        ++gFrees;
    std::free(memory);
}

} // namespace

void* operator new(size_t size) {
    return allocate(size);
}
void* operator new[](size_t size) {
    return allocate(size);
}
void operator delete(void* memory) noexcept {
    release(memory);
}
void operator delete[](void* memory) noexcept {
    release(memory);
}
void operator delete(void* memory, size_t) noexcept {
    release(memory);
}
void operator delete[](void* memory, size_t) noexcept {
    release(memory);
}

using VLAudio::BiquadFilterNode;
using VLAudio::BufferSourceNode;
using VLAudio::ConstantSourceNode;
using VLAudio::Context;
using VLAudio::DelayNode;
using VLAudio::GainNode;
using VLAudio::IIRFilterNode;
using VLAudio::OscillatorNode;
using VLAudio::Param;
using VLAudio::WaveTable;

namespace {

// Plays a context on a capture thread in blocks of 441 frames, as a device does, and answers its wake-ups
// as the binding does (notifications taken, garbage collected) on the test's thread. Allocations and frees
// are counted on the capture thread while it renders.
class CountedRendering final {
public:
    explicit CountedRendering(std::shared_ptr<Context> context)
        : _context(context), _capture(context, 2, 441) {
        context->setWakeUp([this] { ++_wakeUps; });
        _capture.setRenderObserver([](bool rendering) { tCountsAllocations = rendering; });
        _capture.start();
    }
    ~CountedRendering() { _capture.stop(); }

    void renderQuanta(int quanta) {
        for (int block = 0; block < quanta * 128 / 441; ++block) {
            _capture.step();
            if (_wakeUps.exchange(0) > 0) {
                notifications += _context->takeNotifications().size();
                _context->collectGarbage();
            }
        }
    }
    // From here on, what rendering allocates and frees counts.
    void startCounting() {
        gAllocations = 0;
        gFrees = 0;
        notifications = 0;
    }
    void stop() { _capture.stop(); }
    double now() const { return double(_context->currentFrame()) / kTestRate; }

    size_t notifications = 0;

private:
    std::shared_ptr<Context> _context;
    std::atomic<int> _wakeUps = 0;
    VLAudioRenderCapture _capture;
};

// A linear ramp of a parameter from now, set up as a script re-arms automation.
void rampFromNow(Param& param, float from, float to, double now, double seconds) {
    param.setValue(from, now);
    param.insertEvent(VLAudioMakeEvent(Param::Event::LinearRamp, now + seconds, to));
}

} // namespace

// Steady state on the render thread: automation running out and re-armed by commands, sources ending
// with notifications, released nodes removed, all without an allocation or a free there.
TEST(VLAudioRenderAllocation, RendersWithoutAllocatingOrFreeing) {
    auto context = std::make_shared<Context>(kTestRate, 2, 0);

    std::vector<std::shared_ptr<GainNode>> gains;
    std::vector<std::shared_ptr<ConstantSourceNode>> sources;
    for (int voice = 0; voice < 8; ++voice) {
        auto source = VLAudioAddNode<ConstantSourceNode>(*context);
        auto gain = VLAudioAddNode<GainNode>(*context);
        source->connect(0, gain.get(), 0);
        gain->connect(0, context->destination(), 0);
        source->start(0, 0, -1);
        source->stop(0.5 + 0.3 * voice); // ends while measured, from 0.27 s to 2.9 s
        Param& level = gain->gain();
        level.setValue(0, 0);
        level.insertEvent(VLAudioMakeEvent(Param::Event::LinearRamp, 1 + 0.1 * voice, 0.1f));
        level.insertEvent(VLAudioMakeEvent(Param::Event::ExponentialRamp, 1.5, 0.05f));
        level.insertEvent(VLAudioMakeEvent(Param::Event::Target, 2, 0.02f, 0.1));
        level.insertEvent(VLAudioMakeEvent(Param::Event::ValueCurve, 2.5, 0, 0.5, {0.1f, 0.05f, 0.1f}));
        gains.push_back(gain);
        sources.push_back(source);
    }
    // Released in the warm-up, removed during the measure: sources when they end, a node when its tail
    // has passed.
    auto tail = VLAudioAddNode<VLAudioTestNode>(*context, 1, 1, std::vector<float>{}, 1.5);
    tail->connect(0, context->destination(), 0);

    CountedRendering rendering(context);
    rendering.renderQuanta(100);
    std::weak_ptr<VLAudioTestNode> tailWatch = tail;
    context->perform([tail = std::move(tail), sources](Context&) {
        tail->setReleased(true);
        for (const auto& source : sources)
            source->setReleased(true);
    });
    sources.clear();
    rendering.renderQuanta(4);
    rendering.startCounting();

    for (int second = 0; second < 3; ++second) {
        rendering.renderQuanta(300);
        // Re-armed as a script does, once a second.
        const double now = rendering.now();
        for (const auto& gain : gains)
            context->perform([gain, now](Context&) { rampFromNow(gain->gain(), 0.05f, 0.1f, now, 0.5); });
        rendering.renderQuanta(34);
    }
    rendering.stop();

    EXPECT_EQ(gAllocations, 0u);
    EXPECT_EQ(gFrees, 0u);
    EXPECT_EQ(rendering.notifications, 8u);
    EXPECT_TRUE(tailWatch.expired());
}

// Sources and filters with their properties changed by commands while rendering: buffers swapped between
// mono and stereo (so the filters and the delay change channel count), waves and filter types replaced,
// cutoffs swept frame by frame, and a delay inside a feedback cycle.
TEST(VLAudioRenderAllocation, PlaysSourcesThroughFiltersAndDelaysWithoutAllocating) {
    auto context = std::make_shared<Context>(kTestRate, 2, 0);
    std::vector<float> ramp(4800);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = float(i % 480) / 480.0f - 0.5f;
    const auto mono = VLAudioMakeBuffer(44100, {ramp});
    const auto stereo = VLAudioMakeBuffer(44100, {ramp, ramp});
    const std::shared_ptr<WaveTable> waves[] = {WaveTable::standard("square"),
                                                WaveTable::make({0, 1, 0.5f}, {}, true)};

    auto player = VLAudioAddNode<BufferSourceNode>(*context);
    player->setProperty("buffer", VLAudioBufferProperty(mono));
    player->setProperty("loop", VLAudioNumberProperty(1));
    auto lowpass = VLAudioAddNode<BiquadFilterNode>(*context);
    auto iir =
        VLAudioAddNode<IIRFilterNode>(*context, std::vector<double>{0.2, 0.2}, std::vector<double>{1, -0.5});
    auto delay = VLAudioAddNode<DelayNode>(*context, 0.5);
    delay->delayTime().setValue(0.25f, 0);
    auto feedback = VLAudioAddNode<GainNode>(*context);
    feedback->gain().setValue(0.3f, 0);
    player->connect(0, lowpass.get(), 0);
    lowpass->connect(0, iir.get(), 0);
    iir->connect(0, delay.get(), 0);
    delay->connect(0, feedback.get(), 0);
    feedback->connect(0, delay.get(), 0);
    delay->connect(0, context->destination(), 0);
    auto oscillator = VLAudioAddNode<OscillatorNode>(*context);
    auto highpass = VLAudioAddNode<BiquadFilterNode>(*context);
    highpass->setProperty("type", VLAudioStringProperty("highpass"));
    oscillator->connect(0, highpass.get(), 0);
    highpass->connect(0, context->destination(), 0);
    player->start(0, 0, -1);
    oscillator->start(0, 0, -1);

    CountedRendering rendering(context);
    const auto change = [&](int step) {
        const double now = rendering.now();
        context->perform([=, buffer = step % 2 ? stereo : mono, wave = waves[step % 2],
                          type = std::string(step % 2 ? "bandpass" : "lowpass")](Context&) {
            player->setProperty("buffer", VLAudioBufferProperty(buffer));
            oscillator->setProperty("wave", VLAudioObjectProperty(wave));
            lowpass->setProperty("type", VLAudioStringProperty(type));
            rampFromNow(lowpass->frequency(), 200, 4000, now, 0.3);
            rampFromNow(oscillator->frequency(), 110, 880, now, 0.3);
        });
    };
    for (int step = 0; step < 3; ++step) { // every channel count and change once before counting
        change(step);
        rendering.renderQuanta(100);
    }
    rendering.startCounting();
    for (int step = 3; step < 15; ++step) {
        change(step);
        rendering.renderQuanta(94);
    }
    rendering.stop();

    EXPECT_EQ(gAllocations, 0u);
    EXPECT_EQ(gFrees, 0u);
}
