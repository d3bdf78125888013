// The BroadcastChannels of VLNetworkJSBinding: channelOpen(), channelClose(), channelPost(), and the
// messages that the broadcast hub hands in.

#include "Modules/Network/VLNetworkJSBinding.h"

#include "Core/Engine/Binding/VLJSBindingContext.h"
#include "Core/Engine/Binding/VLJSBindingFunctions.h"
#include "Core/Engine/JS/VLJSAPILock.h"
#include "Core/Engine/JS/VLJSEngine.h"
#include "Core/Engine/JS/VLJSString.h"
#include "Core/Engine/JS/VLJSValueBridge.h"
#include "Core/Engine/Support/VLProduct.h"
#include "Core/Runtime/VLRuntime.h"
#include "Modules/Network/VLBroadcastHub.h"
#include "Modules/Network/VLBroadcastMessage.h"
#include "Platform/Foundation/VLClock.h"
#include "Platform/Foundation/VLStringWithFormat.h"

#include <cmath>
#include <optional>
#include <vector>

namespace {

// Gives script BroadcastChannels by way of the process-wide broadcast hub. channelOpen registers
// one listener for the binding and records each opened key, where a key is built from a scope, the
// runtime's package or namespace, and the channel name. channelPost checks the message's size and
// rate and copies its buffers. It then hands the message to the hub, or, when this binding alone
// hears the key, loops it straight back. Incoming messages are admitted to a backlog, whose first
// admission schedules a batch on the binding's hop; the batch is delivered to the listener under
// one API lock. Engine strings for channel names are kept protected in four ChannelName slots,
// which leaveBroadcastChannels releases along with the listener and any queued posted strings.
constexpr uint64_t kMaximumMessageSize = 1048576;

// A refusal is returned to script as the call's value, an object holding the error's name and its
// message, rather than raised as an exception.
JSValueRef channelRefusal(JSContextRef ctx, const char* name, const std::string& message) {
    return VLJSValueFromNSObject(ctx, VLDictionary{{"error", std::string(name)}, {"message", message}});
}

// channelPost uses this for the tree alone, and channelBuffers uses it as each buffer's bytes are
// added to the running size.
JSValueRef tooBig(JSContextRef ctx) {
    return channelRefusal(ctx, "DataCloneError",
                          "The message is too big: a message on a BroadcastChannel takes at most 1 MB");
}

// The UTF-16 units of an engine string.
std::u16string utf16Of(JSStringRef string) {
    std::u16string text;
    // A null string or an empty one leaves the text empty, and the characters pointer is never
    // read.
    if (const size_t length = string ? JSStringGetLength(string) : 0)
        text.assign(reinterpret_cast<const char16_t*>(JSStringGetCharactersPtr(string)), length);
    return text;
}

// The count of an array's "length": its whole part, or nothing when it is no number, NaN, negative or
// infinite.
std::optional<double> bufferCountOf(JSContextRef ctx, JSObjectRef array) {
    // Made once and reused by every call, so each post with buffers does not build a new engine
    // string for the lookup.
    static const VLJSString name("length");
    JSValueRef exception = nullptr;
    JSValueRef length = JSObjectGetProperty(ctx, array, name.get(), &exception);
    // A getter that throws, a missing value or a non-number all give nothing, and the exception is
    // dropped rather than passed to script.
    if (exception || !length || !JSValueIsNumber(ctx, length))
        return std::nullopt;
    const double count = JSValueToNumber(ctx, length, nullptr);
    if (!std::isfinite(count) || count < 0)
        return std::nullopt;
    // For example, a length of 2.7 gives 2, while -1, NaN and Infinity give nothing.
    return std::floor(count);
}

// Without a prototype, so that nothing a script put on Array.prototype reaches the channel's code.
JSObjectRef bufferList(JSContextRef ctx, const std::vector<JSValueRef>& values) {
    // If the array can't be made, null is returned and no prototype is set; _deliverBroadcast then
    // passes null in its place.
    JSObjectRef list = JSObjectMakeArray(ctx, values.size(), values.data(), nullptr);
    if (list)
        JSObjectSetPrototype(ctx, list, JSValueMakeNull(ctx));
    return list;
}

// A channel id the script passed: a number, else -1.
double idOf(JSContextRef ctx, JSValueRef value) {
    // A NaN passes through as a number; -1 is also the id that every receiver other than the
    // sender is given.
    return JSValueIsNumber(ctx, value) ? JSValueToNumber(ctx, value, nullptr) : -1;
}

bool isBuffer(JSContextRef ctx, JSValueRef value) {
    // The check accepts an ArrayBuffer or any typed array view; a plain object or array reports
    // kJSTypedArrayTypeNone.
    return JSValueIsObject(ctx, value) &&
           JSValueGetTypedArrayType(ctx, value, nullptr) != kJSTypedArrayTypeNone;
}

} // namespace

