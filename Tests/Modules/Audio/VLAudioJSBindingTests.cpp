/*
 * Checks the audio binding's context and buffer calls from script: argument checks and their
 * texts, the shared id counter, resuming under permission and suspension, offline rendering, ended
 * events, shared samples, volume and termination. Each test launches a widget through the
 * VLAudioJSBindingTest fixture. The script's listener(name) logs calls as "<name>:<event> ..."
 * lines in log, and outcome turns a call's result into text. Contexts that resume open memory
 * outputs, from which a test can pull samples or which it can make fail to start. C++ steps that
 * touch a context run on the JavaScript thread through perform.
 */
#include "Tests/Modules/Audio/VLAudioBindingTest.h"

#include "Core/Engine/Binding/VLJSBindingFunctions.h"
#include "Core/Engine/JS/VLJSEngine.h"
#include "Core/Engine/JS/VLJSString.h"
#include "Core/Runtime/VLRuntime.h"
#include "Modules/Audio/Device/VLAudioDevice.h"
#include "Modules/Audio/Graph/VLAudioBufferData.h"
#include "Modules/Audio/Graph/VLAudioConstantSourceNode.h"
#include "Modules/Audio/Graph/VLAudioContext.h"
#include "Modules/Audio/Graph/VLAudioDestinationNode.h"
#include "Modules/Audio/Graph/VLAudioPropertyValue.h"
#include "Modules/Audio/Nodes/VLAudioBufferSourceNode.h"
#include "Modules/Audio/Nodes/VLAudioOscillatorNode.h"
#include "Modules/Audio/Nodes/VLAudioWaveTable.h"
#include "Platform/Foundation/VLNotificationCenter.h"
#include "Tests/Support/VLAudioMemoryOutput.h"
#include "Tests/Support/VLTestWidget.h"
#include "Tests/Support/VLWaitUntil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// createContext answers an id, rate and latency, or refuses with a NotSupportedError text that
// names the bound broken.
TEST_F(VLAudioJSBindingTest, CreateContextAnswersOrRefusesWithTheTexts) {
    std::unique_ptr<VLTestWidget> widget = launch();
    // The default context runs at 48000 Hz; its base latency equals 128/48000.
    EXPECT_EQ(widget->evaluate("JSON.stringify(audio.createContext({}, listener('a')))"),
              R"({"id":1,"sampleRate":48000,"baseLatency":0.0026666666666666666})");
    const std::string rate = "NotSupportedError: The sample rate must be between 3000 and 768000, not ";
    const std::string channels = "NotSupportedError: The number of channels must be between 1 and 32";
    const std::string length = "NotSupportedError: The length must be at least 1";
    // Fractional channels and lengths are truncated, so 0.5 channels fail. A string passes as the
    // sample rate but not as the length, and an offline context with no rate fails the rate check
    // with nan. 32 channels × 16777216 frames × 4 bytes is exactly 2 GiB, so one more frame is too
    // big. A missing or non-object listener answers null.
    const struct {
        const char* arguments;
        std::string outcome;
    } cases[] = {
        {"{sampleRate: 2999}, {}", rate + "2999"},
        {"{sampleRate: 3000}, {}", "ok"},
        {"{sampleRate: 768000}, {}", "ok"},
        {"{sampleRate: 768001}, {}", rate + "768001"},
        {"{sampleRate: -NaN}, {}", rate + "nan"},
        {"{sampleRate: '44100'}, {}", "ok"},
        {"{offline: {channels: 2, length: 10}}, {}", rate + "nan"},
        {"{sampleRate: 8000, offline: {channels: 32, length: 16777216}}, {}", "ok"},
        {"{sampleRate: 8000, offline: {channels: 32, length: 16777217}}, {}",
         "NotSupportedError: The length is too big, the rendered samples can take at most 2 GiB"},
        {"{sampleRate: 8000, offline: {channels: 0.5, length: 10}}, {}", channels},
        {"{sampleRate: 8000, offline: {channels: 33, length: '10'}}, {}", channels},
        {"{sampleRate: 8000, offline: {channels: 2, length: '10'}}, {}", length},
        {"{sampleRate: 8000, offline: {channels: 2, length: 0.5}}, {}", length},
        {"{sampleRate: 8000, offline: {length: 10}}, {}", channels},
        {"{}", "null"},
        {"{}, 5", "null"},
    };
    // Each call is wrapped in outcome, and the text it gives is compared.
    for (const auto& entry : cases)
        EXPECT_EQ(widget->evaluate(std::string("outcome(audio.createContext(") + entry.arguments + "))"),
                  entry.outcome)
            << entry.arguments;
    // 1.9 channels make one; nothing refused took an id.
    EXPECT_EQ(widget->evaluate("String(audio.createContext({sampleRate: 8000, offline: {channels: 1.9, "
                               "length: 10}}, {}).id)"),
              "6");
    // Id 1 went to the first context and ids 2 to 5 to the four accepted cases, so this one got 6;
    // its destination shows 1.9 channels became one.
    widget->perform([&] { EXPECT_EQ(_binding->contextWithId(6)->destination()->channelCount(), 1u); });
}

