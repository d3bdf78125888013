#include "Modules/Audio/Graph/VLAudioConstantSourceNode.h"
#include "Modules/Audio/Graph/VLAudioContext.h"
#include "Modules/Audio/Graph/VLAudioDestinationNode.h"
#include "Modules/Audio/Graph/VLAudioGainNode.h"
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

using VLAudio::ConstantSourceNode;
using VLAudio::Context;
using VLAudio::GainNode;
using VLAudio::Param;

// Steady state on the render thread: automation running out and re-armed by commands, sources ending
// with notifications, released nodes removed, all without an allocation or a free there.
TEST(VLAudioRenderAllocation, RendersWithoutAllocatingOrFreeing) {
    constexpr float kRate = 48000;
    auto context = std::make_shared<Context>(kRate, 2, 0);
    std::atomic<int> wakeUps = 0;
    context->setWakeUp([&] { ++wakeUps; });
    size_t notifications = 0;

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

    VLAudioRenderCapture capture(context, 2, 441);
    capture.setRenderObserver([](bool rendering) { tCountsAllocations = rendering; });
    capture.start();
    const auto stepAsTheBindingDoes = [&](int blocks) {
        for (int block = 0; block < blocks; ++block) {
            capture.step();
            if (wakeUps.exchange(0) > 0) {
                notifications += context->takeNotifications().size();
                context->collectGarbage();
            }
        }
    };
    const auto quantaToBlocks = [](int quanta) { return quanta * 128 / 441; };

    stepAsTheBindingDoes(quantaToBlocks(100));
    std::weak_ptr<VLAudioTestNode> tailWatch = tail;
    context->perform([tail = std::move(tail), sources](Context&) {
        tail->setReleased(true);
        for (const auto& source : sources)
            source->setReleased(true);
    });
    sources.clear();
    stepAsTheBindingDoes(1);
    gAllocations = 0;
    gFrees = 0;
    notifications = 0;

    for (int second = 0; second < 3; ++second) {
        stepAsTheBindingDoes(quantaToBlocks(300));
        // Re-armed as a script does, once a second.
        const double now = double(context->currentFrame()) / kRate;
        for (const auto& gain : gains) {
            context->perform([gain, now](Context&) {
                gain->gain().setValue(0.05f, now);
                gain->gain().insertEvent(VLAudioMakeEvent(Param::Event::LinearRamp, now + 0.5, 0.1f));
            });
        }
        stepAsTheBindingDoes(quantaToBlocks(34));
    }
    capture.stop();

    EXPECT_EQ(gAllocations, 0u);
    EXPECT_EQ(gFrees, 0u);
    EXPECT_EQ(notifications, 8u);
    EXPECT_TRUE(tailWatch.expired());
}
