// The WebSocket connections of VLNetworkJSBinding: connect(), send(), bufferedAmount(), close(), and
// what the session reports of them.

#include "Modules/Network/VLNetworkJSBinding.h"

#include "Core/Engine/Binding/VLJSBindingContext.h"
#include "Core/Engine/JS/VLJSAPILock.h"
#include "Core/Engine/JS/VLJSEngine.h"
#include "Core/Engine/JS/VLJSImmediateValues.h"
#include "Core/Engine/JS/VLJSValueBridge.h"
#include "Core/Engine/Support/VLProduct.h"
#include "Core/Runtime/VLNetworkPolicy.h"
#include "Core/Runtime/VLRuntime.h"
#include "Modules/Network/VLNetworkError.h"
#include "Modules/Network/VLNetworkRequestChecks.h"
#include "Modules/Network/VLNetworkWebSocketDelegate.h"
#include "Platform/Foundation/VLStringWithFormat.h"
#include "Platform/Network/VLURLError.h"
#include "Platform/Network/VLWebSocketSession.h"
#include "Platform/Network/VLWebSocketTask.h"

#include <glib.h>

#include <cmath>
#include <limits>

namespace {

// Refusals are answered as a plain object with error and message keys rather than thrown; a
// success carries id and url instead, so the caller tells them apart by the keys.
JSValueRef socketRefusal(JSContextRef ctx, const char* name, const std::string& message) {
    return VLJSValueFromNSObject(ctx, VLDictionary{{"error", std::string(name)}, {"message", message}});
}

// The string entries of an array; nothing for anything else.
std::vector<std::string> socketProtocols(JSContextRef ctx, JSValueRef value) {
    std::vector<std::string> protocols;
    const VLValue list = VLJSValueToNSObject(ctx, value);
    if (!list.isArray())
        return protocols;
    for (const VLValue& entry : list.arrayValue()) {
        // Entries that are not strings are dropped, not refused: ["chat", 3] gives just "chat",
        // and only the strings reach the token check in connect.
        if (entry.isString())
            protocols.push_back(entry.stringValue());
    }
    return protocols;
}

// A number truncated towards zero, within the range of 64-bit integers; 0 for NaN.
int64_t socketCloseCode(double number) {
    if (std::isnan(number))
        return 0;
    // Just below 2^63 (about 9.223e18), so the clamped value always converts to int64_t: 1e30 and
    // infinity give 9200000000000000000, and -3.7 gives -3.
    constexpr double limit = 9.2e18;
    return int64_t(std::trunc(std::clamp(number, -limit, limit)));
}

} // namespace

// Made on first use and reused after. The delegate is built with hop() and kept in
// _webSocketDelegate, so that send() can reach it through a weak pointer.
const std::shared_ptr<VLWebSocketSession>& VLNetworkJSBinding::webSocketSession() {
    if (!_webSocketSession) {
        _webSocketDelegate = std::make_shared<VLNetworkWebSocketDelegate>(hop());
        _webSocketSession = VLWebSocketSession::create(
            VLStringWithFormat("%@.websocket", kVLReverseDomainPrefix), _webSocketDelegate);
    }
    return _webSocketSession;
}

// The pointer is owned by _sockets and stays valid only until _closeSocket erases the entry; an
// identifier with no entry gives null.
VLNetworkSocket* VLNetworkJSBinding::socketWithIdentifier(double identifier) {
    const auto found = _sockets.find(identifier);
    return found == _sockets.end() ? nullptr : found->second.get();
}

// Both maps must agree: a task whose socket entry is gone answers nothing, so late session events
// for it are ignored.
std::optional<double> VLNetworkJSBinding::socketIdentifierForTask(uint64_t taskIdentifier) {
    const auto found = _socketIdsByTask.find(taskIdentifier);
    if (found == _socketIdsByTask.end() || !socketWithIdentifier(found->second))
        return std::nullopt;
    return found->second;
}

std::shared_ptr<VLWebSocketTask> VLNetworkJSBinding::taskForSocket(double identifier) {
    VLNetworkSocket* socket = socketWithIdentifier(identifier);
    return socket ? socket->task : nullptr;
}