// Buffers draw from the contexts' counter, so the buffer gets 3.
TEST_F(VLAudioJSBindingTest, ContextsAndBuffersShareOneCounterOfIds) {
    std::unique_ptr<VLTestWidget> widget = launch();
    EXPECT_EQ(widget->evaluate("[audio.createContext({}, {}).id, audio.createContext({}, {}).id, "
                               "audio.createBuffer(1, 10, 8000).id].join()"),
              "1,2,3");
}

TEST_F(VLAudioJSBindingTest, CreateBufferChecksInOrderAndSharesItsSamples) {
    std::unique_ptr<VLTestWidget> widget = launch();
    const std::string channels = "NotSupportedError: The number of channels must be between 1 and 32";
    const std::string length = "NotSupportedError: The length must be at least 1";
    const std::string rate = "NotSupportedError: The sample rate must be between 3000 and 768000, not ";
    // The checks run channels, then length, then rate: 33 channels with length and rate 0 report
    // channels. 2^32 + 1, which a 32-bit wrap would make 1, still gets the length text.
    const struct {
        const char* arguments;
        std::string outcome;
    } cases[] = {
        {"2, 44100, 44100", "ok"},
        {"0, 10, 8000", channels},
        {"33, 0, 0", channels},
        {"NaN, 10, 8000", channels},
        {"1, 0.5, 8000", length},
        {"1, 4294967297, 8000", length},
        {"1, '10', 8000", length},
        {"1, 10, 2999", rate + "2999"},
        {"1, 10, -NaN", rate + "nan"},
        {"1, 10, 768000", "ok"},
        {"32, 16777216, 8000", "ok"},
        {"32, 16777217, 8000",
         "NotSupportedError: The buffer is too big, its samples can take at most 2 GiB"},
    };
    for (const auto& entry : cases)
        EXPECT_EQ(widget->evaluate(std::string("outcome(audio.createBuffer(") + entry.arguments + "))"),
                  entry.outcome)
            << entry.arguments;
    // Each channel is an array buffer of 4-byte samples, 44100 × 4 = 176400 bytes, all zero.
    EXPECT_EQ(
        widget->evaluate("(() => { const b = audio.createBuffer(2, 44100, 44100); return [b.sampleRate, "
                         "b.length, b.channels.length, b.channels[1].byteLength, new "
                         "Uint8Array(b.channels[0]).every(x => x === 0)].join(); })()"),
        "44100,44100,2,176400,true");
    // 1.5 channels truncate to one.
    EXPECT_EQ(widget->evaluate("String(audio.createBuffer(1.5, 10, 8000).channels.length)"), "1");
}

