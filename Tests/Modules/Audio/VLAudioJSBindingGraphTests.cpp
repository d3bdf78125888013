/*
 * Drives the audio binding from script against an offline context, then checks what reaches the
 * engine's nodes and its rendered samples. SetUp launches a widget whose context 1 has a
 * destination as node 1; nodes created by script take ids from 3 up. Scripts run through `js`, and
 * native state is read through `withNode` on the JavaScript thread. `render` and `renderPast`
 * start an offline rendering, wait for its completion entry in `log`, and read the finished buffer
 * by its id. Each rendering goes on where the last one ended, so successive renders join into one
 * timeline. `relaunch` starts over with a new widget and context.
 */
#include "Modules/Audio/Graph/VLAudioBufferData.h"
#include "Modules/Audio/Graph/VLAudioParam.h"
#include "Modules/Audio/Nodes/VLAudioIIRFilterNode.h"
#include "Modules/Audio/Nodes/VLAudioOscillatorNode.h"
#include "Modules/Audio/Nodes/VLAudioWaveShaperNode.h"
#include "Tests/Modules/Audio/VLAudioBindingTest.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

namespace {

// A widget with one offline context (id 1) at 48000 Hz, one channel, 4864 frames (38 quanta: each rendering
// goes on from the last).
class VLAudioJSBindingGraphTest : public VLAudioJSBindingTest {
protected:
    // relaunch is called after the base SetUp, so every test starts with a widget and context 1
    // already in place.
    void SetUp() override {
        VLAudioJSBindingTest::SetUp();
        relaunch();
    }

    // A new widget with a new context 1 in place of the last.
    void relaunch() {
        // The old widget is dropped before the new one launches, so only one widget is live at a
        // time.
        _widget.reset();
        _widget = launch();
        // `render` looks in `log` for entries that start with 'a:complete ', which ties them to
        // the 'a' given here.
        _widget->evaluate("audio.createContext({sampleRate: 48000, offline: {channels: 1, length: 4864}}, "
                          "listener('a')); ''");
    }

    std::string js(const std::string& expression) { return _widget->evaluate(expression); }
    // Runs the block with the graph's node of that id, on the JavaScript thread.
    void withNode(uint32_t id, const std::function<void(VLAudio::Node&)>& block) {
        // An ASSERT_TRUE inside the lambda ends only the lambda. A missing node therefore skips
        // the block, and the test goes on with a failure recorded.
        _widget->perform([&] {
            VLAudio::Node* node = _binding->contextWithId(1)->node(id);
            ASSERT_TRUE(node) << id;
            block(*node);
        });
    }
    // Renders the context's next 4864 frames: channel 0. Sources that end meanwhile log beside it.
    std::vector<float> render() {
        // The log is cleared first, so the search below cannot find the completion entry of an
        // earlier rendering.
        js("log.length = 0; audio.startRendering(1); ''");
        waitFor(*_widget, "log.some(entry => entry.startsWith('a:complete '))");
        // The entry's second word is the id of the rendered buffer.
        const double id = std::stod(js("log.find(entry => entry.startsWith('a:complete ')).split(' ')[1]"));
        std::shared_ptr<VLAudio::BufferData> buffer = _binding->bufferWithId(id);
        EXPECT_TRUE(buffer);
        // A missing buffer gives an empty vector. renderPast treats that as the point to stop.
        return buffer ? std::vector<float>(buffer->channels[0], buffer->channels[0] + buffer->length)
                      : std::vector<float>();
    }
    // Renders on until the frame of that index is in.
    std::vector<float> renderPast(size_t frame) {
        std::vector<float> samples;
        // With 4864 frames per rendering, reaching frame 24000 takes five renderings (24320
        // frames), since four give only 19456.
        while (samples.size() <= frame) {
            const std::vector<float> next = render();
            if (next.empty())
                break;
            samples.insert(samples.end(), next.begin(), next.end());
        }
        return samples;
    }

    std::unique_ptr<VLTestWidget> _widget;
};

} // namespace

