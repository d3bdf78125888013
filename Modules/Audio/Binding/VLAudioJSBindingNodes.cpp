/*
 * Turns script calls into changes of the audio graph. Each entry point finds the context record
 * from its arguments, resolves node ids through it, reads every number and string on the
 * JavaScript thread, and hands the change to the context through perform as a lambda that captures
 * those values by copy and the nodes by shared_ptr, so the nodes live until the command has run.
 * createNode files a new node both in the context and in the record's own map, and releaseNode
 * undoes that. Property values that need building, such as wave tables, convolver kernels and
 * curve copies, are prepared by _propertyValue before the command is sent.
 */
#include "Core/Engine/JS/VLJSValueBridge.h"
#include "Modules/Audio/Binding/VLAudioJSArguments.h"
#include "Modules/Audio/Binding/VLAudioJSBinding.h"
#include "Modules/Audio/Graph/VLAudioBufferData.h"
#include "Modules/Audio/Graph/VLAudioContext.h"
#include "Modules/Audio/Graph/VLAudioNode.h"
#include "Modules/Audio/Graph/VLAudioPropertyValue.h"
#include "Modules/Audio/Graph/VLAudioScheduledSourceNode.h"
#include "Modules/Audio/Nodes/VLAudioConvolverKernel.h"
#include "Modules/Audio/Nodes/VLAudioNodeFactory.h"
#include "Modules/Audio/Nodes/VLAudioOscillatorNode.h"
#include "Modules/Audio/Nodes/VLAudioWaveTable.h"

#include <algorithm>
#include <cmath>

namespace {

// A property of the options object when it is a number.
std::optional<double> numberOption(JSContextRef ctx, JSObjectRef options, const char* name) {
    JSValueRef value = VLGetJSObjectProperty(ctx, options, name);
    // A missing property and a non-number are treated alike, so a string such as "5" is not
    // coerced.
    if (!value || !JSValueIsNumber(ctx, value))
        return std::nullopt;
    return JSValueToNumber(ctx, value, nullptr);
}

VLAudio::NodeOptions nodeOptions(JSContextRef ctx, size_t argc, const JSValueRef argv[]) {
    VLAudio::NodeOptions options;
    // Without an options object the factory gets NodeOptions as default-constructed.
    if (argc < 3 || !JSValueIsObject(ctx, argv[2]))
        return options;
    JSObjectRef object = JSValueToObject(ctx, argv[2], nullptr);
    // Fields the script leaves out or gives as non-numbers keep their defaults; counts go through
    // VLAudioUint32, while the delay stays a double in seconds.
    if (std::optional<double> seconds = numberOption(ctx, object, "maxDelayTime"))
        options.maxDelayTime = *seconds;
    if (std::optional<double> inputs = numberOption(ctx, object, "numberOfInputs"))
        options.numberOfInputs = VLAudioUint32(*inputs);
    if (std::optional<double> outputs = numberOption(ctx, object, "numberOfOutputs"))
        options.numberOfOutputs = VLAudioUint32(*outputs);
    // These two are always assigned, even when the property is absent, so VLAudioDoubles' result
    // for an absent value decides them.
    options.feedforward = VLAudioDoubles(ctx, VLGetJSObjectProperty(ctx, object, "feedforward"));
    options.feedback = VLAudioDoubles(ctx, VLGetJSObjectProperty(ctx, object, "feedback"));
    return options;
}

// The truth value of the object's "normalize" when it has one (undefined counts as false), else true.
bool normalizes(JSContextRef ctx, JSObjectRef object) {
    JSValueRef value = VLGetJSObjectProperty(ctx, object, "normalize");
    return value ? JSValueToBoolean(ctx, value) : true;
}

} // namespace

// Argument 1 is the type name and argument 2 the options. The answer is the new node's id, or 0
// when the record, the type or the factory fails.
JSValueRef VLAudioJSBinding::createNode(JSContextRef ctx, size_t argc, const JSValueRef argv[], JSValueRef*) {
    VLAudioContextRecord* record = _record(argc, argv);
    const std::optional<std::string> type = VLAudioString(ctx, argc, argv, 1);
    if (!record || !type)
        return JSValueMakeNumber(ctx, 0);
    std::shared_ptr<VLAudio::Node> node =
        VLAudio::makeNode(*record->context, *type, nodeOptions(ctx, argc, argv));
    if (!node)
        return JSValueMakeNumber(ctx, 0);
    // The id comes from the context, and the record keeps the strong reference under that same id
    // until releaseNode drops it.
    const uint32_t id = record->context->add(node);
    record->nodes[id] = std::move(node);
    return JSValueMakeNumber(ctx, id);
}