TEST_F(VLAudioJSBindingTest, ResumeRefusesOfflineUnknownAndUnpermittedContexts) {
    // Launched without the audio permission.
    std::unique_ptr<VLTestWidget> widget = launch(false);
    widget->evaluate(
        "audio.createContext({}, {}); audio.createContext({sampleRate: 8000, offline: {channels: "
        "1, length: 10}}, {}); ''");
    const std::string notAllowed =
        "NotAllowedError: Playing sound needs the \"audio\" permission in manifest.json";
    // Resuming the real context is refused each time, but the warning counted below is written
    // once.
    EXPECT_EQ(widget->evaluate("outcome(audio.resumeContext(1))"), notAllowed);
    EXPECT_EQ(widget->evaluate("outcome(audio.resumeContext(1))"), notAllowed);
    const std::string cannot = "InvalidStateError: The context can't be resumed";
    // An offline context, an unknown id, a fraction, a negative, a string and no id all get
    // InvalidStateError.
    for (const char* id : {"2", "3", "1.5", "-1", "'1'", ""})
        EXPECT_EQ(widget->evaluate(std::string("outcome(audio.resumeContext(") + id + "))"), cannot) << id;
    const auto warnings =
        std::count_if(widget->console().begin(), widget->console().end(), [](const auto& line) {
            return line.find("Playing sound needs the \"audio\" permission in manifest.json") !=
                   std::string::npos;
        });
    EXPECT_EQ(warnings, 1);
    // No refused resume opened an output.
    EXPECT_TRUE(openedOutputs().empty());
}

TEST_F(VLAudioJSBindingTest, ResumeWhileSuspendedWaitsAndAFailedStartGivesTheDevicesText) {
    std::unique_ptr<VLTestWidget> widget = launch();
    widget->evaluate("audio.createContext({}, {}); audio.createContext({}, {}); ''");
    // While suspended, resumeContext answers "interrupted" and opens nothing; the output opens and
    // starts once the runtime resumes.
    widget->runtime()->setSuspended(true);
    widget->settle();
    EXPECT_EQ(widget->evaluate("outcome(audio.resumeContext(1))"), "interrupted");
    EXPECT_TRUE(openedOutputs().empty());
    widget->runtime()->setSuspended(false);
    widget->settle();
    ASSERT_EQ(openedOutputs().size(), 1u);
    EXPECT_TRUE(openedOutputs()[0]->memory.isStarted());

    // The next opened output fails to start, and the device's text, number included, reaches the
    // script.
    _outputsFailToStart = true;
    EXPECT_EQ(widget->evaluate("outcome(audio.resumeContext(2))"),
              "InvalidStateError: Couldn't start the audio output (7)");
    // 0.01 for the started output, 0 for the context whose start failed, and 0 for an unknown id.
    EXPECT_EQ(
        widget->evaluate("[audio.outputLatency(1), audio.outputLatency(2), audio.outputLatency(9)].join()"),
        "0.01,0,0");
}

TEST_F(VLAudioJSBindingTest, OfflineRenderingCompletesOnWholeQuantaAndGoesOnFromThere) {
    std::unique_ptr<VLTestWidget> widget = launch();
    widget->evaluate("audio.createContext({sampleRate: 48000, offline: {channels: 1, length: 300}}, "
                     "listener('a')); ''");
    // The constant source gives the rendered samples 1.0 to check.
    widget->perform([&] { addConstantSource(*_binding->contextWithId(1)); });
    // The second start, made while rendering, brings no second completion.
    widget->evaluate("audio.startRendering(1); audio.startRendering(1); ''");
    waitFor(*widget, "log.length === 1");
    // The completion names the new buffer's id, 2, and its length, 300.
    EXPECT_EQ(widget->evaluate("log.join()"), "a:complete 2 300");
    // Rendering runs in whole quanta of 128 frames: 300 frames take three, so time stands at 384.
    EXPECT_EQ(widget->evaluate("String(audio.currentTime(1) * 48000)"), "384");
    std::shared_ptr<VLAudio::BufferData> rendered = _binding->bufferWithId(2);
    ASSERT_TRUE(rendered);
    EXPECT_EQ(rendered->length, 300u);
    EXPECT_EQ(rendered->channels[0][299], 1.0f);

    // A new start goes on from 384 for three more quanta, to 768, and completes again.
    widget->evaluate("audio.startRendering(1); ''");
    waitFor(*widget, "log.length === 2");
    EXPECT_EQ(widget->evaluate("String(audio.currentTime(1) * 48000)"), "768");
    widget->evaluate("globalThis.third = audio.createContext({sampleRate: 48000, offline: {channels: 1, "
                     "length: 300}}, listener('b')).id; ''");
    // A context never rendered, and an unknown id, both report 0.
    EXPECT_EQ(widget->evaluate("[audio.currentTime(third), audio.currentTime(99)].join()"), "0,0");
}

