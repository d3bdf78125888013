/*
 * Implements the script-facing side of the network binding: request steering (abort, pause,
 * resume, whole-body reads), the HTTP session's lifetime, object URLs, and text encoding and
 * decoding. describe exposes each member under its script name. Requests live in _requests by
 * identifier, and _requestIdsByTask maps a session task back to its request so that late task
 * reports can be matched or dropped. Work finished on other threads comes back through Hop, whose
 * guarded wrapper runs a block only while the binding is alive and not terminated. The session is
 * made lazily, and endSession and _invalidate tear down the observer, the sessions and the maps
 * when the runtime ends or the binding is collected.
 */
#include "Modules/Network/VLNetworkJSBinding.h"

#include "Core/Engine/Binding/VLJSBindingContext.h"
#include "Core/Engine/Binding/VLJSBindingFunctions.h"
#include "Core/Engine/JS/VLJSException.h"
#include "Core/Engine/JS/VLJSString.h"
#include "Core/Engine/JS/VLJSValueBridge.h"
#include "Core/Engine/RunLoop/VLRunLoopThread.h"
#include "Core/Engine/Support/VLProduct.h"
#include "Core/Runtime/VLBlobURLStore.h"
#include "Core/Runtime/VLRuntime.h"
#include "Core/Runtime/VLRuntimeJSBindingContext.h"
#include "Modules/Network/VLBroadcastHub.h"
#include "Modules/Network/VLNetworkRequest.h"
#include "Modules/Network/VLNetworkSessionDelegate.h"
#include "Platform/Foundation/VLPreferredLanguages.h"
#include "Platform/Foundation/VLStringWithFormat.h"
#include "Platform/Foundation/VLTextEncoding.h"
#include "Platform/Network/VLHTTPDataTask.h"
#include "Platform/Network/VLHTTPSession.h"
#include "Platform/Network/VLWebSocketSession.h"

#include <algorithm>

namespace {

// "zh-TW,en;q=0.9,de;q=0.8": the preferred languages, each after the first weighed a tenth less.
std::string acceptLanguage() {
    std::string field;
    const std::vector<std::string> languages = VLWebLanguages();
    // An empty list yields an empty field. From the eleventh language on (i = 10), the floor keeps
    // q at 0.1 rather than 0.0 or a negative weight.
    for (size_t i = 0; i < languages.size(); ++i) {
        if (i == 0)
            field = languages[i];
        else
            field += VLStringWithFormat(",%@;q=%.1f", languages[i], std::max(0.1, 1.0 - 0.1 * double(i)));
    }
    return field;
}

} // namespace

// Each entry binds the member to the quoted name on the script object; a method not listed here
// cannot be called from scripts.
void VLNetworkJSBinding::describe(VLJSClassBuilder<VLNetworkJSBinding>& b) {
    b.function<"request", &VLNetworkJSBinding::request>();
    b.function<"abort", &VLNetworkJSBinding::abort>();
    b.function<"pause", &VLNetworkJSBinding::pause>();
    b.function<"resume", &VLNetworkJSBinding::resume>();
    b.function<"readsWhole", &VLNetworkJSBinding::readsWhole>();
    b.function<"createObjectURL", &VLNetworkJSBinding::createObjectURL>();
    b.function<"revokeObjectURL", &VLNetworkJSBinding::revokeObjectURL>();
    b.function<"isBindingObject", &VLNetworkJSBinding::isBindingObject>();
    b.function<"encode", &VLNetworkJSBinding::encode>();
    b.function<"decode", &VLNetworkJSBinding::decode>();
    b.function<"deferredScript", &VLNetworkJSBinding::deferredScript>();
    b.function<"connect", &VLNetworkJSBinding::connect>();
    b.function<"send", &VLNetworkJSBinding::send>();
    b.function<"bufferedAmount", &VLNetworkJSBinding::bufferedAmount>();
    b.function<"close", &VLNetworkJSBinding::close>();
    b.function<"channelOpen", &VLNetworkJSBinding::channelOpen>();
    b.function<"channelClose", &VLNetworkJSBinding::channelClose>();
    b.function<"channelPost", &VLNetworkJSBinding::channelPost>();
}

// Hops

std::function<void()> VLNetworkJSBinding::Hop::guarded(Block block) const {
    // The binding is captured weakly, so queued blocks do not keep it alive; whether it still
    // exists is checked only when the block runs.
    return [binding = _binding, block = std::move(block)] {
        std::shared_ptr<VLNetworkJSBinding> strong = binding.lock();
        // After _invalidate the maps are already cleared, so a block arriving later would act on
        // forgotten state; it is dropped instead.
        if (strong && !strong->isTerminated())
            block(*strong);
    };
}