const VLNetworkJSBinding::ChannelOwners& VLNetworkJSBinding::channelOwners() {
    // Filled once and kept for the binding's life. If the runtime is already gone at the first
    // call, package and namespace stay empty for good, and joinsBroadcastHub stays false.
    if (!_channelOwners) {
        std::shared_ptr<VLRuntime> runtime = this->runtime();
        _channelOwners = ChannelOwners{runtime, runtime ? runtime->messagingPackage() : std::nullopt,
                                       runtime ? runtime->messagingNamespace() : std::nullopt};
    }
    return *_channelOwners;
}

// Keys join scope, owner and name with newlines. For example, scope "package", package "a.b" and
// name "chat" give "package\na.b\nchat". Without a package, the middle part is empty, and such a
// key is only ever used locally, because joinsBroadcastHub is false. On failure the reason goes to
// failure when one is given.
std::optional<std::string> VLNetworkJSBinding::_channelKeyForScope(const std::string& scope,
                                                                   const std::string& name,
                                                                   std::string* failure) {
    const ChannelOwners& owners = channelOwners();
    if (scope == "package")
        return scope + "\n" + owners.package.value_or("") + "\n" + name;
    if (scope == "namespace") {
        if (owners.space)
            return scope + "\n" + *owners.space + "\n" + name;
        if (failure)
            *failure =
                VLStringWithFormat("BroadcastChannels of scope \"namespace\" are only for content installed "
                                   "from the store, or run by velto dev or the Develop menu, with an id of "
                                   "the form %@.<namespace>.<name>",
                                   kVLReverseDomainPrefix);
        return std::nullopt;
    }
    if (failure)
        *failure = VLStringWithFormat("Unknown scope \"%@\"", scope);
    return std::nullopt;
}

// Caches the last scope, name and key, so a run of posts on one channel builds the key string
// once. The pointer stays valid until a call with a different scope or name. A failure leaves the
// cache as it was and gives no reason.
const std::string* VLNetworkJSBinding::channelKey(const std::string& scope, const std::string& name) {
    if (!_lastChannelKey || scope != _lastChannelScope || name != _lastChannelName) {
        std::optional<std::string> key = _channelKeyForScope(scope, name, nullptr);
        if (!key)
            return nullptr;
        _lastChannelScope = scope;
        _lastChannelName = name;
        _lastChannelKey = std::move(key);
    }
    return &*_lastChannelKey;
}

bool VLNetworkJSBinding::joinsBroadcastHub() {
    // Only content with a package reaches other runtimes; without one, channels stay within this
    // binding.
    return channelOwners().package.has_value();
}

bool VLNetworkJSBinding::channelsHaveEnded() {
    return channelsHaveEnded(bindingContext().get(), channelOwners().runtime.lock().get());
}

bool VLNetworkJSBinding::channelsHaveEnded(const VLJSBindingContext* bindingContext,
                                           const VLRuntime* runtime) {
    // A context that is gone counts as ended. A runtime already released (null) does not.
    return isTerminated() || !bindingContext || bindingContext->isTerminated() ||
           (runtime && runtime->isTerminated());
}