TEST_F(VLAudioJSBindingTest, ClosingDuringRenderingBringsNoCompletion) {
    std::unique_ptr<VLTestWidget> widget = launch();
    widget->evaluate("audio.createContext({sampleRate: 48000, offline: {channels: 1, length: 48000}}, "
                     "listener('a')); ''");
    std::shared_ptr<VLAudio::Context> context;
    widget->perform([&] { context = _binding->contextWithId(1); });
    // Closing right after the start leaves the rendering to end on its own thread.
    widget->evaluate("audio.startRendering(1); audio.closeContext(1); ''");
    // Waits on the test thread for the rendering to end, then settles so any completion would have
    // been delivered.
    EXPECT_TRUE(VLWaitUntil([&] { return !context->isRendering(); }));
    widget->settle();
    EXPECT_EQ(widget->evaluate("log.join()"), "");
    // The rendering ran all 48000 frames, yet no completion reached the script.
    EXPECT_EQ(context->currentFrame(), 48000u);
    // Drops the context on the JavaScript thread.
    widget->perform([&] { context.reset(); });
}

// An hour of rendering stops within a quantum of the runtime's end instead of keeping a core busy.
TEST_F(VLAudioJSBindingTest, TerminationStopsAnOfflineRendering) {
    std::unique_ptr<VLTestWidget> widget = launch();
    widget->evaluate("audio.createContext({sampleRate: 8000, offline: {channels: 1, length: 8000 * 3600}}, "
                     "listener('a')); ''");
    std::shared_ptr<VLAudio::Context> context;
    // Start and termination share one block on the JavaScript thread, so nothing else runs between
    // them.
    widget->perform([&] {
        context = _binding->contextWithId(1);
        JSEvaluateScript(_globalContext, VLJSString("audio.startRendering(1)").get(), nullptr, nullptr, 0,
                         nullptr);
        VLNotificationCenter::defaultCenter().post(VLRuntimeWillTerminateNotification, nullptr,
                                                   {{VLRuntimeGlobalContextKey, _globalContext}});
    });
    // Allows 20 s for the engine to go idle; the 8000 × 3600 = 28,800,000 frames must stop well
    // short of their end.
    EXPECT_TRUE(widget->runtime()->engine()->waitUntilIdle(
        std::chrono::steady_clock::now() + std::chrono::seconds(20), true));
    EXPECT_LT(context->currentFrame(), context->length());
    EXPECT_EQ(widget->evaluate("log.join()"), "");
    widget->perform([&] { context.reset(); });
}