JSValueRef VLNetworkJSBinding::connect(JSContextRef ctx, size_t argc, const JSValueRef argv[], JSValueRef*) {
    // Null, rather than a refusal object, when the listener (third argument) is not an object or
    // the binding is terminated.
    if (argc < 3 || !JSValueIsObject(ctx, argv[2]) || isTerminated())
        return JSValueMakeNull(ctx);
    // A URL argument that can't be turned into a string becomes empty and is refused below as an
    // invalid URL.
    const std::string text = VLJSValueTransformToNSString(ctx, argv[0]).value_or("");
    const std::optional<VLURL> url = VLNetworkURL(text);
    if (!url || url->host().value_or("").empty())
        return socketRefusal(ctx, "SyntaxError", VLStringWithFormat("Invalid URL: %@", text));
    std::string scheme = url->lowercaseScheme();
    if (scheme == "http" || scheme == "https")
        scheme = scheme == "http" ? "ws" : "wss";
    if (scheme != "ws" && scheme != "wss")
        return socketRefusal(ctx, "SyntaxError",
                             VLStringWithFormat("The URL's scheme must be \"ws\" or \"wss\", not \"%@\"",
                                                url->scheme().value_or("")));
    if (url->fragment())
        return socketRefusal(ctx, "SyntaxError", VLStringWithFormat("The URL can't have a fragment"));
    const std::shared_ptr<VLRuntime> runtime = this->runtime();
    // With no runtime the connection is denied with a message of its own, so runtime is non-null
    // from here on.
    const std::optional<std::string> denial =
        runtime ? runtime->networkDenialForURL(*url) : VLStringWithFormat("The runtime is gone");
    if (denial)
        return socketRefusal(ctx, "SecurityError", VLNetworkDenialMessage(*url, *denial));

    // Checked here whatever the script layer did: a subprotocol could add lines to the handshake.
    std::vector<std::string> protocols = socketProtocols(ctx, argv[1]);
    if (const std::optional<std::string> refusal = VLNetworkSubprotocolsRefusal(protocols))
        return socketRefusal(ctx, "SyntaxError", *refusal);

    const VLURL socketURL(scheme + text.substr(url->scheme()->size()));
    const bool checksAddresses = runtime->checksNetworkAddresses();
    VLWebSocketTask::ConnectionFilter filter;
    // The denial message is made once here and captured, so every refused address reports the same
    // text.
    if (checksAddresses) {
        // The address actually connected to as well: a name that answers differently the second time
        // still cannot lead into the local network.
        filter = [denial = VLNetworkDenialMessage(socketURL, VLLocalNetworkAddressDenial(socketURL))](
                     const VLNetworkAddress& address) -> std::optional<std::string> {
            if (VLNetworkAddressIsLocal(address))
                return denial;
            return std::nullopt;
        };
    }
    // The task is made but not started: it is resumed below, or once the address check has passed.
    std::shared_ptr<VLWebSocketTask> task =
        webSocketSession()->webSocketTask(socketURL, std::move(protocols), std::move(filter));
    const double identifier = nextIdentifier();
    std::shared_ptr<VLJSBindingContext> bindingContext = this->bindingContext();
    std::shared_ptr<VLJSEngine> engine = bindingContext ? bindingContext->engine() : nullptr;
    // The entry owns the task, keeps the listener as a protected value, and holds the engine's
    // pending-work token, when there is an engine, for as long as the entry lives.
    _sockets.emplace(identifier,
                     std::make_unique<VLNetworkSocket>(task, VLJSProtectedValue(ctx, argv[2]), socketURL,
                                                       engine ? engine->beginPendingWork() : nullptr));
    // Session callbacks name tasks, not sockets; this map leads them back to the script's
    // identifier.
    _socketIdsByTask[task->taskIdentifier()] = identifier;
    if (checksAddresses) {
        // The answer comes through the callback; the binding is held weakly, so a binding that is
        // gone or terminated drops it and the task is never resumed.
        runtime->checkNetworkAddressOfURL(socketURL, [weakSelf = std::weak_ptr(sharedFromThis()), identifier,
                                                      task](const std::optional<std::string>& denial) {
            std::shared_ptr<VLNetworkJSBinding> self = weakSelf.lock();
            if (self && !self->isTerminated())
                self->socketAddressCheckDidEnd(identifier, task, denial);
        });
    } else {
        task->resume();
    }
    // The normalized URL is answered too, so the script sees ws or wss even when it passed http or
    // https.
    return VLJSValueFromNSObject(ctx, VLDictionary{{"id", identifier}, {"url", socketURL.absoluteString()}});
}

void VLNetworkJSBinding::socketAddressCheckDidEnd(double identifier,
                                                  const std::shared_ptr<VLWebSocketTask>& task,
                                                  const std::optional<std::string>& denial) {
    VLNetworkSocket* socket = socketWithIdentifier(identifier);
    // If the socket was closed, or holds another task, by the time the check ends, the answer is
    // dropped.
    if (!socket || socket->task != task)
        return;
    if (denial)
        _closeSocket(identifier, 1006, "", false, VLNetworkDenialMessage(socket->URL, *denial));
    else
        task->resume();
}