void VLNetworkJSBinding::Hop::now(Block block) const {
    // When the binding context is gone, the block is silently dropped.
    if (std::shared_ptr<VLJSBindingContext> bindingContext = _bindingContext.lock())
        VLJSBindingPerformBlockOnThread(bindingContext, guarded(std::move(block)));
}

void VLNetworkJSBinding::Hop::later(Block block) const {
    std::shared_ptr<VLJSBindingContext> bindingContext = _bindingContext.lock();
    // Null when the context is gone or has no thread; in both cases the block is dropped.
    if (std::shared_ptr<VLRunLoopThread> thread =
            bindingContext ? VLJSBindingGetThread(bindingContext) : nullptr)
        thread->post(guarded(std::move(block)));
}

VLNetworkJSBinding::Hop VLNetworkJSBinding::hop() {
    // A fresh Hop, holding weak references to this binding and its current context, is built on
    // each call.
    return Hop(sharedFromThis(), bindingContext());
}

// Lifetime

VLNetworkJSBinding::~VLNetworkJSBinding() {
    // Removes the termination observer and cancels both sessions before leaving the hub, so no
    // callback targets the object being destroyed.
    endSession();
    VLBroadcastHub::sharedHub().removeReceiver(this);
}

// The end of the runtime is observed from the start, not only once a session exists, so that file and
// object-URL requests still on their way are forgotten at the end too.
void VLNetworkJSBinding::didCreateJSObject(JSObjectRef object,
                                           const std::shared_ptr<VLJSBindingContext>& bindingContext) {
    Super::didCreateJSObject(object, bindingContext);
    // Kept to compare against the global context carried by the termination notification, because
    // every runtime posts the same notification name.
    _globalContext = bindingContext ? bindingContext->globalCtx() : nullptr;
    // Posted on the JavaScript thread of the runtime that ends.
    _terminationObserver = VLNotificationCenter::defaultCenter().addObserver(
        VLRuntimeWillTerminateNotification, nullptr,
        [weakSelf = std::weak_ptr(sharedFromThis())](const VLNotification& notification) {
            // Weak capture: the observer does not keep the binding alive, and a notification after
            // its destruction does nothing.
            if (std::shared_ptr<VLNetworkJSBinding> self = weakSelf.lock())
                self->runtimeWillTerminate(notification);
        });
}

void VLNetworkJSBinding::willCollectGarbage() {
    // The maps are cleared before endSession cancels the tasks, so anything the cancelled tasks
    // still report finds no request or connection.
    _requests.clear();
    _requestIdsByTask.clear();
    _sockets.clear();
    _socketIdsByTask.clear();
    endSession();
    leaveBroadcastChannels();
    Super::willCollectGarbage();
}

std::shared_ptr<VLRuntime> VLNetworkJSBinding::runtime() const {
    auto runtimeContext = std::dynamic_pointer_cast<VLRuntimeJSBindingContext>(bindingContext());
    return runtimeContext ? runtimeContext->runtime() : nullptr;
}

const std::shared_ptr<VLHTTPSession>& VLNetworkJSBinding::session() {
    // Later calls return the same session until the binding ends.
    if (_session)
        return _session;
    // The delegate gets a hop, which is how the session's callbacks reach the JavaScript thread,
    // and the runtime.
    _sessionDelegate = std::make_shared<VLNetworkSessionDelegate>(hop(), runtime());
    VLHTTPSessionConfiguration configuration;
    configuration.keepsCookies = true;
    configuration.decodesContent = true;
    configuration.additionalHeaders = {
        {"User-Agent", kVLUserAgent}, {"Accept", "*/*"}, {"Accept-Language", acceptLanguage()}};
    // The session is named from the reverse-domain prefix plus ".network".
    _session = VLHTTPSession::create(VLStringWithFormat("%@.network", kVLReverseDomainPrefix),
                                     _sessionDelegate, std::move(configuration));
    return _session;
}

void VLNetworkJSBinding::runtimeWillTerminate(const VLNotification& notification) {
    // Only the runtime owning this binding's global context invalidates it. A notification without
    // that value, or for another runtime, is ignored.
    const auto* context = notification.userInfoValue<JSGlobalContextRef>(VLRuntimeGlobalContextKey);
    if (context && *context == _globalContext)
        _invalidate();
}

void VLNetworkJSBinding::_invalidate() {
    // The flag is set first, so hops already queued are dropped by guarded before they can reach
    // the maps cleared below.
    _terminated.store(true);
    endSession();
    _requests.clear();
    _requestIdsByTask.clear();
    _sockets.clear();
    _socketIdsByTask.clear();
    leaveBroadcastChannels();
}