// Arguments are scope, name and listener object. Bad arguments, or a terminated binding, return
// null without a refusal.
JSValueRef VLNetworkJSBinding::channelOpen(JSContextRef ctx, size_t argc, const JSValueRef argv[],
                                           JSValueRef*) {
    if (argc < 3 || !JSValueIsString(ctx, argv[0]) || !JSValueIsString(ctx, argv[1]) ||
        !JSValueIsObject(ctx, argv[2]) || isTerminated())
        return JSValueMakeNull(ctx);
    std::string failure;
    const std::optional<std::string> key =
        _channelKeyForScope(VLJSValueToWTF8String(ctx, argv[0]).value_or(""),
                            VLJSValueToWTF8String(ctx, argv[1]).value_or(""), &failure);
    if (!key)
        return channelRefusal(ctx, "SecurityError", failure);
    // The listener, engine and hop are set by the first open only; a later open's listener
    // argument is ignored.
    if (!_channelListener) {
        _channelListener = JSValueToObject(ctx, argv[2], nullptr);
        VLJSValueProtect(ctx, _channelListener);
        // Before the hub knows the binding, and never again: other threads read them from then on.
        if (std::shared_ptr<VLJSBindingContext> bindingContext = this->bindingContext())
            _channelEngine = bindingContext->engine();
        _channelHop = hop();
    }
    // insert reports a new key only once, so opening the same channel again adds no second
    // receiver to the hub.
    if (_channelKeys.insert(*key).second && joinsBroadcastHub())
        VLBroadcastHub::sharedHub().addReceiver(sharedFromThis(), *key);
    return JSValueMakeNull(ctx);
}

// An unknown scope or a key that was never opened does nothing. Closing the last key keeps the
// listener, which only leaveBroadcastChannels releases.
JSValueRef VLNetworkJSBinding::channelClose(JSContextRef ctx, size_t argc, const JSValueRef argv[],
                                            JSValueRef*) {
    if (argc < 2 || !JSValueIsString(ctx, argv[0]) || !JSValueIsString(ctx, argv[1]))
        return nullptr;
    const std::optional<std::string> key =
        _channelKeyForScope(VLJSValueToWTF8String(ctx, argv[0]).value_or(""),
                            VLJSValueToWTF8String(ctx, argv[1]).value_or(""), nullptr);
    if (key && _channelKeys.erase(*key) > 0)
        VLBroadcastHub::sharedHub().removeReceiver(this, *key);
    return nullptr;
}

