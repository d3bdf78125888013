/*
 * Reads and schedules audio parameter values for scripts. A parameter is addressed by a node id in
 * argument 1 and an index into that node's parameters in argument 2. _param resolves both and
 * returns the owning node through its out-argument, so each command can capture the owner and keep
 * the raw Param pointer valid until it runs. Writes go through the context's perform, except that
 * setParamValue also stores the value at once so that paramValue can read it back before the
 * command has run.
 */
#include "Modules/Audio/Binding/VLAudioJSArguments.h"
#include "Modules/Audio/Binding/VLAudioJSBinding.h"
#include "Modules/Audio/Graph/VLAudioContext.h"
#include "Modules/Audio/Graph/VLAudioNode.h"
#include "Modules/Audio/Graph/VLAudioParam.h"

// owner is written even when the index then fails; the result is null when the node is missing or
// the index is out of range.
VLAudio::Param* VLAudioJSBinding::_param(const VLAudioContextRecord* record,
                                         std::shared_ptr<VLAudio::Node>& node, JSContextRef ctx, size_t argc,
                                         const JSValueRef argv[]) const {
    node = VLAudioNode(record, VLAudioNumber(ctx, argc, argv, 1, 0));
    if (!node)
        return nullptr;
    const uint32_t index = VLAudioUint32(VLAudioNumber(ctx, argc, argv, 2, 0));
    // For example, a node with 3 parameters accepts indices 0 to 2, and index 3 gives nullptr.
    return index < node->parameters().size() ? node->parameters()[index].get() : nullptr;
}

JSValueRef VLAudioJSBinding::paramValue(JSContextRef ctx, size_t argc, const JSValueRef argv[], JSValueRef*) {
    std::shared_ptr<VLAudio::Node> owner;
    const VLAudio::Param* param = _param(_record(argc, argv), owner, ctx, argc, argv);
    // An unknown parameter reads as 0.
    return JSValueMakeNumber(ctx, param ? double(param->value()) : 0.0);
}

JSValueRef VLAudioJSBinding::setParamValue(JSContextRef ctx, size_t argc, const JSValueRef argv[],
                                           JSValueRef*) {
    const VLAudioContextRecord* record = _record(argc, argv);
    std::shared_ptr<VLAudio::Node> owner;
    VLAudio::Param* param = _param(record, owner, ctx, argc, argv);
    if (!param)
        return JSValueMakeUndefined(ctx);
    // Without argument 3 the parameter's default value is used.
    const auto value = float(VLAudioNumber(ctx, argc, argv, 3, param->defaultValue()));
    // The time is now on the context's clock; for example, frame 96000 at 48000 Hz gives 2.0 s.
    const double time = double(record->context->currentFrame()) / double(record->context->sampleRate());
    // Read back at once, before the command has run.
    param->storeValue(value);
    record->context->perform(
        [owner, param, value, time](VLAudio::Context&) { param->setValue(value, time); });
    return JSValueMakeUndefined(ctx);
}

// The change runs inside the command with the owner held; nothing is sent when the parameter does
// not resolve.
void VLAudioJSBinding::_changeParam(JSContextRef ctx, size_t argc, const JSValueRef argv[],
                                    std::function<void(VLAudio::Param& param)> change) {
    const VLAudioContextRecord* record = _record(argc, argv);
    std::shared_ptr<VLAudio::Node> owner;
    if (VLAudio::Param* param = _param(record, owner, ctx, argc, argv))
        record->context->perform(
            [owner, param, change = std::move(change)](VLAudio::Context&) { change(*param); });
}

JSValueRef VLAudioJSBinding::automate(JSContextRef ctx, size_t argc, const JSValueRef argv[], JSValueRef*) {
    // Argument 3 is the kind, 4 the time and 5 the value. A kind outside the four below keeps
    // event.kind as Event constructs it and is still inserted.
    const std::optional<std::string> kind = VLAudioString(ctx, argc, argv, 3);
    if (!kind)
        return JSValueMakeUndefined(ctx);
    VLAudio::Param::Event event;
    event.time = VLAudioNumber(ctx, argc, argv, 4, 0);
    event.value = float(VLAudioNumber(ctx, argc, argv, 5, 0));
    if (*kind == "linear") {
        event.kind = VLAudio::Param::Event::LinearRamp;
    } else if (*kind == "exponential") {
        event.kind = VLAudio::Param::Event::ExponentialRamp;
    } else if (*kind == "target") {
        event.kind = VLAudio::Param::Event::Target;
        // Argument 6 is the time constant for "target" and the duration for "curve".
        event.timeConstant = VLAudioNumber(ctx, argc, argv, 6, 0);
    } else if (*kind == "curve") {
        event.kind = VLAudio::Param::Event::ValueCurve;
        event.duration = VLAudioNumber(ctx, argc, argv, 6, 0);
        // A curve needs floats in argument 7; without them no event is inserted.
        if (argc < 8 || !(event.curve = VLAudioFloats(ctx, argv[7])))
            return JSValueMakeUndefined(ctx);
    }
    _changeParam(ctx, argc, argv,
                 [event = std::move(event)](VLAudio::Param& param) { param.insertEvent(event); });
    return JSValueMakeUndefined(ctx);
}

JSValueRef VLAudioJSBinding::cancelParam(JSContextRef ctx, size_t argc, const JSValueRef argv[],
                                         JSValueRef*) {
    // Argument 3 is the cancel time. Argument 4's truth value chooses hold and is false when
    // absent.
    _changeParam(ctx, argc, argv,
                 [time = VLAudioNumber(ctx, argc, argv, 3, 0),
                  hold = argc >= 5 && JSValueToBoolean(ctx, argv[4])](VLAudio::Param& param) {
                     if (hold)
                         param.cancelAndHoldAtTime(time);
                     else
                         param.cancelScheduledValues(time);
                 });
    return JSValueMakeUndefined(ctx);
}

JSValueRef VLAudioJSBinding::setParamRate(JSContextRef ctx, size_t argc, const JSValueRef argv[],
                                          JSValueRef*) {
    _changeParam(ctx, argc, argv,
                 [aRate = argc >= 4 && JSValueToBoolean(ctx, argv[3])](VLAudio::Param& param) {
                     param.setARate(aRate);
                 });
    return JSValueMakeUndefined(ctx);
}
