#pragma once

#include "Core/Engine/Binding/VLJSBindingFunctions.h"
#include "Modules/Audio/Binding/VLAudioJSBinding.h"
#include "Modules/Audio/Device/VLAudioDevice.h"
#include "Modules/Audio/Graph/VLAudioConstantSourceNode.h"
#include "Modules/Audio/Graph/VLAudioContext.h"
#include "Modules/Audio/Graph/VLAudioDestinationNode.h"
#include "Tests/Support/VLAudioMemoryOutput.h"
#include "Tests/Support/VLTestWidget.h"
#include "Tests/Support/VLWaitUntil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// A memory output whose start the test can make fail, to stand for a device that won't come back.
class SwitchableOutput final : public VLAudioOutput {
public:
    std::optional<double> defaultSampleRate() override { return 48000.0; }
    std::optional<Failure> open(double sampleRate, uint32_t channels, RenderCallback render) override {
        return memory.open(sampleRate, channels, std::move(render));
    }
    std::optional<Failure> start() override {
        if (failsToStart.load())
            return Failure{Step::Start, 7};
        return memory.start();
    }
    void stop() override { memory.stop(); }
    double latency() override { return 0.01; }

    VLAudioMemoryOutput memory;
    std::atomic<bool> failsToStart{false};
};

// Each context records what its listener hears in `log` as "<context>:<method> <argument>".
constexpr const char* kWidgetScript = R"(
globalThis.audio = new VeltoRuntime.Audio();
globalThis.log = [];
globalThis.listener = name => ({
    ended: node => log.push(name + ':ended ' + node),
    interrupted: flag => log.push(name + ':interrupted ' + flag),
    error: message => log.push(name + ':error ' + message),
    complete: buffer => log.push(name + ':complete ' + buffer.id + ' ' + buffer.length),
});
globalThis.outcome = result => result === null ? 'null'
    : typeof result !== 'object' ? String(result)
    : result.error ? result.error + ': ' + result.message : 'ok';
)";

// A widget whose script holds the native audio object as `audio`, with devices on memory outputs.
class VLAudioJSBindingTest : public testing::Test {
protected:
    void SetUp() override {
        VLAudioDevice::setOutputFactoryForTesting([this] {
            auto output = std::make_shared<SwitchableOutput>();
            output->failsToStart = _outputsFailToStart.load();
            std::lock_guard lock(_lock);
            _outputs.push_back(output);
            return output;
        });
    }
    void TearDown() override { VLAudioDevice::setOutputFactoryForTesting(nullptr); }

    // More files of the package, and more settings of the payload, may be given.
    std::unique_ptr<VLTestWidget> launch(bool allowsAudio = true,
                                         std::map<std::string, std::string> files = {},
                                         const VLTestWidget::Configure& configure = {}) {
        files.emplace("index.js", kWidgetScript);
        auto widget = std::make_unique<VLTestWidget>(
            files, [this, allowsAudio, configure](VLLocalPathLaunchPayload& payload) {
                payload.setAllowsAudio(allowsAudio);
                if (configure)
                    configure(payload);
                payload.setExceptionHandler(
                    [this](const std::string& message, const std::optional<std::string>&) {
                        std::lock_guard lock(_lock);
                        _exceptions.push_back(message);
                    });
            });
        EXPECT_TRUE(widget->runtime());
        widget->inspect("audio", [&](JSContextRef ctx, JSValueRef value) {
            _binding = VLJSBindingGetObjectOfClass<VLAudioJSBinding>(ctx, value);
            _globalContext = JSContextGetGlobalContext(ctx);
        });
        EXPECT_TRUE(_binding);
        return widget;
    }

    // The messages of the exceptions reported so far.
    std::vector<std::string> exceptions() {
        std::lock_guard lock(_lock);
        return _exceptions;
    }

    // The outputs that devices opened, in order.
    std::vector<std::shared_ptr<SwitchableOutput>> openedOutputs() {
        std::lock_guard lock(_lock);
        std::vector<std::shared_ptr<SwitchableOutput>> opened;
        std::copy_if(_outputs.begin(), _outputs.end(), std::back_inserter(opened),
                     [](const auto& output) { return output->memory.isOpen(); });
        return opened;
    }

    // A constant source of 1 into the destination, playing from 0 (until `stopAt` when given). On the
    // JavaScript thread.
    static uint32_t addConstantSource(VLAudio::Context& context, double stopAt = -1) {
        auto source = std::make_shared<VLAudio::ConstantSourceNode>(context);
        VLAudio::ConstantSourceNode* node = source.get();
        const uint32_t id = context.add(std::move(source));
        context.perform([node, stopAt](VLAudio::Context& graph) {
            node->connect(0, graph.destination(), 0);
            node->start(0, 0, std::numeric_limits<double>::infinity());
            if (stopAt >= 0)
                node->stop(stopAt);
        });
        return id;
    }

    static void waitFor(VLTestWidget& widget, const std::string& condition) {
        EXPECT_TRUE(VLWaitUntil([&] { return widget.evaluate("String(" + condition + ")") == "true"; }))
            << condition;
    }

    VLAudioJSBinding* _binding = nullptr;
    JSGlobalContextRef _globalContext = nullptr;
    std::atomic<bool> _outputsFailToStart{false};
    std::mutex _lock; // guards _outputs and _exceptions, which the JavaScript thread fills
    std::vector<std::shared_ptr<SwitchableOutput>> _outputs;
    std::vector<std::string> _exceptions; // reported on the JavaScript thread
};