// Arguments are scope, name, the message tree as a string, the buffers array, the source id, the
// newest id and, optionally, whether the sender hears its own post (true by default).
JSValueRef VLNetworkJSBinding::channelPost(JSContextRef ctx, size_t argc, const JSValueRef argv[],
                                           JSValueRef*) {
    // Held for the whole call: the engine's calls below would each take it anew, which costs more than
    // most of them.
    const VLJSAPILock lock(ctx);
    if (argc < 5 || !JSValueIsString(ctx, argv[0]) || !JSValueIsString(ctx, argv[1]) ||
        !JSValueIsString(ctx, argv[2]) || channelsHaveEnded())
        return JSValueMakeNull(ctx);
    // Both references point into _postedScope and _postedName, which nothing else changes while
    // this call runs.
    const std::string& scope = channelNameText(ctx, argv[0], _postedScope);
    const std::string& name = channelNameText(ctx, argv[1], _postedName);
    const std::string* key = channelKey(scope, name);
    if (!key) {
        std::string failure;
        // channelKey gives no reason, so the key is computed again only to get the refusal text.
        _channelKeyForScope(scope, name, &failure);
        return channelRefusal(ctx, "SecurityError", failure);
    }

    const VLJSString tree = VLJSString::adopt(JSValueToStringCopy(ctx, argv[2], nullptr));
    const size_t treeLength = tree ? JSStringGetLength(tree.get()) : 0;
    // The size starts from the tree alone, so an oversized tree is refused before any buffer is
    // read.
    uint64_t size = VLBroadcastMessage::sizeOfTree(treeLength, 0);
    if (size > kMaximumMessageSize)
        return tooBig(ctx);
    std::vector<VLData> buffers;
    // channelBuffers adds each buffer's bytes to size; a non-null result is a refusal to return as
    // it is.
    if (JSValueRef refusal = channelBuffers(ctx, argv[3], treeLength, buffers, size))
        return refusal;
    // The allowance is charged with the full size only after both size checks pass, so an
    // oversized post uses none of the quota.
    if (!_allowance.take(VLClock::shared()->seconds(), size))
        return channelRefusal(
            ctx, "QuotaExceededError",
            "Too many messages: content sends at most 240 messages and 16 MB a second on its "
            "BroadcastChannels");

    const double sourceId = idOf(ctx, argv[4]);
    const double newestId = argc > 5 ? idOf(ctx, argv[5]) : -1;
    const bool toSender = argc > 6 ? JSValueToBoolean(ctx, argv[6]) : true;
    // receiveBroadcast reads this when it runs with this binding as the sender during the call; it
    // is cleared afterwards, so no later delivery picks up a stale string.
    _postingTree = argv[2];
    // The hub is skipped when this binding is the key's only receiver. If toSender is false in
    // that case, the post reaches no one.
    if (joinsBroadcastHub() && !VLBroadcastHub::sharedHub().hasOnlyReceiver(this, *key)) {
        VLBroadcastHub::sharedHub().postMessage(
            std::make_shared<VLBroadcastMessage>(scope, name, utf16Of(tree.get()), std::move(buffers)), *key,
            this, toSender, sourceId, newestId);
    } else if (toSender && _channelKeys.contains(*key)) {
        // This runtime alone hears the key: its delivery takes the string posted, and nothing else needs
        // the tree's text.
        std::shared_ptr<VLBroadcastMessage> message =
            VLBroadcastMessage::messageForPoster(scope, name, treeLength, std::move(buffers));
        message->setReceiverCount(1);
        receiveBroadcast(message, this, sourceId, newestId);
    }
    _postingTree = nullptr;
    return JSValueMakeNull(ctx);
}

// Fills buffers with copies of the array's elements and adds their bytes to size. It returns a
// refusal, or null when the message may go on.
JSValueRef VLNetworkJSBinding::channelBuffers(JSContextRef ctx, JSValueRef value, size_t treeLength,
                                              std::vector<VLData>& buffers, uint64_t& size) {
    // Anything but an array is no buffers; the cheaper question first, for the null of a post without any.
    if (!JSValueIsObject(ctx, value) || !JSValueIsArray(ctx, value))
        return nullptr;
    JSObjectRef list = const_cast<JSObjectRef>(value);
    const std::optional<double> count = bufferCountOf(ctx, list);
    // A tree of 20 units allows at most 20 / 8 = 2 buffers, so an array of 3 is refused. An
    // unusable length is refused too.
    if (!count || *count > static_cast<double>(treeLength / 8))
        return channelRefusal(ctx, "DataCloneError", "The message has more ArrayBuffers than it refers to");
    for (unsigned index = 0; index < static_cast<unsigned>(*count); ++index) {
        // A hole or a throwing getter yields undefined or null, and either is refused below.
        JSValueRef element = JSObjectGetPropertyAtIndex(ctx, list, index, nullptr);
        if (!element || !isBuffer(ctx, element))
            return channelRefusal(
                ctx, "DataCloneError",
                "The message has something other than an ArrayBuffer among its ArrayBuffers");
        const std::span<const uint8_t> bytes = bytesOf(ctx, element);
        size += bytes.size();
        // The copy stops at the first buffer that takes the total past 1 MB. Buffers copied before
        // it are dropped along with the refused post.
        if (size > kMaximumMessageSize)
            return tooBig(ctx);
        // The bytes are copied, so changes that script makes to the buffer after posting never
        // reach receivers.
        buffers.emplace_back(bytes.begin(), bytes.end());
    }
    return nullptr;
}