// Type names are case-sensitive, so 'gain' is refused. A type that is no string, a missing type
// and an unknown context 2 all answer 0. Refused calls take no id, so the next good one gets 5.
TEST_F(VLAudioJSBindingGraphTest, CreateNodeTakesAnIdOnlyForAKnownType) {
    EXPECT_EQ(js("[audio.createNode(1, 'Gain'), audio.createNode(1, 'Gain'), audio.createNode(1, 'gain'), "
                 "audio.createNode(1, 5), audio.createNode(1), audio.createNode(2, 'Gain'), "
                 "audio.createNode(1, 'Gain')].join()"),
              "3,4,0,0,0,0,5");
}

// Options are read as given, with no conversion. A string maxDelayTime does not become 2, and the
// delay's maximum stays 1. A numberOfOutputs of 2.9 gives 2. Feedforward inherited through a
// prototype is read, with 'x' taken as 0. A Float64Array of feedback is read as none.
TEST_F(VLAudioJSBindingGraphTest, CreateNodeReadsItsOptionsAsTheyAre) {
    EXPECT_EQ(
        js("[audio.createNode(1, 'Delay', {maxDelayTime: '2'}), audio.createNode(1, 'ChannelSplitter', "
           "{numberOfOutputs: 2.9}), audio.createNode(1, 'IIRFilter', Object.create({feedforward: [1, 'x'], "
           "feedback: [1]})), audio.createNode(1, 'IIRFilter', {feedforward: [1], feedback: new "
           "Float64Array([1])})].join()"),
        "3,4,5,6");
    withNode(3, [](VLAudio::Node& delay) { EXPECT_EQ(delay.parameters()[0]->maximum(), 1.0f); });
    withNode(4, [](VLAudio::Node& splitter) { EXPECT_EQ(splitter.outputCount(), 2u); });
    withNode(5, [](VLAudio::Node& node) {
        EXPECT_EQ(dynamic_cast<VLAudio::IIRFilterNode&>(node).feedforward(), (std::vector<double>{1, 0}));
    });
    withNode(6, [](VLAudio::Node& node) {
        EXPECT_TRUE(dynamic_cast<VLAudio::IIRFilterNode&>(node).feedback().empty());
    });
}

TEST_F(VLAudioJSBindingGraphTest, ConnectionsNeedBothEndsAndDisconnectingAnUnknownDestinationDoesNothing) {
    js("audio.createNode(1, 'Gain'); audio.createNode(1, 'Gain'); ''");
    // None of these connects anything. They name an unknown node (9), ids that cannot be node ids
    // (1e20, NaN, -1), or a context that does not exist (2).
    for (const char* call : {"connect(1, 3, 0, 9, 0)", "connect(1, 9, 0, 4, 0)", "connect(1, 1e20, 0, 4, 0)",
                             "connect(1, NaN, 0, 4)", "connect(1, -1, 0, 4)", "connect(2, 3, 0, 4, 0)"})
        js(std::string("audio.") + call);
    withNode(4, [](VLAudio::Node& gain) { EXPECT_FALSE(gain.hasInputs()); });
    // After connections to node 4, to the destination and to param 0 of node 4, and a param
    // connection to index 7, node 3 has three destinations. Disconnecting from the unknown node 9
    // removes none of them.
    js("audio.connect(1, 3, 0, 4, 0); audio.connect(1, 3, 0, 1, 0); audio.connectParam(1, 3, 0, 4, 0); "
       "audio.connectParam(1, 3, 0, 4, 7); audio.disconnect(1, 3, -1, 9, -1)");
    withNode(3, [](VLAudio::Node& gain) { EXPECT_EQ(gain.destinations().size(), 3u); });
    // Naming only the destination node drops one of the three; naming only the context and source,
    // as in the next call, drops all of them.
    js("audio.disconnect(1, 3, -1, 4)");
    withNode(3, [](VLAudio::Node& gain) { EXPECT_EQ(gain.destinations().size(), 2u); });
    js("audio.disconnect(1, 3)");
    withNode(3, [](VLAudio::Node& gain) { EXPECT_TRUE(gain.destinations().empty()); });
}