JSValueRef VLAudioJSBinding::releaseNode(JSContextRef ctx, size_t argc, const JSValueRef argv[],
                                         JSValueRef*) {
    VLAudioContextRecord* record = _record(argc, argv);
    if (!record)
        return JSValueMakeUndefined(ctx);
    // Only the script's own nodes: the destination and the listener are never released.
    const auto found = record->nodes.find(VLAudioUint32(VLAudioNumber(ctx, argc, argv, 1, 0)));
    if (found == record->nodes.end())
        return JSValueMakeUndefined(ctx);
    // The node is moved out before the erase so that the command's capture keeps it alive after
    // the record lets go.
    std::shared_ptr<VLAudio::Node> node = std::move(found->second);
    record->nodes.erase(found);
    record->context->perform([node](VLAudio::Context&) { node->setReleased(true); });
    record->context->collectGarbage();
    return JSValueMakeUndefined(ctx);
}

// Shared by connect, connectParam and disconnectParam. Argument 1 is the source id, 2 the output
// (outputDefault when absent), 3 the other node's id and 4 the input or parameter index (0 when
// absent). Nothing is sent unless both nodes resolve. The numbers reach change as doubles, and
// each caller converts them itself.
void VLAudioJSBinding::_changeBetween(JSContextRef ctx, size_t argc, const JSValueRef argv[],
                                      double outputDefault, PairChange change) {
    const VLAudioContextRecord* record = _record(argc, argv);
    std::shared_ptr<VLAudio::Node> source = VLAudioNode(record, VLAudioNumber(ctx, argc, argv, 1, 0));
    std::shared_ptr<VLAudio::Node> other = VLAudioNode(record, VLAudioNumber(ctx, argc, argv, 3, 0));
    if (source && other)
        record->context->perform([source, other, output = VLAudioNumber(ctx, argc, argv, 2, outputDefault),
                                  last = VLAudioNumber(ctx, argc, argv, 4, 0), change = std::move(change)](
                                     VLAudio::Context&) { change(*source, *other, output, last); });
}

namespace {

// The owner's parameter of that index, when it has one.
VLAudio::Param* parameterAt(const VLAudio::Node& owner, double index) {
    // An index past the end yields nullptr and the command does nothing; for example, an owner
    // with 2 parameters and index 2.
    const uint32_t position = VLAudioUint32(index);
    return position < owner.parameters().size() ? owner.parameters()[position].get() : nullptr;
}

} // namespace

JSValueRef VLAudioJSBinding::connect(JSContextRef ctx, size_t argc, const JSValueRef argv[], JSValueRef*) {
    _changeBetween(ctx, argc, argv, 0,
                   [](VLAudio::Node& source, VLAudio::Node& destination, double output, double input) {
                       // Both indices become unsigned here; the defaults of 0 select the first
                       // output and the first input.
                       source.connect(VLAudioUint32(output), &destination, VLAudioUint32(input));
                   });
    return JSValueMakeUndefined(ctx);
}

// The parameter is looked up when the command runs.
JSValueRef VLAudioJSBinding::connectParam(JSContextRef ctx, size_t argc, const JSValueRef argv[],
                                          JSValueRef*) {
    _changeBetween(ctx, argc, argv, 0,
                   [](VLAudio::Node& source, VLAudio::Node& owner, double output, double index) {
                       if (VLAudio::Param* param = parameterAt(owner, index))
                           source.connect(VLAudioUint32(output), param);
                   });
    return JSValueMakeUndefined(ctx);
}

JSValueRef VLAudioJSBinding::disconnectParam(JSContextRef ctx, size_t argc, const JSValueRef argv[],
                                             JSValueRef*) {
    // The output defaults to -1 and goes through VLAudioInt32 below, so it stays negative, unlike
    // connectParam's unsigned output.
    _changeBetween(ctx, argc, argv, -1,
                   [](VLAudio::Node& source, VLAudio::Node& owner, double output, double index) {
                       if (VLAudio::Param* param = parameterAt(owner, index))
                           source.disconnect(VLAudioInt32(output), param);
                   });
    return JSValueMakeUndefined(ctx);
}

