#include "Modules/Audio/Graph/VLAudioConstantSourceNode.h"
#include "Modules/Audio/Graph/VLAudioContext.h"
#include "Modules/Audio/Graph/VLAudioDestinationNode.h"
#include "Modules/Audio/Graph/VLAudioGainNode.h"
#include "Modules/Audio/Graph/VLAudioListenerNode.h"
#include "Modules/Audio/Nodes/VLAudioAnalyserNode.h"
#include "Modules/Audio/Nodes/VLAudioBiquadFilterNode.h"
#include "Modules/Audio/Nodes/VLAudioBufferSourceNode.h"
#include "Modules/Audio/Nodes/VLAudioConvolverKernel.h"
#include "Modules/Audio/Nodes/VLAudioDelayNode.h"
#include "Modules/Audio/Nodes/VLAudioIIRFilterNode.h"
#include "Modules/Audio/Nodes/VLAudioNodeFactory.h"
#include "Modules/Audio/Nodes/VLAudioOscillatorNode.h"
#include "Modules/Audio/Nodes/VLAudioPannerNode.h"
#include "Modules/Audio/Nodes/VLAudioWaveTable.h"
#include "Tests/Modules/Audio/VLAudioTestGraph.h"
#include "Tests/Support/VLAudioRenderCapture.h"
#include "Tests/Support/VLSanitizers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

// This suite's allocations are counted while a thread says so: the capture thread, around its render calls.
// Under ThreadSanitizer, whose runtime keeps operator new to itself, nothing is counted: the suite still
// plays its graphs across the threads there, and the other builds count.
namespace {

thread_local bool tCountsAllocations = false;
std::atomic<uint64_t> gAllocations = 0;
std::atomic<uint64_t> gFrees = 0;

} // namespace

#if !VL_TEST_THREAD_SANITIZER
namespace {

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
#endif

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
    // Steps `warmUp` and then `counted` more of `change(step)` followed by `quanta` quanta, counting only
    // the later ones, then stops: the warm-up reaches every channel count and kind of change once.
    template <typename Change>
    void changeAndRender(int warmUp, int counted, int quanta, Change change) {
        for (int step = 0; step < warmUp + counted; ++step) {
            if (step == warmUp)
                startCounting();
            change(step);
            renderQuanta(quanta);
        }
        stop();
    }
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
// with notifications, released nodes removed (a cycle among them), all without an allocation or a free
// there.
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
    // An echo loop on the first source, which goes once the source has ended and its tail has played out.
    auto echo = VLAudioAddNode<DelayNode>(*context, 0.1);
    auto echoFeedback = VLAudioAddNode<GainNode>(*context);
    sources[0]->connect(0, echo.get(), 0);
    echo->connect(0, echoFeedback.get(), 0);
    echoFeedback->connect(0, echo.get(), 0);
    echoFeedback->connect(0, context->destination(), 0);

    CountedRendering rendering(context);
    rendering.renderQuanta(100);
    std::weak_ptr<VLAudioTestNode> tailWatch = tail;
    std::weak_ptr<DelayNode> echoWatch = echo;
    context->perform([tail = std::move(tail), echo = std::move(echo), echoFeedback = std::move(echoFeedback),
                      sources](Context&) {
        tail->setReleased(true);
        echo->setReleased(true);
        echoFeedback->setReleased(true);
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
    EXPECT_TRUE(echoWatch.expired());
}

// Sources and filters with their properties changed by commands while rendering: buffers swapped between
// mono and stereo (so the filters and the delay change channel count), waves and filter types replaced,
// cutoffs swept frame by frame, and a delay inside a feedback cycle that is cut and closed again.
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
            if (step % 2)
                feedback->disconnect(0, delay.get(), 0);
            else
                feedback->connect(0, delay.get(), 0);
        });
    };
    rendering.changeAndRender(3, 12, 94, change);

    EXPECT_EQ(gAllocations, 0u);
    EXPECT_EQ(gFrees, 0u);
}

// The spatial, dynamics and analysis nodes while commands move the source and the listener, replace the
// shaper's curve and install convolution kernels, and the script reads the analyser meanwhile.
TEST(VLAudioRenderAllocation, PansCompressesConvolvesAndAnalysesWithoutAllocating) {
    auto context = std::make_shared<Context>(kTestRate, 2, 0);
    const auto make = [&](const char* type, uint32_t count = 6) {
        VLAudio::NodeOptions options;
        options.numberOfInputs = options.numberOfOutputs = count;
        auto node = VLAudio::makeNode(*context, type, options);
        context->add(node);
        return node;
    };
    auto oscillator = std::static_pointer_cast<OscillatorNode>(make("Oscillator"));
    auto stereo = make("StereoPanner");
    auto panner = std::static_pointer_cast<VLAudio::PannerNode>(make("Panner"));
    auto compressor = make("DynamicsCompressor");
    auto shaper = make("WaveShaper");
    auto convolver = make("Convolver");
    auto splitter = make("ChannelSplitter", 2);
    auto merger = make("ChannelMerger", 2);
    auto analyser = std::static_pointer_cast<VLAudio::AnalyserNode>(make("Analyser"));
    const std::shared_ptr<VLAudio::Node> chain[] = {oscillator, stereo,    panner,  compressor,
                                                    shaper,     convolver, splitter};
    for (size_t link = 0; link + 1 < std::size(chain); ++link)
        chain[link]->connect(0, chain[link + 1].get(), 0);
    splitter->connect(0, merger.get(), 1);
    splitter->connect(1, merger.get(), 0);
    merger->connect(0, analyser.get(), 0);
    merger->connect(0, context->destination(), 0);
    oscillator->start(0, 0, -1);

    // Made by the script: two kernels for each step (a kernel's work buffers go to one node), two curves.
    std::vector<std::shared_ptr<VLAudio::ConvolverKernel>> kernels;
    for (int step = 0; step < 30; ++step) {
        std::vector<float> response(step % 2 ? 300 : 1000, 0.01f);
        const size_t channels = step % 3 == 2 ? 4 : step % 3 + 1;
        kernels.push_back(VLAudio::ConvolverKernel::make(
            *VLAudioMakeBuffer(kTestRate, std::vector<std::vector<float>>(channels, response)), step % 2,
            kTestRate));
    }
    const std::shared_ptr<std::vector<float>> curves[] = {
        std::make_shared<std::vector<float>>(std::vector<float>{-1, 1}),
        std::make_shared<std::vector<float>>(std::vector<float>{-0.5f, 0, 0.5f})};

    CountedRendering rendering(context);
    std::vector<float> spectrum(1024);
    const auto change = [&](int step) {
        context->perform([=, kernel = kernels[size_t(step)], curve = curves[step % 2]](Context& graph) {
            convolver->setProperty("kernel", VLAudioObjectProperty(kernel));
            VLAudio::PropertyValue shape;
            shape.floats = curve;
            shaper->setProperty("curve", shape);
            panner->parameter(0).setValue(step % 2 ? 3.0f : -2.0f, 0);
            panner->setProperty("distanceModel", VLAudioStringProperty(step % 2 ? "linear" : "exponential"));
            graph.listener()->parameters()[2]->setValue(float(step % 5), 0);
        });
        analyser->getData(VLAudio::AnalyserNode::FloatFrequency, spectrum.data(), spectrum.size(), 2048, -100,
                          -30, 0.8);
    };
    rendering.changeAndRender(6, 24, 47, change);

    EXPECT_EQ(gAllocations, 0u);
    EXPECT_EQ(gFrees, 0u);
    EXPECT_GT(analyser->written(), 0u);
}