TEST_F(VLAudioJSBindingGraphTest, SetChannelsClampsTheCountAndReadsTheModesByName) {
    js("audio.createNode(1, 'Gain'); ''");
    // Each call sets all three values. A missing or unrecognised mode or interpretation becomes 0
    // and does not keep the last case's value. Counts are clamped to 1 to 32 and truncated (3.9
    // gives 3), and a NaN count gives 2. Names are case-sensitive: 'Explicit' is not 'explicit'.
    const struct {
        const char* arguments;
        uint32_t count, mode, interpretation;
    } cases[] = {
        {"0", 1, 0, 0},
        {"100, 'explicit', 'discrete'", 32, 2, 1},
        {"3.9, 'clamped-max', 'speakers'", 3, 1, 0},
        {"NaN, 'Explicit'", 2, 0, 0},
        {"-5, 2, 'discrete'", 1, 0, 1},
    };
    for (const auto& entry : cases) {
        js(std::string("audio.setChannels(1, 3, ") + entry.arguments + ")");
        withNode(3, [&](VLAudio::Node& gain) {
            EXPECT_EQ(gain.channelCount(), entry.count) << entry.arguments;
            EXPECT_EQ(gain.channelCountMode(), entry.mode) << entry.arguments;
            EXPECT_EQ(gain.channelInterpretation(), entry.interpretation) << entry.arguments;
        });
    }
    // The destination takes a count of 1. The second call names node 1e20, which does not exist,
    // so the count stays 1.
    js("audio.setChannels(1, 1, 1, 'explicit'); audio.setChannels(1, 1e20, 5)");
    withNode(1, [](VLAudio::Node& destination) { EXPECT_EQ(destination.channelCount(), 1u); });
}

TEST_F(VLAudioJSBindingGraphTest, SetPropertySendsWhatEachNameTakes) {
    js("audio.createNode(1, 'Oscillator'); audio.createNode(1, 'WaveShaper'); audio.createNode(1, 'Gain'); "
       "''");
    // The oscillator's starting wave table is kept here, so that later calls can be checked for
    // whether they replaced it.
    const VLAudio::WaveTable* sine = nullptr;
    withNode(3,
             [&](VLAudio::Node& node) { sine = dynamic_cast<VLAudio::OscillatorNode&>(node).wave().get(); });
    // Neither a missing value nor 'SINE' in upper case changes the wave table, as the check below
    // shows. 'square' does replace it.
    js("audio.setProperty(1, 3, 'type'); audio.setProperty(1, 3, 'type', 'SINE')");
    withNode(3, [&](VLAudio::Node& node) {
        EXPECT_EQ(dynamic_cast<VLAudio::OscillatorNode&>(node).wave().get(), sine);
    });
    js("audio.setProperty(1, 3, 'type', 'square')");
    withNode(3, [&](VLAudio::Node& node) {
        EXPECT_NE(dynamic_cast<VLAudio::OscillatorNode&>(node).wave().get(), sine);
    });

    // A Float32Array curve is taken as its values. A Float64Array removes the curve, leaving none
    // rather than an empty one.
    js("audio.setProperty(1, 4, 'curve', new Float32Array([0.5, 1, 2]))");
    withNode(4, [](VLAudio::Node& node) {
        EXPECT_EQ(*dynamic_cast<VLAudio::WaveShaperNode&>(node).curve(), (std::vector<float>{0.5f, 1, 2}));
    });
    js("audio.setProperty(1, 4, 'curve', new Float64Array([1, 2]))");
    withNode(4,
             [](VLAudio::Node& node) { EXPECT_FALSE(dynamic_cast<VLAudio::WaveShaperNode&>(node).curve()); });
    // A curve read from its view's offset, and a detached one read as empty.
    js("audio.setProperty(1, 4, 'curve', new Float32Array(new Float32Array([9, 3, 4]).buffer, 4))");
    withNode(4, [](VLAudio::Node& node) {
        EXPECT_EQ(*dynamic_cast<VLAudio::WaveShaperNode&>(node).curve(), (std::vector<float>{3, 4}));
    });
    // This part runs only where ArrayBuffer.prototype.transfer exists. Transferring detaches
    // `curve`, and the node then holds an empty curve rather than none.
    if (js("(() => { const curve = new Float32Array(4); if (!curve.buffer.transfer) return 'no'; "
           "curve.buffer.transfer(); audio.setProperty(1, 4, 'curve', curve); return 'yes'; })()") == "yes")
        withNode(4, [](VLAudio::Node& node) {
            EXPECT_TRUE(dynamic_cast<VLAudio::WaveShaperNode&>(node).curve()->empty());
        });
    // Releasing node 1 leaves the destination unreleased. Node 5 is the gain created above.
    js("audio.start(1, 5, 0); audio.releaseNode(1, 1); audio.releaseNode(1, 2)");
    withNode(1, [](VLAudio::Node& destination) { EXPECT_FALSE(destination.isReleased()); });
    js("audio.releaseNode(1, 5)");
    // Gain param 0 starts at 1, as the next test shows. Reading 0 after release means the released
    // node answers as an unknown one does.
    EXPECT_EQ(js("String(audio.paramValue(1, 5, 0))"), "0");
}

