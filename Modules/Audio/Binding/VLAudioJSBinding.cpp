/*
 * Implements the script-facing audio binding: a table of functions over numbered contexts,
 * buffers, nodes and players, helpers that read ids and build error objects, listener calls
 * through the binding's function invoker, and hops that bring work back to the JavaScript thread.
 * Records are found only by exact, non-negative integer ids, and a bad id reads as missing.
 * willCollectGarbage stops background work, observers, devices and players before the superclass
 * release, and the destructor repeats the stop and the observer removal. Hops check at run time,
 * not at post time, that the binding is still alive and not terminated.
 */
#include "Modules/Audio/Binding/VLAudioJSBinding.h"

#include "Core/Engine/Binding/VLJSBindingContext.h"
#include "Core/Engine/Binding/VLJSBindingFunctions.h"
#include "Core/Engine/Binding/VLJSClassBuilder.h"
#include "Core/Engine/Binding/VLJSFunctionInvoker.h"
#include "Core/Engine/JS/VLJSConsole.h"
#include "Core/Engine/JS/VLJSValueBridge.h"
#include "Core/Engine/RunLoop/VLRunLoopThread.h"
#include "Core/Runtime/VLRuntime.h"
#include "Core/Runtime/VLRuntimeJSBindingContext.h"
#include "Modules/Audio/Device/VLAudioDevice.h"
#include "Modules/Audio/Graph/VLAudioBufferData.h"
#include "Modules/Audio/Graph/VLAudioContext.h"
#include "Modules/Audio/Player/VLAudioPlayer.h"
#include "Platform/Foundation/VLStringWithFormat.h"

#include <cmath>
#include <vector>

// Only a real number counts: a missing argument or a numeric string gives the fallback without
// converting through script, while NaN is a number and is returned as it is.
double VLAudioNumber(JSContextRef ctx, size_t argc, const JSValueRef argv[], size_t index, double fallback) {
    if (index >= argc || !JSValueIsNumber(ctx, argv[index]))
        return fallback;
    return JSValueToNumber(ctx, argv[index], nullptr);
}

// Errors come back as plain objects with error and message fields, not as thrown exceptions; the
// caller returns that object as its result.
JSValueRef VLAudioError(JSContextRef ctx, const std::string& name, const std::string& message) {
    return VLJSValueFromNSObject(ctx, VLDictionary{{"error", name}, {"message", message}});
}

JSValueRef VLAudioSampleRateError(JSContextRef ctx, double sampleRate) {
    // glibc prints a NaN with its sign bit set as "-nan".
    const double shown = std::isnan(sampleRate) ? std::fabs(sampleRate) : sampleRate;
    // With the sign removed, NaN prints as "nan"; other values print with %g, so 1000000 shows as
    // 1e+06.
    return VLAudioError(ctx, "NotSupportedError",
                        VLStringWithFormat("The sample rate must be between 3000 and 768000, not %g", shown));
}

JSValueRef VLAudioChannelCountError(JSContextRef ctx) {
    return VLAudioError(ctx, "NotSupportedError",
                        VLStringWithFormat("The number of channels must be between 1 and 32"));
}

JSValueRef VLAudioLengthError(JSContextRef ctx) {
    return VLAudioError(ctx, "NotSupportedError", VLStringWithFormat("The length must be at least 1"));
}

std::optional<uint32_t> VLAudioIdKey(double id) {
    // The negated range test also rejects NaN, since every comparison with NaN is false. So 2.5,
    // -1 and 4294967296 give nothing and 7.0 gives 7, unlike VLAudioUint32, which would wrap them.
    if (!(id >= 0 && id <= double(UINT32_MAX)) || id != std::trunc(id))
        return std::nullopt;
    return uint32_t(id);
}