// A widget let go of (its runtime terminated, then its engine dropped, as a content host does) stops
// its offline rendering, whether the rendering has just been asked for or is under way, and whether or
// not the engine lived to tell the binding of the end: the rendering lets go of the context long before
// the hour of 64 oscillators is done.
TEST_F(VLAudioJSBindingTest, ALetGoWidgetStopsItsOfflineRenderingAtAnyMoment) {
    // Runs once with the widget dropped right after the start is asked for, and once after frames
    // are rendered.
    for (const bool underWay : {false, true}) {
        std::unique_ptr<VLTestWidget> widget = launch();
        widget->evaluate(
            "audio.createContext({sampleRate: 8000, offline: {channels: 1, length: 8000 * 3600}}, "
            "listener('a')); ''");
        std::shared_ptr<VLAudio::Context> context;
        // 64 sine oscillators make each quantum costly, so a rendering that didn't stop would hold
        // the context a long time.
        widget->perform([&] {
            context = _binding->contextWithId(1);
            VLAudio::PropertyValue wave;
            wave.object = VLAudio::WaveTable::standard("sine");
            for (int voice = 0; voice < 64; ++voice) {
                auto oscillator = std::make_shared<VLAudio::OscillatorNode>(*context);
                context->add(oscillator);
                oscillator->setProperty("wave", wave);
                oscillator->connect(0, context->destination(), 0);
                oscillator->start(0, 0, -1);
            }
            // Started in the same block that built the graph, so no quantum runs before the start.
            JSEvaluateScript(_globalContext, VLJSString("audio.startRendering(1)").get(), nullptr, nullptr, 0,
                             nullptr);
        });
        if (underWay) {
            ASSERT_TRUE(VLWaitUntil([&] { return context->currentFrame() > 0; }));
        }
        // Dropping the widget terminates its runtime and drops its engine.
        widget.reset();
        // use_count 1 means only the test still holds the context, so the rendering has let it go.
        EXPECT_TRUE(VLWaitUntil([&] { return context.use_count() == 1; })) << underWay;
        EXPECT_LT(context->currentFrame(), context->length()) << underWay;
    }
}

TEST_F(VLAudioJSBindingTest, EachFinishedSourceEndsOnceAndAThrowingListenerStopsNothing) {
    std::unique_ptr<VLTestWidget> widget = launch();
    // Wraps the ended listener so each call logs its line, then throws.
    widget->evaluate(R"(
        globalThis.throwing = listener('a');
        const ended = throwing.ended;
        throwing.ended = node => { ended(node); throw new Error('listener failed'); };
        audio.createContext({sampleRate: 48000, offline: {channels: 1, length: 4800}}, throwing); '')");
    std::vector<uint32_t> ids;
    widget->perform([&] {
        VLAudio::Context& context = *_binding->contextWithId(1);
        // Two sources of different lengths in a 4800-frame context, 0.1 s at 48000 Hz.
        ids = {addConstantSource(context, 0.01), addConstantSource(context, 0.02)};
    });
    widget->evaluate("audio.startRendering(1); ''");
    waitFor(*widget, "log.some(line => line.includes('complete'))");
    // Each source ends once; the lines are sorted so their order doesn't matter.
    EXPECT_EQ(widget->evaluate("log.filter(line => line.includes('ended')).sort().join()"),
              "a:ended " + std::to_string(ids[0]) + ",a:ended " + std::to_string(ids[1]));
    // One exception per throwing ended call, and rendering still completed.
    ASSERT_EQ(exceptions().size(), 2u) << testing::PrintToString(exceptions());
    EXPECT_NE(exceptions()[0].find("listener failed"), std::string::npos) << exceptions()[0];
}