TEST_F(VLAudioJSBindingGraphTest, ParametersAnswerTheirValueAtOnce) {
    js("audio.createNode(1, 'Gain'); ''");
    // A fresh gain's param 0 answers 1. Calling setParamValue with no value brings it back to 1.
    EXPECT_EQ(js("String(audio.paramValue(1, 3, 0))"), "1");
    EXPECT_EQ(js("audio.setParamValue(1, 3, 0, 0.5); String(audio.paramValue(1, 3, 0))"), "0.5");
    EXPECT_EQ(js("audio.setParamValue(1, 3, 0); String(audio.paramValue(1, 3, 0))"), "1");
    // A gain has no param 1, 1e20 is out of range, and node 9 does not exist, so each answers 0.
    // Setting param 1 made none of them appear.
    EXPECT_EQ(
        js("audio.setParamValue(1, 3, 1, 0.5); [audio.paramValue(1, 3, 1), audio.paramValue(1, 3, 1e20), "
           "audio.paramValue(1, 9, 0)].join()"),
        "0,0,0");
    // While rendering, the command waits for the next quantum; the value is answered before.
    EXPECT_EQ(
        js("audio.startRendering(1); audio.setParamValue(1, 3, 0, 0.25); String(audio.paramValue(1, 3, 0))"),
        "0.25");
    // Waits for the rendering started above to log its one entry before the rate changes.
    waitFor(*_widget, "log.length === 1");
    // A truthy value like 'yes' makes the param a-rate. Leaving the value out makes it not a-rate.
    js("audio.setParamRate(1, 3, 0, 'yes')");
    withNode(3, [](VLAudio::Node& gain) { EXPECT_TRUE(gain.parameters()[0]->isARate()); });
    js("audio.setParamRate(1, 3, 0)");
    withNode(3, [](VLAudio::Node& gain) { EXPECT_FALSE(gain.parameters()[0]->isARate()); });
}

// A constant source of 1 through a gain into the destination: what the gain's automation makes of it.
TEST_F(VLAudioJSBindingGraphTest, AutomationReachesTheRenderedSamples) {
    // Node 3 is the constant source and node 4 is the gain. Each case's frame counts on from frame
    // 0 across all renderings so far.
    js("audio.createNode(1, 'ConstantSource'); audio.createNode(1, 'Gain'); audio.connect(1, 3, 0, 4, 0); "
       "audio.connect(1, 4, 0, 1, 0); audio.start(1, 3); ''");
    // With 4864 frames per rendering at 48000 Hz: an unknown kind at 0.05 s sets 0.5 by frame
    // 2400. A curve with no values leaves 0.5 in place at frame 8864. A two-value curve at 0.21 s
    // gives 0.25 by frame 14000. A target at 0.31 s (frame 14880) starts from the 1 set just
    // before it.
    const struct {
        const char* calls;
        size_t frame;
        float value;
    } cases[] = {
        {"audio.automate(1, 4, 0, 'anything', 0.05, 0.5)", 2400, 0.5f},
        {"audio.automate(1, 4, 0, 'curve', 0.11, 0, 0.02)", 4864 + 4000, 0.5f},
        {"audio.automate(1, 4, 0, 'curve', 0.21, 0, 0.02, new Float32Array([0.25, 0.25]))", 14000, 0.25f},
        {"audio.setParamValue(1, 4, 0, 1); audio.automate(1, 4, 0, 'target', 0.31, 0, 0.01)", 14880, 1.0f},
    };
    std::vector<float> samples;
    for (const auto& entry : cases) {
        js(entry.calls);
        std::vector<float> next = render();
        samples.insert(samples.end(), next.begin(), next.end());
        ASSERT_GT(samples.size(), entry.frame);
        EXPECT_NEAR(samples[entry.frame], entry.value, 1e-6) << entry.calls;
    }
    // Adding 480 frames is 0.01 s, which is the target's time constant, so the gain has fallen
    // from 1 to e⁻¹ toward 0.
    EXPECT_NEAR(samples[14880 + 480], std::exp(-1.0), 1e-3) << "one time constant into the target";
}