JSValueRef VLAudioJSBinding::disconnect(JSContextRef ctx, size_t argc, const JSValueRef argv[], JSValueRef*) {
    const VLAudioContextRecord* record = _record(argc, argv);
    std::shared_ptr<VLAudio::Node> source = VLAudioNode(record, VLAudioNumber(ctx, argc, argv, 1, 0));
    if (!source)
        return JSValueMakeUndefined(ctx);
    // No destination id means every destination; one that names nothing, nothing at all.
    const double destinationId = VLAudioNumber(ctx, argc, argv, 3, 0);
    std::shared_ptr<VLAudio::Node> destination;
    // An id of 0 or below leaves destination null, and the command passes nullptr. An id of 7 that
    // names no node returns without sending any command.
    if (destinationId > 0 && !(destination = VLAudioNode(record, destinationId)))
        return JSValueMakeUndefined(ctx);
    // Output and input default to -1 and stay signed.
    record->context->perform(
        [source, destination, output = VLAudioInt32(VLAudioNumber(ctx, argc, argv, 2, -1)),
         input = VLAudioInt32(VLAudioNumber(ctx, argc, argv, 4, -1))](VLAudio::Context&) {
            source->disconnect(output, destination.get(), input);
        });
    return JSValueMakeUndefined(ctx);
}

JSValueRef VLAudioJSBinding::setChannels(JSContextRef ctx, size_t argc, const JSValueRef argv[],
                                         JSValueRef*) {
    const VLAudioContextRecord* record = _record(argc, argv);
    std::shared_ptr<VLAudio::Node> node = VLAudioNode(record, VLAudioNumber(ctx, argc, argv, 1, 0));
    if (!node)
        return JSValueMakeUndefined(ctx);
    // NaN fails every comparison of the clamp: it reads as the default.
    double count = VLAudioNumber(ctx, argc, argv, 2, 2.0);
    // For example, 40 becomes 32 and 0 becomes 1, and 2.7 becomes 2 when the capture below
    // converts it to uint32_t.
    count = std::isnan(count) ? 2.0 : std::clamp(count, 1.0, 32.0);
    const std::optional<std::string> mode = VLAudioString(ctx, argc, argv, 3);
    const std::optional<std::string> interpretation = VLAudioString(ctx, argc, argv, 4);
    // A missing or unknown mode falls to Max, because an empty optional equals neither literal;
    // the same holds for interpretation, which is 1 only for "discrete".
    const uint32_t modeValue = mode == "explicit"      ? VLAudio::Node::Explicit
                               : mode == "clamped-max" ? VLAudio::Node::ClampedMax
                                                       : VLAudio::Node::Max;
    const uint32_t interpretationValue = interpretation == "discrete" ? 1 : 0;
    record->context->perform(
        [node, count = uint32_t(count), modeValue, interpretationValue](VLAudio::Context& context) {
            node->setChannelCount(count);
            node->setChannelCountMode(modeValue);
            node->setChannelInterpretation(interpretationValue);
            context.wake(*node); // its outputs take the new channel count when next processed
        });
    return JSValueMakeUndefined(ctx);
}

JSValueRef VLAudioJSBinding::setProperty(JSContextRef ctx, size_t argc, const JSValueRef argv[],
                                         JSValueRef*) {
    const VLAudioContextRecord* record = _record(argc, argv);
    std::shared_ptr<VLAudio::Node> node = VLAudioNode(record, VLAudioNumber(ctx, argc, argv, 1, 0));
    const std::optional<std::string> name = VLAudioString(ctx, argc, argv, 2);
    // The value in argument 3 must be present, because argv[3] is read directly.
    if (argc < 4 || !node || !name)
        return JSValueMakeUndefined(ctx);
    // A refused value sends nothing. The name sent may differ from the script's, for example
    // "wave" or "kernel".
    if (auto sent = _propertyValue(ctx, *record, *node, *name, argv[3]))
        record->context->perform([node, sent = std::move(*sent)](VLAudio::Context& context) {
            node->setProperty(sent.first, sent.second);
            context.wake(*node); // a shaping curve can make sound out of silence
        });
    return JSValueMakeUndefined(ctx);
}