// A buffer source made in C++ plays what the script writes afterwards, and still plays it once the
// script has released the buffer.
TEST_F(VLAudioJSBindingTest, BuffersShareTheirSamplesWithTheScriptAndOutliveTheirRelease) {
    std::unique_ptr<VLTestWidget> widget = launch();
    // The context gets id 1 and the buffer id 2.
    widget->evaluate("audio.createContext({sampleRate: 48000, offline: {channels: 1, length: 128}}, "
                     "listener('a')); globalThis.buffer = audio.createBuffer(1, 128, 48000); ''");
    widget->perform([&] {
        VLAudio::Context& context = *_binding->contextWithId(1);
        auto source = std::make_shared<VLAudio::BufferSourceNode>(context);
        VLAudio::BufferSourceNode* node = source.get();
        context.add(std::move(source));
        VLAudio::PropertyValue value;
        // The node takes the buffer held for id 2 before the script writes to it.
        value.buffer = _binding->bufferWithId(2);
        node->setProperty("buffer", value);
        node->connect(0, context.destination(), 0);
        node->start(0, 0, -1);
    });
    // The script fills the samples after the node took the buffer, then releases it before
    // rendering starts.
    widget->evaluate("new Float32Array(buffer.channels[0]).fill(0.5); audio.releaseBuffer(buffer.id); "
                     "audio.startRendering(1); ''");
    // The binding forgot id 2, yet the node still holds the samples.
    EXPECT_FALSE(_binding->bufferWithId(2));
    waitFor(*widget, "log.length === 1");
    // The rendered buffer gets the next id, 3; its first and last frames carry the script's 0.5.
    std::shared_ptr<VLAudio::BufferData> rendered = _binding->bufferWithId(3);
    ASSERT_TRUE(rendered);
    EXPECT_EQ(rendered->channels[0][0], 0.5f);
    EXPECT_EQ(rendered->channels[0][127], 0.5f);
}

// Two contexts that the script runs and one it suspended: only the two hear of the runtime's suspension,
// once however often it comes, and of the resumption.
TEST_F(VLAudioJSBindingTest, TheRuntimesSuspensionInterruptsRunningContextsOnce) {
    std::unique_ptr<VLTestWidget> widget = launch();
    // Contexts 1 to 3 each resume and open an output; the script then suspends 3.
    widget->evaluate("for (const name of ['a', 'b', 'c']) audio.resumeContext(audio.createContext({}, "
                     "listener(name)).id); audio.suspendContext(3); ''");
    ASSERT_EQ(openedOutputs().size(), 3u);
    widget->runtime()->setSuspended(true);
    // A second notification of the same suspension must add no second interruption.
    VLNotificationCenter::defaultCenter().post(VLRuntimeSuspendedDidChangeNotification,
                                               widget->runtime().get());
    widget->settle();
    // Only the two running contexts hear it, once each.
    EXPECT_EQ(widget->evaluate("log.join()"), "a:interrupted true,b:interrupted true");
    // Every output is stopped while suspended.
    for (const auto& output : openedOutputs())
        EXPECT_FALSE(output->memory.isStarted());
    widget->runtime()->setSuspended(false);
    widget->settle();
    // The resumption reaches the same two.
    EXPECT_EQ(widget->evaluate("log.join()"),
              "a:interrupted true,b:interrupted true,a:interrupted false,b:interrupted false");
    EXPECT_TRUE(openedOutputs()[0]->memory.isStarted());
    // The script-suspended context's output stays stopped.
    EXPECT_FALSE(openedOutputs()[2]->memory.isStarted());
}

TEST_F(VLAudioJSBindingTest, AFailedRestartIsAnErrorAndIsTriedAgain) {
    std::unique_ptr<VLTestWidget> widget = launch();
    widget->evaluate("audio.resumeContext(audio.createContext({}, listener('a')).id); ''");
    ASSERT_EQ(openedOutputs().size(), 1u);
    widget->runtime()->setSuspended(true);
    widget->settle();
    // Fails only the restart, since the output already stopped for the suspension.
    openedOutputs()[0]->failsToStart = true;
    widget->runtime()->setSuspended(false);
    widget->settle();
    // The failed restart gives an error instead of interrupted false.
    EXPECT_EQ(widget->evaluate("log.join()"),
              "a:interrupted true,a:error Couldn't start the audio output (7)");
    openedOutputs()[0]->failsToStart = false;
    // Another cycle tries again; the context is still marked interrupted, so the cycle adds only
    // interrupted false.
    widget->runtime()->setSuspended(true);
    widget->runtime()->setSuspended(false);
    widget->settle();
    EXPECT_EQ(widget->evaluate("log.slice(2).join()"), "a:interrupted false");
    EXPECT_TRUE(openedOutputs()[0]->memory.isStarted());
}