TEST_F(VLAudioJSBindingGraphTest, CancellingHoldsOnlyWithAFifthArgument) {
    js("audio.createNode(1, 'ConstantSource'); audio.createNode(1, 'Gain'); audio.connect(1, 3, 0, 4, 0); "
       "audio.connect(1, 4, 0, 1, 0); audio.start(1, 3); "
       "audio.automate(1, 4, 0, 'set', 0, 1); audio.automate(1, 4, 0, 'linear', 0.1, 0); "
       "audio.cancelParam(1, 4, 0, 0.05, true)");
    // With the fifth argument true, the ramp from 1 to 0 over 0.1 s is cut at 0.05 s and held at
    // 0.5. Frame 4000 (about 0.083 s) shows that held value.
    EXPECT_NEAR(render()[4000], 0.5f, 1e-3);
    // This rendering starts at frame 4864, so its frame 4000 is about 0.185 s. Without the fifth
    // argument, the ramp from 0.1 s is removed, and the 1 set at 0.1 s still holds.
    js("audio.automate(1, 4, 0, 'set', 0.1, 1); audio.automate(1, 4, 0, 'linear', 0.2, 0); "
       "audio.cancelParam(1, 4, 0, 0.15)");
    EXPECT_NEAR(render()[4000], 1.0f, 1e-6);
}

// A sounding oscillator feeds the analyser for one rendering. Then: a call with only seven
// arguments writes nothing, kind 4 writes nothing, and a plain array is not written. Kind 1 fills
// a Uint8Array of 1024 end to end. Kind 2 writes floats into the bytes of whatever view it gets.
TEST_F(VLAudioJSBindingGraphTest, AnalyserDataCountsByKindAndWritesWithinTheArray) {
    js("audio.createNode(1, 'Oscillator'); audio.createNode(1, 'Analyser'); audio.connect(1, 3, 0, 4, 0); "
       "audio.start(1, 3); ''");
    render();
    const struct {
        const char* call;
        const char* answer;
    } cases[] = {
        {"const a = new Float32Array(4).fill(7); audio.analyserData(1, 4, 0, a, 2048, -100, -30); a.join()",
         "7,7,7,7"},
        {"const a = new Float32Array(4).fill(7); audio.analyserData(1, 4, 4, a, 2048, -100, -30, 0.8); "
         "a.join()",
         "7,7,7,7"},
        {"const a = [7]; audio.analyserData(1, 4, 0, a, 2048, -100, -30, 0.8); a.join()", "7"},
        {"const a = new Uint8Array(1024).fill(7); audio.analyserData(1, 4, 1, a, 2048, -100, -30, 0.8); "
         "String(a[0] !== 7 && a[1023] !== 7)",
         "true"},
        // 256 floats into the bytes of a Uint8Array(1024), from an odd offset: the last byte stays.
        {"const a = new Uint8Array(1026).fill(7); audio.analyserData(1, 4, 2, a.subarray(1, 1025), 2048, "
         "-100, "
         "-30, 0.8); const v = new DataView(a.buffer); [v.getFloat32(1 + 4 * 255, true) !== "
         "v.getFloat32(1 + 4 * 254, true), a[0], a[1025]].join()",
         "true,7,7"},
        {"String(audio.compressorReduction(1, 3))", "0"},
    };
    // Each call is wrapped in a block so that its `const a` does not clash with the one from an
    // earlier evaluation.
    for (const auto& entry : cases)
        EXPECT_EQ(js(std::string("{ ") + entry.call + " }"), entry.answer) << entry.call;
}