void VLNetworkJSBinding::endSession() {
    // The observer is reset to null after removal, so a later call (for example from the
    // destructor) does not remove it again.
    if (_terminationObserver)
        VLNotificationCenter::defaultCenter().removeObserver(_terminationObserver);
    _terminationObserver = nullptr;
    if (_session)
        _session->invalidateAndCancel();
    if (_webSocketSession)
        _webSocketSession->invalidateAndCancel();
}

// Requests: steering

VLNetworkRequest* VLNetworkJSBinding::requestWithIdentifier(double identifier) {
    // An identifier that was never issued yields null. This includes 0 from a missing argument,
    // since nextIdentifier starts at 1.
    const auto found = _requests.find(identifier);
    return found == _requests.end() ? nullptr : found->second.get();
}

std::optional<double> VLNetworkJSBinding::requestIdentifierForTask(uint64_t taskIdentifier) {
    const auto found = _requestIdsByTask.find(taskIdentifier);
    if (found == _requestIdsByTask.end())
        return std::nullopt;
    VLNetworkRequest* request = requestWithIdentifier(found->second);
    // The task mapping can be stale when the request now holds another task; that report is then
    // treated as unknown.
    if (!request || !request->task || request->task->taskIdentifier() != taskIdentifier)
        return std::nullopt;
    return found->second;
}

std::shared_ptr<VLHTTPDataTask> VLNetworkJSBinding::taskForRequest(double identifier) {
    VLNetworkRequest* request = requestWithIdentifier(identifier);
    return request ? request->task : nullptr;
}

bool VLNetworkJSBinding::isCheckingAddress(double identifier) {
    VLNetworkRequest* request = requestWithIdentifier(identifier);
    return request && request->checkingAddress;
}

void VLNetworkJSBinding::cancelTask(VLNetworkRequest& request) {
    if (!request.task)
        return;
    // The mapping is erased before cancel, so the cancellation's own report from the task maps to
    // no request.
    _requestIdsByTask.erase(request.task->taskIdentifier());
    request.task->cancel();
}

void VLNetworkJSBinding::forgetRequest(double identifier) {
    if (VLNetworkRequest* request = requestWithIdentifier(identifier)) {
        if (request->task)
            _requestIdsByTask.erase(request->task->taskIdentifier());
        _requests.erase(identifier);
    }
}

JSValueRef VLNetworkJSBinding::abort(JSContextRef ctx, size_t argc, const JSValueRef argv[], JSValueRef*) {
    // A missing argument gives 0, which matches no request, so the call does nothing.
    const double identifier = argc > 0 ? VLJSValueToNumberFast(ctx, argv[0]) : 0;
    if (VLNetworkRequest* request = requestWithIdentifier(identifier)) {
        cancelTask(*request);
        // Removed right after cancelTask, so later reports from the task find neither map entry.
        _requests.erase(identifier);
    }
    return nullptr;
}

JSValueRef VLNetworkJSBinding::pause(JSContextRef ctx, size_t argc, const JSValueRef argv[], JSValueRef*) {
    if (VLNetworkRequest* request =
            requestWithIdentifier(argc > 0 ? VLJSValueToNumberFast(ctx, argv[0]) : 0)) {
        // The flag is what dispatch checks to hold listener calls; suspend additionally stops the
        // transfer itself.
        request->paused = true;
        if (request->task)
            request->task->suspend();
    }
    return nullptr;
}

JSValueRef VLNetworkJSBinding::resume(JSContextRef ctx, size_t argc, const JSValueRef argv[], JSValueRef*) {
    const double identifier = argc > 0 ? VLJSValueToNumberFast(ctx, argv[0]) : 0;
    VLNetworkRequest* request = requestWithIdentifier(identifier);
    if (!request)
        return nullptr;
    request->paused = false;
    // The address check resumes the task itself once it allows it.
    if (request->task && !request->checkingAddress)
        request->task->resume();
    // Held calls run in a later turn, not inline, so resume returns to the script first. The
    // identifier, not the pointer, is captured because the request may be erased by then.
    if (!request->heldCalls.empty())
        hop().later([identifier](VLNetworkJSBinding& binding) { binding.runHeldCalls(identifier); });
    return nullptr;
}

JSValueRef VLNetworkJSBinding::readsWhole(JSContextRef ctx, size_t argc, const JSValueRef argv[],
                                          JSValueRef*) {
    const VLNetworkRequest* request =
        requestWithIdentifier(argc > 0 ? VLJSValueToNumberFast(ctx, argv[0]) : 0);
    // Does nothing when the request has no task, or when no session delegate has been made yet.
    if (request && request->task && _sessionDelegate)
        _sessionDelegate->gatherWholeBody(request->task->taskIdentifier());
    return nullptr;
}