// Queues one message for this binding's listener. Only a queue that was empty schedules a delivery
// turn.
void VLNetworkJSBinding::receiveBroadcast(const std::shared_ptr<VLBroadcastMessage>& message,
                                          const VLBroadcastReceiver* sender, double sourceId,
                                          double newestId) {
    // Only the posting runtime sees its own ids, and it alone may hold on to the string it posted: it is
    // on its JavaScript thread, in channelPost.
    VLBroadcastBacklog::Delivery delivery{message, -1, -1};
    if (sender == this) {
        delivery = {message, sourceId, newestId, _postingTree};
        // The posted string must outlive channelPost until its delivery; _deliverBroadcasts,
        // leaveBroadcastChannels, or a drop below releases it.
        VLJSValueProtect(_globalContext, delivery.postedTree);
    }
    // Read before the move, because delivery is handed to the backlog.
    const JSValueRef postedTree = delivery.postedTree;
    switch (_backlog.admit(std::move(delivery))) {
    // The backlog refused the delivery, so the protection taken above is undone here.
    case VLBroadcastBacklog::Admission::dropped:
        VLJSValueUnprotect(_globalContext, postedTree);
        break;
    case VLBroadcastBacklog::Admission::startsBatch:
        scheduleBroadcasts();
        break;
    case VLBroadcastBacklog::Admission::queued:
        break;
    }
}

void VLNetworkJSBinding::scheduleBroadcasts() {
    std::shared_ptr<VLJSEngine> engine = _channelEngine.lock();
    // The closure holds the engine's pending-work token for as long as it lives; with the engine
    // gone, no token is taken.
    _channelHop.later([work = engine ? engine->beginPendingWork() : nullptr](VLNetworkJSBinding& binding) {
        binding._deliverBroadcasts();
    });
}

void VLNetworkJSBinding::_deliverBroadcasts() {
    // The engine's lock held once for the batch: each delivery makes several interface calls, and taking
    // the lock anew for each costs more than the call.
    std::shared_ptr<VLJSBindingContext> bindingContext = this->bindingContext();
    std::shared_ptr<VLRuntime> runtime = channelOwners().runtime.lock();
    JSGlobalContextRef ctx = bindingContext ? bindingContext->globalCtx() : nullptr;
    const VLJSAPILock lock(ctx);
    // What comes meanwhile (answers among the runtime's own channels) waits for a later turn, which
    // leaves the thread's other work its turns.
    for (size_t count = _backlog.count(); count > 0; --count) {
        std::optional<VLBroadcastBacklog::Delivery> delivery = _backlog.next();
        // The backlog can run dry sooner, when a listener has left the channels and drained it.
        if (!delivery)
            break;
        // A listener may have ended the binding or its runtime since the batch began.
        if (!channelsHaveEnded(bindingContext.get(), runtime.get()))
            _deliverBroadcast(ctx, *delivery);
        // Released whether the delivery ran or was skipped.
        VLJSValueUnprotect(ctx, delivery->postedTree);
    }
    // Messages that arrived during the batch get another turn instead of running in this one.
    if (_backlog.continuesBatch())
        scheduleBroadcasts();
}