// Registers each exported name with its member function; a name not listed here cannot be reached
// from script.
void VLAudioJSBinding::describe(VLJSClassBuilder<VLAudioJSBinding>& b) {
    b.function<"createContext", &VLAudioJSBinding::createContext>();
    b.function<"resumeContext", &VLAudioJSBinding::resumeContext>();
    b.function<"suspendContext", &VLAudioJSBinding::suspendContext>();
    b.function<"closeContext", &VLAudioJSBinding::closeContext>();
    b.function<"currentTime", &VLAudioJSBinding::currentTime>();
    b.function<"outputLatency", &VLAudioJSBinding::outputLatency>();
    b.function<"startRendering", &VLAudioJSBinding::startRendering>();
    b.function<"createBuffer", &VLAudioJSBinding::createBuffer>();
    b.function<"releaseBuffer", &VLAudioJSBinding::releaseBuffer>();
    b.function<"decode", &VLAudioJSBinding::decode>();
    b.function<"createNode", &VLAudioJSBinding::createNode>();
    b.function<"releaseNode", &VLAudioJSBinding::releaseNode>();
    b.function<"connect", &VLAudioJSBinding::connect>();
    b.function<"connectParam", &VLAudioJSBinding::connectParam>();
    b.function<"disconnect", &VLAudioJSBinding::disconnect>();
    b.function<"disconnectParam", &VLAudioJSBinding::disconnectParam>();
    b.function<"setChannels", &VLAudioJSBinding::setChannels>();
    b.function<"setProperty", &VLAudioJSBinding::setProperty>();
    b.function<"start", &VLAudioJSBinding::start>();
    b.function<"stop", &VLAudioJSBinding::stop>();
    b.function<"paramValue", &VLAudioJSBinding::paramValue>();
    b.function<"setParamValue", &VLAudioJSBinding::setParamValue>();
    b.function<"automate", &VLAudioJSBinding::automate>();
    b.function<"cancelParam", &VLAudioJSBinding::cancelParam>();
    b.function<"setParamRate", &VLAudioJSBinding::setParamRate>();
    b.function<"analyserData", &VLAudioJSBinding::analyserData>();
    b.function<"compressorReduction", &VLAudioJSBinding::compressorReduction>();
    b.function<"biquadResponse", &VLAudioJSBinding::biquadResponse>();
    b.function<"iirResponse", &VLAudioJSBinding::iirResponse>();
    b.function<"createPlayer", &VLAudioJSBinding::createPlayer>();
    b.function<"loadPlayer", &VLAudioJSBinding::loadPlayer>();
    b.function<"playPlayer", &VLAudioJSBinding::playPlayer>();
    b.function<"pausePlayer", &VLAudioJSBinding::pausePlayer>();
    b.function<"seekPlayer", &VLAudioJSBinding::seekPlayer>();
    b.function<"setPlayer", &VLAudioJSBinding::setPlayer>();
    b.function<"playerTime", &VLAudioJSBinding::playerTime>();
    b.function<"deferredScript", &VLAudioJSBinding::deferredScript>();
    b.function<"releasePlayer", &VLAudioJSBinding::releasePlayer>();
    b.function<"canPlayType", &VLAudioJSBinding::canPlayType>();
    b.function<"audioSettings", &VLAudioJSBinding::audioSettings>();
}

// Lifetime

VLAudioJSBinding::~VLAudioJSBinding() {
    // Asks background work to stop before the observers are removed.
    _backgroundWork.request_stop();
    _removeObservers();
}

void VLAudioJSBinding::didCreateJSObject(JSObjectRef object,
                                         const std::shared_ptr<VLJSBindingContext>& bindingContext) {
    Super::didCreateJSObject(object, bindingContext);
    // Remembers the global context the binding was created in, or null when no binding context is
    // given.
    _observedGlobalContext = bindingContext ? bindingContext->globalCtx() : nullptr;
}

// The release: the observers go, every device stops, the offline renderings and decodes stop and every
// sound player ends; the listeners stay protected until the context itself goes, as nothing may take the
// context here. A runtime whose engine goes before its end is heard of ends here, not in _invalidate().
void VLAudioJSBinding::willCollectGarbage() {
    _backgroundWork.request_stop();
    _removeObservers();
    // Devices stop before players are invalidated and before the superclass release, while every
    // record still exists.
    for (auto& [id, record] : _contexts)
        _stopDevice(*record);
    for (auto& [id, record] : _players)
        record->player->invalidate();
    Super::willCollectGarbage();
}

// Helpers

std::shared_ptr<VLRuntime> VLAudioJSBinding::_runtime() const {
    // Only a runtime's binding context knows its runtime; under any other context, or once the
    // runtime is gone, the result is null.
    auto runtimeContext = std::dynamic_pointer_cast<VLRuntimeJSBindingContext>(bindingContext());
    return runtimeContext ? runtimeContext->runtime() : nullptr;
}

bool VLAudioJSBinding::_isTerminated() const {
    if (_terminated)
        return true;
    std::shared_ptr<VLJSBindingContext> context = bindingContext();
    // A missing binding context counts as terminated, so a binding whose context has gone behaves
    // like a stopped one.
    return !context || context->isTerminated();
}

JSGlobalContextRef VLAudioJSBinding::_globalContext() const {
    std::shared_ptr<VLJSBindingContext> context = bindingContext();
    return context ? context->globalCtx() : nullptr;
}

JSValueRef VLAudioJSBinding::_permissionRefusal(JSContextRef ctx) {
    std::shared_ptr<VLRuntime> runtime = _runtime();
    // A null result means audio is allowed; without a runtime, audio is refused.
    if (runtime && runtime->allowsAudio())
        return nullptr;
    const std::string message =
        VLStringWithFormat("Playing sound needs the \"audio\" permission in manifest.json");
    // The console warning is given once per binding, but every refusal still returns the error
    // object.
    if (!_warnedPermission) {
        _warnedPermission = true;
        VLJSConsoleWarn(ctx)(message);
    }
    return VLAudioError(ctx, "NotAllowedError", message);
}

