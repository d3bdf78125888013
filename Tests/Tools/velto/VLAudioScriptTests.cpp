/*
 * Runs the audio fixture packages through velto and compares what they print with their
 * expected.txt. For the scene package it also builds the same graph directly on the engine's node
 * classes: an oscillator into a biquad filter into a gain into the destination, plus a looping
 * buffer source into the destination. It renders that graph offline and keeps every 397th sample.
 * The scene test then reads the script's printed numbers after a leading "log:" and matches them
 * one by one against those samples.
 */
#include "Modules/Audio/Graph/VLAudioBufferData.h"
#include "Modules/Audio/Graph/VLAudioContext.h"
#include "Modules/Audio/Graph/VLAudioDestinationNode.h"
#include "Modules/Audio/Graph/VLAudioGainNode.h"
#include "Modules/Audio/Graph/VLAudioParam.h"
#include "Modules/Audio/Graph/VLAudioPropertyValue.h"
#include "Modules/Audio/Nodes/VLAudioBiquadFilterNode.h"
#include "Modules/Audio/Nodes/VLAudioBufferSourceNode.h"
#include "Modules/Audio/Nodes/VLAudioOscillatorNode.h"
#include "Tests/Modules/Audio/VLAudioTestGraph.h"
#include "Tests/Tools/velto/VLVeltoProcess.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <memory>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string audioPackage(const char* name) {
    return std::string(VELTO_FIXTURES) + "/audio/" + name;
}

} // namespace

// Without the "audio" permission: contexts are made and rendered offline, playing is refused.
TEST(VLAudioScriptTests, ContextsAndBuffersBehaveAsTheWebsDo) {
    const VLVeltoProcess::Outcome outcome = VLVeltoProcess::run("run '" + audioPackage("contexts") + "'");
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(VLVeltoProcess::withoutLogTimes(outcome.out),
              VLVeltoProcess::contentsOf(audioPackage("contexts") + "/expected.txt"));
    EXPECT_EQ(outcome.err, "");
}

TEST(VLAudioScriptTests, NodesAndParametersCheckTheirArgumentsAsTheWebsDo) {
    const VLVeltoProcess::Outcome outcome = VLVeltoProcess::run("run '" + audioPackage("graph") + "'");
    EXPECT_EQ(outcome.status, 0);
    // Compared as printed, without removing log times, so this package's expected.txt holds its
    // lines exactly as the tool writes them.
    EXPECT_EQ(outcome.out, VLVeltoProcess::contentsOf(audioPackage("graph") + "/expected.txt"));
    EXPECT_EQ(outcome.err, "");
}

TEST(VLAudioScriptTests, DecodeAudioDataAnswersAsTheWebsDo) {
    const VLVeltoProcess::Outcome outcome = VLVeltoProcess::run("run '" + audioPackage("decoding") + "'");
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(VLVeltoProcess::withoutLogTimes(outcome.out),
              VLVeltoProcess::contentsOf(audioPackage("decoding") + "/expected.txt"));
    EXPECT_EQ(outcome.err, "");
}