JSValueRef VLNetworkJSBinding::send(JSContextRef ctx, size_t argc, const JSValueRef argv[], JSValueRef*) {
    // A script may send thousands in a row: the engine's lock is held over the whole call rather than
    // taken anew by each engine call below, and undefined is answered without it.
    const VLJSAPILock lock(ctx);
    // A missing identifier is read as 0.
    const double identifier = argc > 0 ? VLJSValueToNumberFast(ctx, argv[0]) : 0;
    VLNetworkSocket* socket = socketWithIdentifier(identifier);
    // Messages sent before the open event, or to an unknown socket, are dropped silently.
    if (!socket || !socket->opened)
        return VLJSImmediateValues::undefined(ctx);
    VLWebSocketMessage message;
    // A string becomes a text message of its bytes and anything else is read as bytes; with no
    // second argument an empty binary message is still sent.
    if (std::optional<std::string> text = argc > 1 ? VLJSValueToNSString(ctx, argv[1]) : std::nullopt) {
        message.isText = true;
        message.data.assign(text->begin(), text->end());
    } else if (argc > 1) {
        const std::span<const uint8_t> bytes = bytesOf(ctx, argv[1]);
        message.data.assign(bytes.begin(), bytes.end());
    }
    const double byteCount = double(message.data.size());
    // Counted before sending and taken back by socketSendDidEnd by the same amount whether the
    // send failed or not: three sends of 100 bytes read 300 until their callbacks arrive.
    socket->bufferedAmount += byteCount;
    // In turn with the messages received, so that a busy connection wakes this thread once per batch.
    socket->task->send(std::move(message), [delegate = std::weak_ptr(_webSocketDelegate), identifier,
                                            task = socket->task, byteCount](const VLErrorRef&) {
        // The delegate is held weakly, so a send that ends after the delegate is gone changes
        // nothing.
        if (std::shared_ptr<VLNetworkWebSocketDelegate> strong = delegate.lock()) {
            strong->perform([identifier, task, byteCount](VLNetworkJSBinding& binding) {
                binding.socketSendDidEnd(identifier, task, byteCount);
            });
        }
    });
    return VLJSImmediateValues::undefined(ctx);
}

void VLNetworkJSBinding::socketSendDidEnd(double identifier, const std::shared_ptr<VLWebSocketTask>& task,
                                          double byteCount) {
    VLNetworkSocket* socket = socketWithIdentifier(identifier);
    // A callback whose task is no longer the socket's is ignored; the floor keeps the amount from
    // going below zero, e.g. 100 minus 150 reads 0.
    if (socket && socket->task == task)
        socket->bufferedAmount = std::max(0.0, socket->bufferedAmount - byteCount);
}

JSValueRef VLNetworkJSBinding::bufferedAmount(JSContextRef ctx, size_t argc, const JSValueRef argv[],
                                              JSValueRef*) {
    // Only a number is taken as an identifier here; anything else, or an unknown socket, answers
    // 0.
    VLNetworkSocket* socket = argc > 0 && JSValueIsNumber(ctx, argv[0])
                                  ? socketWithIdentifier(JSValueToNumber(ctx, argv[0], nullptr))
                                  : nullptr;
    return JSValueMakeNumber(ctx, socket ? socket->bufferedAmount : 0);
}

JSValueRef VLNetworkJSBinding::close(JSContextRef ctx, size_t argc, const JSValueRef argv[], JSValueRef*) {
    VLNetworkSocket* socket = socketWithIdentifier(argc > 0 ? VLJSValueToNumberFast(ctx, argv[0]) : 0);
    // A second close, or one on an unknown socket, does nothing; the first close's code and reason
    // stand.
    if (!socket || socket->closing)
        return nullptr;
    socket->closing = true;
    // The code defaults to 1000 and is not range-checked here; any number goes through
    // socketCloseCode, e.g. 4000.9 gives 4000.
    socket->closeCode = argc > 1 && JSValueIsNumber(ctx, argv[1])
                            ? socketCloseCode(JSValueToNumber(ctx, argv[1], nullptr))
                            : 1000;
    socket->closeReason =
        argc > 2 && JSValueIsString(ctx, argv[2]) ? VLJSValueToNSString(ctx, argv[2]).value_or("") : "";
    // The entry stays until the session reports the end; socketDidComplete then reports this code
    // and reason as a clean close if the socket had opened.
    socket->task->cancel(socket->closeCode, socket->closeReason);
    return nullptr;
}

// What the session reports