VLAudioContextRecord* VLAudioJSBinding::_record(size_t argc, const JSValueRef argv[]) const {
    JSContextRef ctx = _globalContext();
    const std::optional<uint32_t> id =
        ctx ? VLAudioIdKey(VLAudioNumber(ctx, argc, argv, 0, -1)) : std::nullopt;
    const auto found = id ? _contexts.find(*id) : _contexts.end();
    return found == _contexts.end() ? nullptr : found->second.get();
}

std::shared_ptr<VLAudio::Context> VLAudioJSBinding::contextWithId(double id) const {
    const std::optional<uint32_t> key = VLAudioIdKey(id);
    const auto found = key ? _contexts.find(*key) : _contexts.end();
    // Unlike _record, it takes the id already as a number and needs no global context.
    return found == _contexts.end() ? nullptr : found->second->context;
}

std::shared_ptr<VLAudio::BufferData> VLAudioJSBinding::bufferWithId(double id) const {
    const std::optional<uint32_t> key = VLAudioIdKey(id);
    const auto found = key ? _buffers.find(*key) : _buffers.end();
    return found == _buffers.end() ? nullptr : found->second;
}

void VLAudioJSBinding::_protect(JSObjectRef object) const {
    // Does nothing once no global context is reachable.
    if (JSGlobalContextRef ctx = _globalContext())
        JSValueProtect(ctx, object);
}

void VLAudioJSBinding::_unprotect(JSObjectRef object) const {
    // A null object is ignored.
    if (JSGlobalContextRef ctx = _globalContext(); ctx && object)
        JSValueUnprotect(ctx, object);
}

// Listeners

void VLAudioJSBinding::_callListener(JSObjectRef listener, const char* method, const VLArray& arguments) {
    JSGlobalContextRef ctx = _globalContext();
    if (!listener || !ctx)
        return;
    std::vector<JSValueRef> values;
    values.reserve(arguments.size());
    // Each value is converted through the bridge in the current global context before the call.
    for (const VLValue& argument : arguments)
        values.push_back(VLJSValueFromNSObject(ctx, argument));
    _callListener(listener, method, values);
}

void VLAudioJSBinding::_callListener(JSObjectRef listener, const char* method,
                                     std::span<const JSValueRef> arguments) {
    JSGlobalContextRef ctx = _globalContext();
    if (!listener || !ctx)
        return;
    // When the property is not a function, no call is made and nothing is reported.
    if (JSObjectRef function = VLJSFunctionFromProperty(ctx, listener, method))
        _callFunction(function, listener, arguments);
}

void VLAudioJSBinding::_callFunction(JSObjectRef function, JSObjectRef thisObject,
                                     std::span<const JSValueRef> arguments) {
    // Checked again at call time, because a listener may be reached after the runtime has
    // terminated.
    if (!_globalContext() || _isTerminated())
        return;
    std::shared_ptr<VLJSFunctionInvoker> invoker = VLJSBindingGetFunctionInvoker(this);
    if (!invoker)
        return;
    JSValueRef exception = nullptr;
    invoker->invokeFunction(function, thisObject, arguments.size(), arguments.data(), &exception);
    // An exception thrown by the listener goes to the binding's handler instead of back to the
    // code that caused the event.
    if (exception)
        VLJSBindingHandleJSException(this, exception);
}

// Hops

std::function<void()> VLAudioJSBinding::Hop::guarded(Block block) const {
    // The binding is held weakly, so a pending block neither keeps it alive nor runs after it is
    // gone; a terminated binding drops the block as well.
    return [binding = _binding, block = std::move(block)] {
        std::shared_ptr<VLAudioJSBinding> strong = binding.lock();
        if (strong && !strong->_terminated)
            block(*strong);
    };
}

void VLAudioJSBinding::Hop::now(Block block) const {
    // Hands the guarded block to the binding context's thread; nothing happens once the context is
    // gone.
    if (std::shared_ptr<VLJSBindingContext> bindingContext = _bindingContext.lock())
        VLJSBindingPerformBlockOnThread(bindingContext, guarded(std::move(block)));
}

void VLAudioJSBinding::Hop::later(Block block) const {
    std::shared_ptr<VLJSBindingContext> bindingContext = _bindingContext.lock();
    // Posted to the binding's run loop thread; nothing is posted without a binding context or
    // thread.
    if (std::shared_ptr<VLRunLoopThread> thread =
            bindingContext ? VLJSBindingGetThread(bindingContext) : nullptr)
        thread->post(guarded(std::move(block)));
}