// With f of 10, m of 8 and p of 12 elements, a good call writes 8 values to each of m and p. A
// capitalised type, a Float64Array, or a missing array writes nothing.
TEST_F(VLAudioJSBindingGraphTest, FrequencyResponsesTakeThreeFloat32ArraysOverTheShortest) {
    const std::string arrays = "const f = new Float32Array(10).fill(1000), m = new Float32Array(8).fill(7), "
                               "p = new Float32Array(12).fill(7);";
    const struct {
        const char* call;
        const char* answer;
    } cases[] = {
        {"audio.biquadResponse(48000, 'Lowpass', 350, 1, 0, 0, f, m, p); [m[0], p[0]].join()", "7,7"},
        {"audio.biquadResponse(48000, 'lowpass', 350, 1, 0, 0, f, new Float64Array(8), p); String(p[0])",
         "7"},
        {"audio.biquadResponse(48000, 'lowpass', 350, 1, 0, 0, f, m); String(m[0])", "7"},
        {"audio.biquadResponse(48000, 'lowpass', 350, 1, 0, 0, f, m, p); [m[7] !== 7, p[7] !== 7, "
         "p[8]].join()",
         "true,true,7"},
        // Typed arrays of coefficients read as none, and elements that are no numbers as 0.
        {"const n = new Float32Array(8); audio.iirResponse(48000, new Float64Array([1]), new "
         "Float64Array([1]), f, "
         "m, p); audio.iirResponse(48000, [], [], f, n, p); String(m.every((x, i) => Object.is(x, n[i])))",
         "true"},
        {"const n = new Float32Array(8); audio.iirResponse(48000, [1, 'x'], [1], f, m, p); "
         "audio.iirResponse(48000, [1, 0], [1], f, n, p); String(m.every((x, i) => Object.is(x, n[i])) && "
         "m[0] === 1)",
         "true"},
    };
    // The three arrays are made again inside each block, so every case starts from fresh values of
    // 7.
    for (const auto& entry : cases)
        EXPECT_EQ(js("{ " + arrays + " " + entry.call + " }"), entry.answer) << entry.call;
}

// What the engine's own tests compute, with the graph made through the native methods.
TEST_F(VLAudioJSBindingGraphTest, ADelayOfHalfASecondStartsASourceAtFrame24000) {
    // Node 4 is the delay, and its param 0 is set to 0.5 s. At 48000 Hz the constant source should
    // first sound at frame 24000, which is in the fifth rendering.
    js("audio.createNode(1, 'ConstantSource'); audio.createNode(1, 'Delay'); audio.connect(1, 3, 0, 4, 0); "
       "audio.connect(1, 4, 0, 1, 0); audio.setParamValue(1, 4, 0, 0.5); audio.start(1, 3, 0); ''");
    const std::vector<float> samples = renderPast(24000);
    const auto first = std::find_if(samples.begin(), samples.end(), [](float sample) { return sample != 0; });
    ASSERT_NE(first, samples.end());
    EXPECT_EQ(first - samples.begin(), 24000);
    EXPECT_EQ(*first, 1.0f);
}

TEST_F(VLAudioJSBindingGraphTest, AnAnalyserReadsASineAsTheEngineDoes) {
    js("audio.createNode(1, 'Oscillator'); audio.createNode(1, 'Analyser'); audio.setParamValue(1, 3, 0, "
       "750); "
       "audio.connect(1, 3, 0, 4, 0); audio.start(1, 3, 0); ''");
    render();
    // 750 Hz is bin 32 of 2048 points at 48000 Hz; its neighbours get the window's side lobes.
    js("globalThis.bins = new Float32Array(1024); audio.analyserData(1, 4, 0, bins, 2048, -100, -30, 0); ''");
    EXPECT_NEAR(std::stod(js("String(bins[32])")), 20 * std::log10(0.21), 1e-2);
    EXPECT_NEAR(std::stod(js("String(bins[31])")), -18.06, 1e-2);
    EXPECT_NEAR(std::stod(js("String(bins[33])")), -18.06, 1e-2);
    EXPECT_EQ(js("String(bins.indexOf(Math.max(...bins)))"), "32");
}