void VLNetworkJSBinding::socketDidOpen(uint64_t taskIdentifier, const std::string& protocol) {
    const std::optional<double> identifier = socketIdentifierForTask(taskIdentifier);
    VLNetworkSocket* socket = identifier ? socketWithIdentifier(*identifier) : nullptr;
    // An open is reported at most once per socket, and setting opened is what lets send() pass
    // messages on; the listener gets the negotiated protocol and an empty string.
    if (!socket || socket->opened)
        return;
    socket->opened = true;
    callListenerWithArguments(socket->listener, "open", [&](JSContextRef ctx) {
        return std::vector<JSValueRef>{VLJSValueFromNSString(ctx, protocol), VLJSValueFromNSString(ctx, "")};
    });
}

void VLNetworkJSBinding::socketDidReceiveMessage(const std::shared_ptr<VLWebSocketTask>& task,
                                                 VLWebSocketMessage message) {
    // Taken before the data may be moved into the engine below, which can leave the vector empty.
    const size_t byteCount = message.data.size();
    const std::optional<double> identifier = socketIdentifierForTask(task->taskIdentifier());
    if (VLNetworkSocket* socket = identifier ? socketWithIdentifier(*identifier) : nullptr) {
        callListener(socket->listener, "message", [&](JSContextRef ctx) -> JSValueRef {
            if (message.isText)
                return VLJSValueFromNSString(ctx, std::string(message.data.begin(), message.data.end()));
            // Text becomes a string, an empty binary message becomes null, and other bytes are
            // moved into the engine's value.
            if (message.data.empty())
                return JSValueMakeNull(ctx);
            return VLJSValueFromNSDataNoCopy(ctx, std::move(message.data));
        });
    }
    // Consumed whether or not a socket took the message, so the task's received bytes are
    // accounted for even after the socket is gone.
    task->consumeReceivedBytes(byteCount);
}

void VLNetworkJSBinding::socketDidReceiveClose(uint64_t taskIdentifier, uint16_t code,
                                               const std::string& reason) {
    if (const std::optional<double> identifier = socketIdentifierForTask(taskIdentifier)) {
        // A reason that is not valid UTF-8 is reported as empty; the close is clean with the
        // peer's code.
        const bool decodable = g_utf8_validate(reason.data(), gssize(reason.size()), nullptr);
        _closeSocket(*identifier, code, decodable ? reason : "", true, std::nullopt);
    }
}

void VLNetworkJSBinding::socketDidComplete(uint64_t taskIdentifier, const VLErrorRef& error) {
    const std::optional<double> identifier = socketIdentifierForTask(taskIdentifier);
    VLNetworkSocket* socket = identifier ? socketWithIdentifier(*identifier) : nullptr;
    if (!socket)
        return;
    // Closed by the script after opening: the script's own code and reason, reported as clean. A
    // socket closed before it opened falls through to a failure with 1006.
    if (socket->closing && socket->opened) {
        const int64_t code = socket->closeCode;
        const std::string reason = socket->closeReason;
        _closeSocket(*identifier, code, reason, true, std::nullopt);
        return;
    }
    // A connection that was open and whose peer went away without a close frame was closed, not
    // failed: the script hears of its close alone, as the web reports it.
    if (socket->opened && error && error->code() == VLURLErrorNetworkConnectionLost) {
        _closeSocket(*identifier, 1006, "", false, std::nullopt);
        return;
    }
    // Any other end is a failure: an error event with the error's description, or a default text
    // when it has none, then a close with 1006.
    std::string failure = error ? error->localizedDescription() : "";
    if (failure.empty())
        failure = VLStringWithFormat("The connection was closed");
    _closeSocket(*identifier, 1006, "", false, failure);
}

void VLNetworkJSBinding::_closeSocket(double identifier, int64_t code, const std::string& reason,
                                      bool wasClean, const std::optional<std::string>& failure) {
    const auto found = _sockets.find(identifier);
    if (found == _sockets.end())
        return;
    // Forgotten first, so that whatever the calls below do, this connection is reported once.
    const std::unique_ptr<VLNetworkSocket> socket = std::move(found->second);
    _sockets.erase(found);
    _socketIdsByTask.erase(socket->task->taskIdentifier());
    // Cancelled whatever its state, so a socket closed for a denied address or a failure leaves no
    // running task.
    socket->task->cancel();
    if (failure) {
        callListener(socket->listener, "error",
                     [&](JSContextRef ctx) { return VLJSValueFromNSString(ctx, *failure); });
    }
    callListenerWithArguments(socket->listener, "close", [&](JSContextRef ctx) {
        return std::vector<JSValueRef>{JSValueMakeNumber(ctx, double(code)),
                                       VLJSValueFromNSString(ctx, reason), JSValueMakeBoolean(ctx, wasClean)};
    });
}