// Object URLs and other helpers

JSValueRef VLNetworkJSBinding::createObjectURL(JSContextRef ctx, size_t argc, const JSValueRef argv[],
                                               JSValueRef*) {
    std::shared_ptr<VLRuntime> runtime = this->runtime();
    std::shared_ptr<VLBlobURLStore> store = runtime ? runtime->blobURLStore() : nullptr;
    // Returns null when there is no runtime or it has no blob store.
    if (!store)
        return JSValueMakeNull(ctx);
    // A first argument that is not an ArrayBuffer or typed array gives an empty span, so an empty
    // blob is stored.
    const std::span<const uint8_t> bytes = argc > 0 ? bytesOf(ctx, argv[0]) : std::span<const uint8_t>();
    // A missing or non-string type becomes "".
    const std::string type = argc > 1 ? VLJSValueToNSString(ctx, argv[1]).value_or("") : "";
    // The bytes are copied into VLData here, because the span points into the script's buffer.
    return VLJSValueFromNSString(ctx, store->addData(VLData(bytes.begin(), bytes.end()), type));
}

JSValueRef VLNetworkJSBinding::revokeObjectURL(JSContextRef ctx, size_t argc, const JSValueRef argv[],
                                               JSValueRef*) {
    std::shared_ptr<VLRuntime> runtime = this->runtime();
    std::shared_ptr<VLBlobURLStore> store = runtime ? runtime->blobURLStore() : nullptr;
    const std::string url = argc > 0 ? VLJSValueToNSString(ctx, argv[0]).value_or("") : "";
    // An empty or missing URL is ignored.
    if (store && !url.empty())
        store->removeURL(url);
    return nullptr;
}

JSValueRef VLNetworkJSBinding::isBindingObject(JSContextRef ctx, size_t argc, const JSValueRef argv[],
                                               JSValueRef*) {
    // True only when the value is backed by a native binding object.
    return JSValueMakeBoolean(ctx, argc > 0 && VLJSBindingGetObject(ctx, argv[0]) != nullptr);
}

JSValueRef VLNetworkJSBinding::stringOfUTF16(JSContextRef ctx, std::u16string_view text) {
    const VLJSString string = VLJSString::adopt(
        JSStringCreateWithCharacters(reinterpret_cast<const JSChar*>(text.data()), text.size()));
    return JSValueMakeString(ctx, string.get());
}

std::span<const uint8_t> VLNetworkJSBinding::bytesOf(JSContextRef ctx, JSValueRef value) {
    size_t length = 0;
    // Length is only meaningful when a pointer comes back; null means the value is not a buffer,
    // and the result is empty.
    const void* bytes = VLJSValueGetTypedArrayPtr(ctx, value, &length);
    return bytes ? std::span(static_cast<const uint8_t*>(bytes), length) : std::span<const uint8_t>();
}

JSValueRef VLNetworkJSBinding::encode(JSContextRef ctx, size_t argc, const JSValueRef argv[], JSValueRef*) {
    std::string text = argc > 0 ? VLJSValueTransformToNSString(ctx, argv[0]).value_or("") : "";
    // Empty text, including a missing argument, gives null rather than an empty buffer.
    if (text.empty())
        return JSValueMakeNull(ctx);
    return VLJSValueFromNSDataNoCopy(ctx, VLData(text.begin(), text.end()));
}

JSValueRef VLNetworkJSBinding::decode(JSContextRef ctx, size_t argc, const JSValueRef argv[], JSValueRef*) {
    const std::span<const uint8_t> bytes = argc > 0 ? bytesOf(ctx, argv[0]) : std::span<const uint8_t>();
    // Empty input returns "" before the label is read, so even an unknown label yields "" for no
    // bytes.
    if (bytes.empty())
        return VLJSValueFromNSString(ctx, "");
    const std::string label = argc > 1 ? VLJSValueToNSString(ctx, argv[1]).value_or("") : "";
    // Fatal only when a third argument is present and truthy.
    const bool fatal = argc > 2 && JSValueToBoolean(ctx, argv[2]);
    const std::optional<std::u16string> text = VLDecodeTextWithCharsetLabel(bytes, label, fatal);
    // Null when the decoder returns nothing for these bytes and label.
    return text ? stringOfUTF16(ctx, *text) : JSValueMakeNull(ctx);
}

JSValueRef VLNetworkJSBinding::deferredScript(JSContextRef ctx, size_t argc, const JSValueRef argv[],
                                              JSValueRef* exception) {
    // "Network" is the module name passed to the shared deferred-script helper.
    return VLJSBindingContext::deferredScriptMethod(bindingContext(), ctx, "Network", argc, argv, exception);
}