void VLNetworkJSBinding::_deliverBroadcast(JSGlobalContextRef ctx,
                                           const VLBroadcastBacklog::Delivery& delivery) {
    const std::shared_ptr<VLBroadcastMessage>& message = delivery.message;
    // The batch's context, kept alive by the batch.
    if (!ctx || !_channelListener)
        return;
    // The channel may have closed since.
    const std::string* key = channelKey(message->scope(), message->name());
    if (!key || !_channelKeys.contains(*key))
        return;
    // The buffers are moved out of the message and handed to the engine without a copy.
    std::vector<VLData> buffers = message->takeBuffers();
    JSObjectRef list = nullptr;
    if (buffers.empty()) {
        // Posts without buffers share one cached empty list, so the listener gets the same object
        // each time.
        list = emptyChannelBuffers(ctx);
    } else {
        std::vector<JSValueRef> values;
        values.reserve(buffers.size());
        for (VLData& buffer : buffers)
            values.push_back(VLJSValueFromNSDataNoCopy(ctx, std::move(buffer)));
        list = bufferList(ctx, values);
    }
    // The sender gets back the string it posted; every other receiver gets a new string made from
    // the UTF-16 text. The name strings are reused while their text is unchanged.
    const JSValueRef arguments[] = {channelNameValue(ctx, message->scope(), _deliveredScope),
                                    channelNameValue(ctx, message->name(), _deliveredName),
                                    delivery.postedTree ? delivery.postedTree
                                                        : stringOfUTF16(ctx, message->tree()),
                                    list ? list : JSValueMakeNull(ctx),
                                    JSValueMakeNumber(ctx, delivery.sourceId),
                                    JSValueMakeNumber(ctx, delivery.newestId)};
    JSValueRef exception = nullptr;
    // The listener is called with a null this; an exception goes to the binding's handler and does
    // not stop the batch.
    JSObjectCallAsFunction(ctx, _channelListener, nullptr, 6, arguments, &exception);
    if (exception)
        VLJSBindingHandleJSException(this, exception);
}

JSObjectRef VLNetworkJSBinding::emptyChannelBuffers(JSContextRef ctx) {
    // Made once, kept protected until leaveBroadcastChannels, and shared by every delivery that
    // has no buffers.
    if (!_emptyChannelBuffers) {
        _emptyChannelBuffers = bufferList(ctx, {});
        VLJSValueProtect(ctx, _emptyChannelBuffers);
    }
    return _emptyChannelBuffers;
}

void VLNetworkJSBinding::leaveBroadcastChannels() {
    // The hub drops the binding before the backlog is drained, so each posted string left in the
    // queue is released below.
    VLBroadcastHub::sharedHub().removeReceiver(this);
    _channelKeys.clear();
    std::shared_ptr<VLJSBindingContext> bindingContext = this->bindingContext();
    // Once the context is unbound, it goes with the listener and the posted trees.
    JSGlobalContextRef ctx = bindingContext ? bindingContext->globalCtx() : nullptr;
    while (std::optional<VLBroadcastBacklog::Delivery> delivery = _backlog.next())
        VLJSValueUnprotect(ctx, delivery->postedTree);
    VLJSValueUnprotect(ctx, _channelListener);
    _channelListener = nullptr;
    VLJSValueUnprotect(ctx, _emptyChannelBuffers);
    _emptyChannelBuffers = nullptr;
    for (ChannelName* kept : {&_postedScope, &_postedName, &_deliveredScope, &_deliveredName})
        keepChannelName(ctx, nullptr, {}, *kept);
}

const std::string& VLNetworkJSBinding::channelNameText(JSContextRef ctx, JSValueRef value,
                                                       ChannelName& kept) {
    // A protected string stays the same string, with the same text. Names are compared unit for unit:
    // WTF-8 keeps their lone surrogates apart from U+FFFD.
    if (value != kept.value)
        keepChannelName(ctx, value, VLJSValueToWTF8String(ctx, value).value_or(""), kept);
    return kept.text;
}

JSValueRef VLNetworkJSBinding::channelNameValue(JSContextRef ctx, const std::string& text,
                                                ChannelName& kept) {
    // For example, a run of deliveries on "chat" makes the engine string once and reuses it until
    // a message for another name comes.
    if (!kept.value || text != kept.text)
        keepChannelName(ctx, VLJSValueFromWTF8String(ctx, text), text, kept);
    return kept.value;
}

void VLNetworkJSBinding::keepChannelName(JSContextRef ctx, JSValueRef value, std::string text,
                                         ChannelName& kept) {
    // The new value is protected before the old one is released, so keeping the value already held
    // never leaves it unprotected in between.
    VLJSValueProtect(ctx, value);
    VLJSValueUnprotect(ctx, kept.value);
    kept.value = value;
    kept.text = std::move(text);
}