TEST_F(VLAudioJSBindingGraphTest, ACompressorSettlesAConstantAtMinus22Decibels) {
    js("audio.createNode(1, 'ConstantSource'); audio.createNode(1, 'DynamicsCompressor'); "
       "audio.connect(1, 3, 0, 4, 0); audio.connect(1, 4, 0, 1, 0); audio.start(1, 3, 0); ''");
    for (int rendering = 0; rendering < 5; ++rendering) // 190 quanta: settled after 187
        render();
    EXPECT_NEAR(std::stod(js("String(audio.compressorReduction(1, 4))")), -22.0, 1e-3);
}

// Six constants of 1 to 6 merged into 5.1 and mixed down to stereo by a gain of two explicit speaker
// channels; a splitter hands one side at a time to the mono destination.
TEST_F(VLAudioJSBindingGraphTest, AGainOfTwoSpeakersMixesFivePointOneDown) {
    // Node 3 is the merger, node 4 the gain and node 5 the splitter. The gain is set to 2 explicit
    // speaker channels. The six sources take ids from 6 up and feed merger inputs 0 to 5 with the
    // values 1 to 6.
    js("audio.createNode(1, 'ChannelMerger', {numberOfInputs: 6}); audio.createNode(1, 'Gain'); "
       "audio.createNode(1, 'ChannelSplitter', {numberOfOutputs: 2}); audio.setChannels(1, 4, 2, 'explicit', "
       "'speakers'); audio.connect(1, 3, 0, 4, 0); audio.connect(1, 4, 0, 5, 0); "
       "for (let channel = 0; channel < 6; ++channel) { const source = audio.createNode(1, "
       "'ConstantSource'); "
       "audio.setParamValue(1, source, 0, channel + 1); audio.connect(1, source, 0, 3, channel); "
       "audio.start(1, source, 0); } ''");
    // With 5.1 ordered L, R, C, LFE, SL, SR: left = 1 + 0.7071·(3 + 5) ≈ 6.656854 and right = 2 +
    // 0.7071·(3 + 6) ≈ 8.363961. The LFE channel adds nothing.
    for (const auto& [side, level] : {std::pair{0, 6.656854f}, std::pair{1, 8.363961f}}) {
        // Every connection from the splitter is removed first, so that only the chosen side
        // reaches the mono destination.
        js("audio.disconnect(1, 5); audio.connect(1, 5, " + std::to_string(side) + ", 1, 0)");
        EXPECT_NEAR(render()[4000], level, 1e-5f) << side;
    }
}

TEST_F(VLAudioJSBindingGraphTest, APannerThreeToTheRightPlaysAThirdThere) {
    // Param 0 of the panner (node 4) is set to 3. The splitter then sends the left side, then the
    // right, to the destination in turn.
    js("audio.createNode(1, 'ConstantSource'); audio.createNode(1, 'Panner'); "
       "audio.createNode(1, 'ChannelSplitter', {numberOfOutputs: 2}); audio.setParamValue(1, 4, 0, 3); "
       "audio.connect(1, 3, 0, 4, 0); audio.connect(1, 4, 0, 5, 0); audio.start(1, 3, 0); ''");
    for (const auto& [side, level] : {std::pair{0, 0.0f}, std::pair{1, 1.0f / 3}}) {
        js("audio.disconnect(1, 5); audio.connect(1, 5, " + std::to_string(side) + ", 1, 0)");
        EXPECT_NEAR(render()[4000], level, 1e-6f) << side;
    }
}

// A response recorded at 44100 Hz is normalised by its own rate in a 48000 Hz context.
TEST_F(VLAudioJSBindingGraphTest, AConvolverNormalisesByItsResponsesRate) {
    js("const response = audio.createBuffer(1, 2, 44100); new Float32Array(response.channels[0]).set([0.5, "
       "0.25]); audio.createNode(1, 'ConstantSource'); audio.createNode(1, 'Convolver'); "
       "audio.setProperty(1, 4, 'convolver', {buffer: response.id, normalize: true}); "
       "audio.connect(1, 3, 0, 4, 0); audio.connect(1, 4, 0, 1, 0); audio.start(1, 3, 0); ''");
    // With a constant input of 1, the convolution's running sum is 0.5 and then 0.5 + 0.25 = 0.75.
    // Each is scaled by the same normalisation factor.
    const std::vector<float> samples = render();
    ASSERT_GE(samples.size(), 2u);
    EXPECT_NEAR(samples[0], 0.5f * 0.0031623f, 1e-7f);
    EXPECT_NEAR(samples[1], 0.75f * 0.0031623f, 1e-7f);
}

