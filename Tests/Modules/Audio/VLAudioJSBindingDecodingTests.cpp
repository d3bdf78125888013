#include "Core/Engine/JS/VLJSEngine.h"
#include "Core/Engine/JS/VLJSString.h"
#include "Core/Engine/JS/VLJSValueBridge.h"
#include "Core/Runtime/VLRuntime.h"
#include "Modules/Audio/Graph/VLAudioBufferData.h"
#include "Tests/Modules/Audio/VLAudioBindingTest.h"
#include "Tests/Support/VLWaveWriter.h"

#include <chrono>
#include <cmath>
#include <numbers>

namespace {

// Each callback adds "<name>: <error name> <message>" or "<name>: <id> <rate> <length> <channels>" to
// `answers`.
constexpr const char* kAnswersScript = R"(
globalThis.answers = [];
globalThis.answer = name => (error, buffer) => answers.push(error
    ? `${name}: ${error.name} ${error.message}`
    : `${name}: ${buffer.id} ${buffer.sampleRate} ${buffer.length} ${buffer.channels.length}`);
'')";

VLData decodingToneWave(int channels, uint64_t frames) {
    return VLWaveWriter::make(
        {VLWaveWriter::Encoding::Integer, 16, channels, 44100}, frames, [](int channel, uint64_t frame) {
            return 0.5 / (channel + 1) * std::sin(2 * std::numbers::pi * 441 * double(frame) / 44100);
        });
}

} // namespace

class VLAudioJSBindingDecodingTest : public VLAudioJSBindingTest {
protected:
    std::unique_ptr<VLTestWidget> launchWithAnswers() {
        std::unique_ptr<VLTestWidget> widget = launch();
        widget->evaluate(kAnswersScript);
        return widget;
    }

    // An ArrayBuffer of the bytes as the global `name`.
    void setBytes(VLTestWidget& widget, const char* name, const VLData& bytes) {
        widget.perform([&] {
            JSObjectSetProperty(
                _globalContext, JSContextGetGlobalObject(_globalContext), VLJSString(name).get(),
                VLJSValueFromNSDataNoCopy(_globalContext, VLData(bytes)), kJSPropertyAttributeNone, nullptr);
        });
    }

    // Waits, without looking in between, until the engine has no pending work: every decode has answered.
    static void waitForAnswers(VLTestWidget& widget) {
        EXPECT_TRUE(widget.runtime()->engine()->waitUntilIdle(
            std::chrono::steady_clock::now() + std::chrono::seconds(20), true));
        widget.settle();
    }
};

// Fewer than 3 arguments, or a callback that is no object, take no id and never call back.
TEST_F(VLAudioJSBindingDecodingTest, IgnoresACallWithoutACallback) {
    std::unique_ptr<VLTestWidget> widget = launchWithAnswers();
    setBytes(*widget, "wave", decodingToneWave(1, 4410));
    EXPECT_EQ(widget->evaluate("String(audio.decode(wave, 48000)) + ' ' + audio.decode(wave, 48000, 5)"),
              "undefined undefined");
    waitForAnswers(*widget);
    EXPECT_EQ(widget->evaluate("answers.join('|')"), "");
    EXPECT_EQ(widget->evaluate("String(audio.createBuffer(1, 1, 8000).id)"), "1");
}

// Parallel decodes: each takes an id, answers once with its own result, and its buffer takes the next
// id when it answers. The bytes are copied at the call, from a typed array's offset.
TEST_F(VLAudioJSBindingDecodingTest, AnswersEachDecodeWithItsOwnResult) {
    std::unique_ptr<VLTestWidget> widget = launchWithAnswers();
    VLData shifted = decodingToneWave(1, 44100);
    shifted.insert(shifted.begin(), 3, 0xff);
    setBytes(*widget, "shifted", shifted);
    setBytes(*widget, "stereo", decodingToneWave(2, 4410));
    widget->evaluate(R"(
        const view = new Uint8Array(shifted, 3);
        audio.decode(view, 48000, answer('mono'));
        view.fill(0);
        audio.decode(stereo, '22050', answer('stereo'));
        audio.decode(new ArrayBuffer(0), 48000, answer('empty'));
        audio.decode('not bytes', 48000, answer('string'));
        audio.decode(stereo, 1e12, answer('rate'));
        ''
    )");
    waitForAnswers(*widget);
    EXPECT_EQ(widget->evaluate("answers.filter(line => !/^(mono|stereo)/.test(line)).sort().join('|')"),
              "empty: EncodingError The audio data is empty|"
              "rate: EncodingError Unable to decode audio data (-22)|"
              "string: EncodingError The audio data is empty");
    // The two buffers took ids 6 and 7, in the order their answers came.
    const std::string mono6 = "mono: 6 48000 48000 1|stereo: 7 48000 4800 2";
    const std::string mono7 = "mono: 7 48000 48000 1|stereo: 6 48000 4800 2";
    const std::string decoded =
        widget->evaluate("answers.filter(line => /^(mono|stereo)/.test(line)).sort().join('|')");
    EXPECT_TRUE(decoded == mono6 || decoded == mono7) << decoded;

    // The script's channel and the registered buffer are the same samples.
    const std::string monoId = decoded == mono6 ? "6" : "7";
    std::shared_ptr<VLAudio::BufferData> buffer = _binding->bufferWithId(std::stod(monoId));
    ASSERT_TRUE(buffer);
    EXPECT_EQ(buffer->length, 48000u);
    EXPECT_NEAR(buffer->channels[0][1000], 0.5 * std::sin(2 * std::numbers::pi * 441 * 1000 / 48000), 0.005);
    EXPECT_EQ(widget->evaluate("String(audio.releaseBuffer(" + monoId + "))"), "undefined");
}

// An exception thrown by a callback goes to the runtime's handler.
TEST_F(VLAudioJSBindingDecodingTest, ReportsWhatACallbackThrows) {
    std::unique_ptr<VLTestWidget> widget = launchWithAnswers();
    widget->evaluate(
        "audio.decode(new ArrayBuffer(0), 48000, () => { throw new Error('from the callback'); }); ''");
    waitForAnswers(*widget);
    ASSERT_EQ(exceptions().size(), 1u);
    EXPECT_NE(exceptions()[0].find("from the callback"), std::string::npos) << exceptions()[0];
}

// A runtime that ends before the answer: the callback is never called and no longer protected.
TEST_F(VLAudioJSBindingDecodingTest, TerminationDropsTheCallbacksOfDecodesOnTheirWay) {
    std::unique_ptr<VLTestWidget> widget = launchWithAnswers();
    setBytes(*widget, "wave", decodingToneWave(1, 44100));
    // Both in one turn of the JavaScript thread, so no answer can come between them.
    widget->perform([&] {
        JSEvaluateScript(_globalContext,
                         VLJSString("globalThis.weak = new WeakRef(answer('late')); "
                                    "audio.decode(wave, 48000, weak.deref());")
                             .get(),
                         nullptr, nullptr, 0, nullptr);
        VLNotificationCenter::defaultCenter().post(VLRuntimeWillTerminateNotification, nullptr,
                                                   {{VLRuntimeGlobalContextKey, _globalContext}});
    });
    waitForAnswers(*widget);
    EXPECT_EQ(widget->evaluate("answers.join('|')"), "");
    widget->collectGarbage();
    EXPECT_EQ(widget->evaluate("String(weak.deref())"), "undefined");
}