TEST_F(VLAudioJSBindingTest, TheRuntimesVolumeScalesWhatTheOutputPlays) {
    std::unique_ptr<VLTestWidget> widget = launch();
    widget->evaluate("audio.resumeContext(audio.createContext({}, listener('a')).id); ''");
    widget->perform([&] { addConstantSource(*_binding->contextWithId(1)); });
    ASSERT_EQ(openedOutputs().size(), 1u);
    VLAudioMemoryOutput& output = openedOutputs()[0]->memory;
    // Before any change the constant source plays at 1.0.
    EXPECT_EQ(output.pull(256)[0][255], 1.0f);
    widget->runtime()->setVolume(0.25f);
    widget->settle();
    // The first 128 frames after the change still ramp toward the new gain, so they are skipped.
    output.pull(128); // the ramp
    const std::vector<std::vector<float>> scaled = output.pull(128);
    // After the ramp, each sample of the second channel is 1.0 × 0.25.
    for (float sample : scaled[1])
        ASSERT_EQ(sample, 0.25f);
    widget->runtime()->setMutedByUser(true);
    widget->settle();
    output.pull(128);
    const std::vector<std::vector<float>> muted = output.pull(128);
    // The user's mute takes each sample to 0, again after one skipped ramp.
    for (float sample : muted[0])
        ASSERT_EQ(sample, 0.0f);
}

// Termination closes every context, and a wake-up on its way, or another runtime's end, changes nothing.
TEST_F(VLAudioJSBindingTest, TerminationClosesEverythingAndCallsNoListener) {
    std::unique_ptr<VLTestWidget> widget = launch();
    widget->evaluate(
        "audio.resumeContext(audio.createContext({}, listener('a')).id); "
        "audio.createContext({sampleRate: 8000, offline: {channels: 1, length: 10}}, listener('b')); "
        "audio.createBuffer(1, 10, 8000); ''");
    ASSERT_EQ(openedOutputs().size(), 1u);
    VLAudioMemoryOutput& output = openedOutputs()[0]->memory;
    JSGlobalContextRef otherContext = reinterpret_cast<JSGlobalContextRef>(&output);
    // Termination of a global context other than the widget's must leave context 1 alone.
    VLNotificationCenter::defaultCenter().post(VLRuntimeWillTerminateNotification, nullptr,
                                               {{VLRuntimeGlobalContextKey, otherContext}});
    widget->settle();
    EXPECT_TRUE(_binding->contextWithId(1));

    std::shared_ptr<VLAudio::Context> context;
    widget->perform([&] {
        context = _binding->contextWithId(1);
        // A very short source, so pulling 512 frames ends it.
        addConstantSource(*context, 0.001);
    });
    // The source ends and wakes the binding; the runtime ends before the wake-up can be delivered.
    widget->perform([&] {
        // Ending the source queues a wake-up for the JavaScript thread; the termination posted in
        // this block runs before it.
        output.pull(512);
        VLNotificationCenter::defaultCenter().post(VLRuntimeWillTerminateNotification, nullptr,
                                                   {{VLRuntimeGlobalContextKey, _globalContext}});
    });
    widget->settle();
    // Termination dropped both contexts and the buffer, stopped the output, and ran no listener.
    EXPECT_TRUE(_binding->isTerminated());
    EXPECT_FALSE(_binding->contextWithId(1));
    EXPECT_FALSE(_binding->contextWithId(2));
    EXPECT_FALSE(_binding->bufferWithId(3));
    EXPECT_FALSE(output.isStarted());
    EXPECT_EQ(widget->evaluate("log.join()"), "");
    // A terminated binding answers createContext with null.
    EXPECT_EQ(widget->evaluate("outcome(audio.createContext({}, {}))"), "null");
    widget->perform([&] { context.reset(); });
}