// Graphs the engine's own tests render, made here through the native methods. An impulse is a one-frame
// buffer of 1 played once.
TEST_F(VLAudioJSBindingGraphTest, TheEnginesFiguresComeThroughTheBinding) {
    // The buffer source plays its one frame of 1 once, from time 0.
    const std::string impulse =
        "const impulse = audio.createBuffer(1, 1, 48000); new "
        "Float32Array(impulse.channels[0])[0] = 1; const source = "
        "audio.createNode(1, 'AudioBufferSource'); audio.setProperty(1, source, 'buffer', "
        "impulse.id); audio.start(1, source, 0);";
    // Node ids are given as script constants, because each case starts a new graph through
    // relaunch.
    const std::string constantThroughGain = "const source = audio.createNode(1, 'ConstantSource'), gain = "
                                            "audio.createNode(1, 'Gain'); audio.connect(1, source, 0, gain, "
                                            "0); audio.connect(1, gain, 0, 1, 0); audio.start(1, source, 0);";
    const double twoPi = 2 * std::acos(-1.0);
    // Expected values: a 440 Hz sine at frame n is sin(2π·440·n/48000). A ramp from 0 to 1 over 1
    // s held at 0.25 s is 0.125 at frame 6000 and 0.25 from then on. An exponential ramp from 1 to
    // 0.01 is 1·0.01^0.5 = 0.1 halfway, at frame 24000.
    const struct {
        const char* label;
        std::string graph;
        std::vector<std::pair<size_t, double>> frames;
        double tolerance;
    } cases[] = {
        {"a 440 Hz sine",
         "const sine = audio.createNode(1, 'Oscillator'); audio.connect(1, sine, 0, 1, 0); audio.start(1, "
         "sine, 0);",
         {{1, std::sin(twoPi * 440 / 48000)},
          {100, std::sin(twoPi * 440 * 100 / 48000)},
          {4000, std::sin(twoPi * 440 * 4000 / 48000)}},
         1e-5},
        {"a low-pass at 1000 Hz rings",
         impulse + "const filter = audio.createNode(1, 'BiquadFilter'); audio.setParamValue(1, filter, 0, "
                   "1000); audio.connect(1, source, 0, filter, 0); audio.connect(1, filter, 0, 1, 0);",
         {{0, 0.0040424}, {1, 0.0156600}, {2, 0.0297895}, {3, 0.0418840}},
         1e-7},
        {"an IIR filter normalised by its first feedback",
         impulse + "const filter = audio.createNode(1, 'IIRFilter', {feedforward: [1], feedback: [2, -1]}); "
                   "audio.connect(1, source, 0, filter, 0); audio.connect(1, filter, 0, 1, 0);",
         {{0, 0.5}, {1, 0.25}, {2, 0.125}, {3, 0.0625}},
         1e-7},
        {"cancel and hold in a linear ramp",
         constantThroughGain +
             "audio.automate(1, gain, 0, 'set', 0, 0); audio.automate(1, gain, 0, 'linear', "
             "1, 1); audio.cancelParam(1, gain, 0, 0.25, true);",
         {{6000, 0.125}, {12000, 0.25}, {24000, 0.25}},
         1e-6},
        {"an exponential ramp from 1 to 0.01 in 1 s",
         constantThroughGain + "audio.automate(1, gain, 0, 'set', 0, 1); audio.automate(1, gain, 0, "
                               "'exponential', 1, 0.01);",
         {{24000, 0.1}},
         1e-6},
    };
    // Each case gets a new widget and context, so time restarts at 0 and the node ids from the
    // earlier cases are free again.
    for (const auto& entry : cases) {
        relaunch();
        js("{ " + entry.graph + " } ''");
        // Renders until the last frame that is checked has been produced, which is the highest
        // since each case's frames are listed in rising order.
        const std::vector<float> samples = renderPast(entry.frames.back().first);
        for (const auto& [frame, value] : entry.frames) {
            ASSERT_GT(samples.size(), frame) << entry.label;
            EXPECT_NEAR(samples[frame], value, entry.tolerance) << entry.label << ", frame " << frame;
        }
    }
}
