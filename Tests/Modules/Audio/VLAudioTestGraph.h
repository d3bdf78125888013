#pragma once

#include "Modules/Audio/Graph/VLAudioBufferData.h"
#include "Modules/Audio/Graph/VLAudioContext.h"
#include "Modules/Audio/Graph/VLAudioNode.h"
#include "Modules/Audio/Graph/VLAudioParam.h"

#include <limits>
#include <memory>
#include <vector>

inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
inline constexpr double kInfinity = std::numeric_limits<double>::infinity();
// The sample rate of the node tests.
inline constexpr float kTestRate = 48000;

// A node for graph tests: with `levels`, it plays one constant per output channel; otherwise each output
// copies input 0 (the sum of what feeds it). Its tail time is chosen.
class VLAudioTestNode final : public VLAudio::Node {
public:
    VLAudioTestNode(VLAudio::Context& context, uint32_t inputs, uint32_t outputs,
                    std::vector<float> levels = {}, double tailTime = 0)
        : Node(context, inputs, outputs), _levels(std::move(levels)), _tailTime(tailTime) {}

    double tailTime() const override { return _tailTime; }

    void process() override {
        for (uint32_t output = 0; output < outputCount(); ++output) {
            VLAudio::Bus& bus = outputBus(output);
            if (!_levels.empty()) {
                bus.setChannels(uint32_t(_levels.size()));
                for (uint32_t c = 0; c < bus.channels(); ++c)
                    VLAudio::vectorFill(bus.channel(c), _levels[c]);
                bus.setSilent(false);
            } else if (inputCount() > 0) {
                bus.setChannels(inputBus(0).channels());
                bus.copyFrom(inputBus(0), VLAudio::ChannelInterpretation::Discrete);
            } else {
                bus.zero();
            }
        }
    }

private:
    std::vector<float> _levels;
    double _tailTime;
};

// An automation event: `extra` is a target's time constant or a curve's duration.
inline VLAudio::Param::Event VLAudioMakeEvent(uint32_t kind, double time, float value, double extra = 0,
                                              std::vector<float> curve = {}) {
    VLAudio::Param::Event event;
    event.kind = kind;
    event.time = time;
    event.value = value;
    if (kind == VLAudio::Param::Event::Target)
        event.timeConstant = extra;
    if (kind == VLAudio::Param::Event::ValueCurve) {
        event.duration = extra;
        event.curve = std::make_shared<std::vector<float>>(std::move(curve));
    }
    return event;
}

// Renders `frames` frames of `channels` device channels on the calling thread, as a device would.
inline std::vector<std::vector<float>> VLAudioRenderPlanar(VLAudio::Context& context, uint32_t channels,
                                                           uint64_t frames) {
    std::vector<std::vector<float>> samples(channels, std::vector<float>(frames));
    std::vector<float*> pointers;
    for (std::vector<float>& channel : samples)
        pointers.push_back(channel.data());
    context.render(pointers.data(), channels, frames);
    return samples;
}

// Makes a node and adds it to the context, which (not rendering) puts it in the graph at once.
template <typename T, typename... Arguments>
std::shared_ptr<T> VLAudioAddNode(VLAudio::Context& context, Arguments&&... arguments) {
    auto node = std::make_shared<T>(context, std::forward<Arguments>(arguments)...);
    context.add(node);
    return node;
}

// A buffer over the given channels' samples, which it keeps.
inline std::shared_ptr<VLAudio::BufferData> VLAudioMakeBuffer(float sampleRate,
                                                              std::vector<std::vector<float>> channels) {
    auto buffer = std::make_shared<VLAudio::BufferData>();
    buffer->sampleRate = sampleRate;
    buffer->length = channels.empty() ? 0 : channels[0].size();
    for (std::vector<float>& samples : channels) {
        auto owner = std::make_shared<std::vector<float>>(std::move(samples));
        buffer->channels.push_back(owner->data());
        buffer->owners.push_back(owner);
    }
    return buffer;
}

// Renders `quanta` quanta as the context's render loop does, but without the output gain and clipping
// that render() applies, so that levels above 1 can be read. One vector per destination channel.
inline std::vector<std::vector<float>> VLAudioRenderQuanta(VLAudio::Context& context, uint32_t channels,
                                                           size_t quanta) {
    VLAudio::Bus out(channels);
    std::vector<std::vector<float>> samples(channels);
    for (size_t quantum = 0; quantum < quanta; ++quantum) {
        context.renderQuantum(out);
        for (uint32_t c = 0; c < channels; ++c)
            samples[c].insert(samples[c].end(), out.channel(c),
                              out.channel(c) + VLAudio::kRenderQuantumFrames);
    }
    return samples;
}

// Property values as the binding fills them.
inline VLAudio::PropertyValue VLAudioNumberProperty(double number) {
    VLAudio::PropertyValue value;
    value.number = number;
    return value;
}
inline VLAudio::PropertyValue VLAudioStringProperty(std::string text) {
    VLAudio::PropertyValue value;
    value.string = std::move(text);
    return value;
}
inline VLAudio::PropertyValue VLAudioBufferProperty(std::shared_ptr<VLAudio::BufferData> buffer) {
    VLAudio::PropertyValue value;
    value.buffer = std::move(buffer);
    return value;
}
inline VLAudio::PropertyValue VLAudioObjectProperty(std::shared_ptr<void> object) {
    VLAudio::PropertyValue value;
    value.object = std::move(object);
    return value;
}