namespace {

// The scene of the "scene" package, built on the engine itself: every 397th sample.
std::vector<float> sceneOnTheEngine() {
    // The loop below collects 24000 frames; at 48000 Hz that is half a second, exactly when both
    // ramps end.
    auto context = std::make_shared<VLAudio::Context>(48000.0f, 1, 24000);
    auto oscillator = std::make_shared<VLAudio::OscillatorNode>(*context);
    auto filter = std::make_shared<VLAudio::BiquadFilterNode>(*context);
    auto gain = std::make_shared<VLAudio::GainNode>(*context);
    auto source = std::make_shared<VLAudio::BufferSourceNode>(*context);
    for (const std::shared_ptr<VLAudio::Node>& node :
         std::initializer_list<std::shared_ptr<VLAudio::Node>>{oscillator, filter, gain, source})
        context->add(node);
    oscillator->frequency().setValue(440, 0);
    filter->frequency().setValue(1000, 0);
    // The frequency holds 1000 Hz at time 0 and rises exponentially to 4000 Hz at 0.5 s, so it
    // doubles every 0.25 s, for example 2000 Hz at 0.25 s.
    filter->frequency().insertEvent(VLAudioMakeEvent(VLAudio::Param::Event::SetValue, 0, 1000));
    filter->frequency().insertEvent(VLAudioMakeEvent(VLAudio::Param::Event::ExponentialRamp, 0.5, 4000));
    gain->gain().setValue(0.5, 0);
    gain->gain().insertEvent(VLAudioMakeEvent(VLAudio::Param::Event::SetValue, 0, 0.5));
    // The gain falls linearly from 0.5 at time 0 to 0.1 at 0.5 s, for example 0.3 at 0.25 s.
    gain->gain().insertEvent(VLAudioMakeEvent(VLAudio::Param::Event::LinearRamp, 0.5, 0.1f));
    oscillator->connect(0, filter.get(), 0);
    filter->connect(0, gain.get(), 0);
    gain->connect(0, context->destination(), 0);

    // One period of a sine of amplitude 0.25 spread over 400 samples, declared at 44100 Hz while
    // the context runs at 48000.
    auto buffer = std::make_shared<VLAudio::BufferData>();
    auto samples = std::make_shared<std::vector<float>>(400);
    for (size_t i = 0; i < samples->size(); ++i)
        (*samples)[i] = float(0.25 * std::sin(2 * std::numbers::pi * double(i) / 400));
    buffer->sampleRate = 44100;
    buffer->length = 400;
    buffer->channels = {samples->data()};
    // channels holds only a raw pointer into the vector, so owners keeps the vector alive for as
    // long as the buffer is.
    buffer->owners = {samples};
    VLAudio::PropertyValue value;
    value.buffer = buffer;
    source->setProperty("buffer", value);
    VLAudio::PropertyValue loop;
    loop.number = 1;
    source->setProperty("loop", loop);
    // The source skips the filter and gain; its output and the gain's both feed input 0 of the
    // destination.
    source->connect(0, context->destination(), 0);
    oscillator->start(0, 0, -1);
    source->start(0, 0, -1);

    std::vector<float> rendered;
    VLAudio::Bus bus(1);
    context->setRendering(true);
    // Each renderQuantum fills kRenderQuantumFrames frames, so the last pass may run past 24000;
    // only the first 24000 frames are sampled from.
    while (rendered.size() < 24000) {
        bus.setChannels(1);
        context->renderQuantum(bus);
        rendered.insert(rendered.end(), bus.channel(0), bus.channel(0) + VLAudio::kRenderQuantumFrames);
    }
    context->setRendering(false);
    std::vector<float> picked;
    // Picks indices 0, 397, 794 and so on up to 23820, which gives 61 samples, since 397 × 61
    // would pass 24000.
    for (size_t i = 0; i < 24000; i += 397)
        picked.push_back(rendered[i]);
    return picked;
}

} // namespace

TEST(VLAudioScriptTests, ASceneOfTheWebClassesSoundsAsTheSameGraphOnTheEngine) {
    const VLVeltoProcess::Outcome outcome = VLVeltoProcess::run("run '" + audioPackage("scene") + "'");
    EXPECT_EQ(outcome.status, 0);
    std::istringstream printed(outcome.out);
    std::string level;
    // The first word must be the console level "log:"; every word after it is read as one sample.
    printed >> level;
    EXPECT_EQ(level, "log:");
    const std::vector<float> expected = sceneOnTheEngine();
    size_t index = 0;
    for (double sample; printed >> sample; ++index) {
        // Stops the test before it indexes past expected if the script prints more samples than
        // the engine rendered.
        ASSERT_LT(index, expected.size());
        // The failure message names the frame rather than the index, for example index 2 is frame
        // 794.
        EXPECT_NEAR(sample, expected[index], 1e-6) << "sample " << index * 397;
    }
    // Catches a script that printed too few samples, or a word that stopped the number reading
    // early.
    EXPECT_EQ(index, expected.size());
}