// The wave table, the convolver kernel and the curve's copy are made here, on the JavaScript thread, so the
// render thread only swaps them in.
std::optional<std::pair<std::string, VLAudio::PropertyValue>>
VLAudioJSBinding::_propertyValue(JSContextRef ctx, const VLAudioContextRecord& record, VLAudio::Node& node,
                                 const std::string& name, JSValueRef value) const {
    VLAudio::PropertyValue property;
    // Only oscillators treat "type" as a wave shape; for other nodes it falls through to the
    // generic branch. A non-string value asks for the table named "", and a null table refuses the
    // whole setting.
    if (name == "type" && dynamic_cast<VLAudio::OscillatorNode*>(&node)) {
        const std::string text =
            JSValueIsString(ctx, value) ? VLJSValueToNSString(ctx, value).value_or("") : "";
        if (!(property.object = VLAudio::WaveTable::standard(text)))
            return std::nullopt;
        return std::pair{std::string("wave"), std::move(property)};
    }
    if (name == "periodicWave") {
        // Both real and imag must convert to floats; if either fails, the setting is refused. The
        // normalize flag defaults to true.
        if (!JSValueIsObject(ctx, value))
            return std::nullopt;
        JSObjectRef wave = JSValueToObject(ctx, value, nullptr);
        const std::shared_ptr<std::vector<float>> real =
            VLAudioFloats(ctx, VLGetJSObjectProperty(ctx, wave, "real"));
        const std::shared_ptr<std::vector<float>> imag =
            VLAudioFloats(ctx, VLGetJSObjectProperty(ctx, wave, "imag"));
        if (!real || !imag)
            return std::nullopt;
        property.object = VLAudio::WaveTable::make(*real, *imag, normalizes(ctx, wave));
        return std::pair{std::string("wave"), std::move(property)};
    }
    if (name == "buffer") {
        // A non-number leaves property.buffer at its default but still sends "buffer". A number is
        // truncated toward zero, so 3.9 looks up buffer 3.
        if (JSValueIsNumber(ctx, value))
            property.buffer = bufferWithId(std::trunc(JSValueToNumber(ctx, value, nullptr)));
        return std::pair{name, std::move(property)};
    }
    if (name == "convolver") {
        JSObjectRef options = JSValueIsObject(ctx, value) ? JSValueToObject(ctx, value, nullptr) : nullptr;
        JSValueRef bufferId = options ? VLGetJSObjectProperty(ctx, options, "buffer") : nullptr;
        // Without a usable buffer id, or with an id that names no buffer, "kernel" is still sent
        // with object left unset.
        if (bufferId && JSValueIsNumber(ctx, bufferId))
            if (std::shared_ptr<VLAudio::BufferData> buffer =
                    bufferWithId(std::trunc(JSValueToNumber(ctx, bufferId, nullptr))))
                property.object = VLAudio::ConvolverKernel::make(*buffer, normalizes(ctx, options),
                                                                 record.context->sampleRate());
        return std::pair{std::string("kernel"), std::move(property)};
    }
    if (name == "curve") {
        // A value VLAudioFloats cannot convert is sent as its result, unchecked.
        property.floats = VLAudioFloats(ctx, value);
        return std::pair{name, std::move(property)};
    }
    // Booleans become 1 or 0. Values of other kinds, such as null or objects, send a default
    // PropertyValue under the given name.
    if (JSValueIsString(ctx, value))
        property.string = VLJSValueToNSString(ctx, value).value_or("");
    else if (JSValueIsBoolean(ctx, value))
        property.number = JSValueToBoolean(ctx, value) ? 1 : 0;
    else if (JSValueIsNumber(ctx, value))
        property.number = JSValueToNumber(ctx, value, nullptr);
    return std::pair{name, std::move(property)};
}

JSValueRef VLAudioJSBinding::start(JSContextRef ctx, size_t argc, const JSValueRef argv[], JSValueRef*) {
    const VLAudioContextRecord* record = _record(argc, argv);
    // The cast gives null for nodes that are not scheduled sources, so start on any other node
    // does nothing.
    auto source = std::dynamic_pointer_cast<VLAudio::ScheduledSourceNode>(
        VLAudioNode(record, VLAudioNumber(ctx, argc, argv, 1, 0)));
    if (source)
        record->context->perform([source, when = VLAudioNumber(ctx, argc, argv, 2, 0),
                                  offset = VLAudioNumber(ctx, argc, argv, 3, 0),
                                  duration = VLAudioNumber(ctx, argc, argv, 4, -1)](VLAudio::Context&) {
            source->start(when, offset, duration);
        });
    return JSValueMakeUndefined(ctx);
}

JSValueRef VLAudioJSBinding::stop(JSContextRef ctx, size_t argc, const JSValueRef argv[], JSValueRef*) {
    const VLAudioContextRecord* record = _record(argc, argv);
    auto source = std::dynamic_pointer_cast<VLAudio::ScheduledSourceNode>(
        VLAudioNode(record, VLAudioNumber(ctx, argc, argv, 1, 0)));
    // Only scheduled sources stop; when defaults to 0.
    if (source)
        record->context->perform(
            [source, when = VLAudioNumber(ctx, argc, argv, 2, 0)](VLAudio::Context&) { source->stop(when); });
    return JSValueMakeUndefined(ctx);
}
