/*
 * Drives each WebSocket connection on its session's thread as a chain of asynchronous steps: TCP
 * connect, then the TLS handshake for wss only, then the WebSocket handshake, then reading and
 * writing, then the close. Each step's handler starts the next. The task's public calls come from
 * any thread and only post to the session: resume resolves the host on a global queue and posts
 * start, send batches messages in an outbox, and cancel and consumeReceivedBytes post their
 * requests. Inside Connection, the flags _open, _writing, _reading, _closeSent and _completed gate
 * pump() and readIfRoom(), so at most one write and one read are outstanding and the close frame
 * goes after the queued messages. complete() runs once: it fails the unsent completions, tells the
 * delegate and closes the socket.
 */
#include "Platform/Network/VLWebSocketTask.h"

#include "Platform/Foundation/VLComposedCharacters.h"
#include "Platform/Foundation/VLGlobalQueue.h"
#include "Platform/Foundation/VLStringWithFormat.h"
#include "Platform/Network/VLHostResolver.h"
#include "Platform/Network/VLURLError.h"
#include "Platform/Network/VLWebSocketByteStream.h"
#include "Platform/Network/VLWebSocketSession.h"
#include "Platform/Network/VLWebSocketSessionIO.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/error.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket/stream.hpp>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <deque>

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = boost::beast::websocket;
using VLWebSocketErrorCode = boost::system::error_code;
using VLWebSocketEndpoint = boost::asio::ip::tcp::endpoint;

namespace {

// 125 bytes of control-frame payload minus the 2-byte close code.
constexpr size_t kMaximumCloseReasonBytes = 123;
// How long a connection that failed waits for the peer to answer its close frame: while it waits it
// reads (and drops) what the peer still sends, so that the peer reads the frame before the connection
// is reset for unread data.
constexpr std::chrono::seconds kFailedCloseLimit{1};

VLWebSocketEndpoint endpointOf(const VLNetworkAddress& address, uint16_t port) {
    if (address.isIPv4())
        return {asio::ip::address_v4(address.ipv4()), port};
    return {asio::ip::address_v6(address.ipv6()), port};
}

// The error a script hears of: Foundation's words for what the transport did, Beast's for what the
// peer broke.
VLErrorRef webSocketError(const VLWebSocketErrorCode& ec, const VLURL& url) {
    // Beast reports both the TCP stream's expiry and the WebSocket timeouts as timeout. Transport
    // losses, including a TLS stream cut short, read as a lost connection. Anything else is
    // reported as a bad server response carrying the code's own message.
    if (ec == beast::error::timeout)
        return VLMakeURLError(VLURLErrorTimedOut, VLStringWithFormat("The request timed out."),
                              url.absoluteString());
    if (ec == asio::error::eof || ec == asio::error::connection_reset || ec == asio::error::broken_pipe ||
        ec == asio::ssl::error::stream_truncated)
        return VLMakeURLError(VLURLErrorNetworkConnectionLost,
                              VLStringWithFormat("The network connection was lost."), url.absoluteString());
    return VLMakeURLError(VLURLErrorBadServerResponse, ec.message(), url.absoluteString());
}

} // namespace

// The connection of a task, over TCP or TLS. Session thread, but for the constructor.
class VLWebSocketTask::Connection : public std::enable_shared_from_this<Connection> {
public:
    // The arguments are forwarded to the WebSocket stream and through it to VLWebSocketByteStream:
    // the io_context alone for ws, or the io_context and the TLS context for wss (see
    // makeConnection).
    template <class... StreamArguments>
    Connection(std::weak_ptr<VLWebSocketTask> task, VLWebSocketSession& session,
               StreamArguments&&... arguments)
        : _task(std::move(task)), _session(session), _ws(std::forward<StreamArguments>(arguments)...) {}

    void start(const std::vector<VLNetworkAddress>& addresses);
    void send(VLWebSocketMessage message, SendCompletion completion);
    void close(uint16_t code, std::string reason);
    void resumeReading();
    // Ends the connection as cancelled.
    void cancel() { complete(VLMakeURLError(VLURLErrorCancelled, "cancelled", url().absoluteString())); }

private:
    friend class VLWebSocketTask;

    struct Outgoing {
        VLWebSocketMessage message;
        SendCompletion completion;
    };

    // The stream's steps.
    void connect(std::vector<VLWebSocketEndpoint> endpoints);
    void secure();
    void handshake();
    // Takes the message's bytes, which nothing needs once they are written.
    void write(VLWebSocketMessage& message);
    // `limit`: how long the peer may take to answer.
    void closeHandshake(uint16_t code, const std::string& reason, std::chrono::seconds limit);
    void read();
    void closeTransport();

    const VLURL& url() const { return _url; }
    std::chrono::seconds idleLimit() const { return _session.configuration().idleLimit; }
    asio::io_context& context() const { return _session.io().context; }
    asio::ssl::context& tls() const { return _session.io().tls(); }
    std::string host() const { return _url.host().value_or(""); }
    uint16_t port() const;
    // What the handshake asks for: the path with its query, and the Host field.
    std::string target() const;
    std::string hostField() const;
    const std::vector<std::string>& protocols() const { return _protocols; }

    // What the stream's steps found.
    void didOpen(const std::string& protocol);
    void didRead(bool isText, VLData bytes);
    // A message grew past kMaximumMessageSize: the connection fails with 1009.
    void messageTooBig();
    void readDidFail(const VLWebSocketErrorCode& ec, uint16_t closeCode, const std::string& closeReason);
    void writeDidEnd(const VLWebSocketErrorCode& ec);
    void closeDidEnd(const VLWebSocketErrorCode& ec);
    void fail(const VLWebSocketErrorCode& ec) { complete(webSocketError(ec, _url)); }
    bool isCompleted() const { return _completed; }
    void complete(const VLErrorRef& error);

    void pump();
    void readIfRoom();
    template <class Call>
    void tell(Call call);

    const std::weak_ptr<VLWebSocketTask> _task;
    VLWebSocketSession& _session;
    // Filled in by makeConnection right after construction, as are the protocols.
    VLURL _url{""};
    std::vector<std::string> _protocols;

    // Set once the opening handshake succeeds; nothing is written or read before then.
    bool _open = false;
    // A read is outstanding, counting every piece of a message being read.
    bool _reading = false;
    bool _writing = false;
    bool _completed = false;
    std::deque<Outgoing> _outgoing;
    // The close asked for, which waits in pump() behind the queued messages.
    std::optional<std::pair<uint16_t, std::string>> _pendingClose;
    // The close frame has been handed to async_close; pump() does nothing after that.
    bool _closeSent = false;
    // The close under way fails the connection: its end reports this error.
    VLErrorRef _failure;

    // Permessage-deflate is never offered, so the stream needs none of it.
    websocket::stream<VLWebSocketByteStream, false> _ws;
    beast::flat_buffer _buffer;
    websocket::response_type _response;
    // The bytes of the message being written, kept until its write ends.
    VLData _writingBytes;
};

void VLWebSocketTask::Connection::connect(std::vector<VLWebSocketEndpoint> endpoints) {
    // The TCP stream's timer bounds the connect by the idle limit. The endpoints are tried in
    // order until one answers.
    _ws.next_layer().tcp().expires_after(idleLimit());
    _ws.next_layer().tcp().async_connect(
        endpoints, [self = shared_from_this()](const VLWebSocketErrorCode& ec, const VLWebSocketEndpoint&) {
            // A cancel that ran in the meantime has already completed the connection and closed
            // the socket, so its outcome is discarded here.
            if (self->isCompleted())
                return;
            if (ec) {
                self->complete(ec == beast::error::timeout
                                   ? webSocketError(ec, self->url())
                                   : VLMakeURLError(VLURLErrorCannotConnectToHost,
                                                    VLStringWithFormat("Could not connect to the server."),
                                                    self->url().absoluteString()));
                return;
            }
            if (self->_ws.next_layer().tls())
                self->secure();
            else
                self->handshake();
        });
}

void VLWebSocketTask::Connection::secure() {
    VLWebSocketByteStream::TLSStream& tls = *_ws.next_layer().tls();
    SSL* ssl = tls.native_handle();
    const std::string name = host();
    // An IP literal is checked against the certificate's IP addresses and sent with no SNI, since
    // SNI carries host names only. A name gets SNI and host-name verification.
    if (VLNetworkAddress::fromLiteral(name)) {
        X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), name.c_str());
    } else {
        SSL_set_tlsext_host_name(ssl, name.c_str());
        SSL_set1_host(ssl, name.c_str());
    }
    // The same timer, rearmed, bounds the TLS handshake.
    _ws.next_layer().tcp().expires_after(idleLimit());
    tls.async_handshake(
        asio::ssl::stream_base::client, [self = shared_from_this()](const VLWebSocketErrorCode& ec) {
            if (self->isCompleted())
                return;
            if (ec)
                self->complete(VLMakeURLError(VLURLErrorSecureConnectionFailed,
                                              VLStringWithFormat("An SSL error has occurred and a secure "
                                                                 "connection to the server cannot be made."),
                                              self->url().absoluteString()));
            else
                self->handshake();
        });
}

void VLWebSocketTask::Connection::handshake() {
    // From here on, the WebSocket stream's own timeout applies instead of the TCP timer: the
    // handshake, and later the close, are bounded by the idle limit. An open connection that stays
    // idle never times out, and no pings are sent.
    _ws.next_layer().tcp().expires_never();
    websocket::stream_base::timeout limits{idleLimit(), websocket::stream_base::none(), false};
    _ws.set_option(limits);
    _ws.set_option(
        websocket::stream_base::decorator([protocols = protocols()](websocket::request_type& request) {
            // Joins the protocols with ", ", so {"chat", "v2"} becomes "chat, v2". An empty list
            // sends no Sec-WebSocket-Protocol field.
            std::string list;
            for (const std::string& protocol : protocols)
                list += (list.empty() ? "" : ", ") + protocol;
            if (!list.empty())
                request.set(beast::http::field::sec_websocket_protocol, list);
        }));
    // The size is checked as the message comes (read()): Beast's own check would fail the connection
    // itself, and close it with the rest of the message unread, which resets it before the peer reads
    // the close frame.
    _ws.read_message_max(0);
    _ws.async_handshake(
        _response, hostField(), target(), [self = shared_from_this()](const VLWebSocketErrorCode& ec) {
            if (self->isCompleted())
                return;
            if (ec) {
                self->fail(ec);
                return;
            }
            const auto protocol = self->_response.find(beast::http::field::sec_websocket_protocol);
            // An empty string means the server chose no subprotocol.
            self->didOpen(protocol == self->_response.end() ? std::string() : std::string(protocol->value()));
        });
}

void VLWebSocketTask::Connection::write(VLWebSocketMessage& message) {
    // The bytes move into _writingBytes so the buffer lives until the asynchronous write ends. The
    // queue's front keeps its now empty message until writeDidEnd pops it.
    _writingBytes = std::move(message.data);
    _ws.text(message.isText);
    _ws.async_write(asio::buffer(_writingBytes),
                    [self = shared_from_this()](const VLWebSocketErrorCode& ec, size_t) {
                        self->_writingBytes.clear();
                        self->writeDidEnd(ec);
                    });
}

void VLWebSocketTask::Connection::closeHandshake(uint16_t code, const std::string& reason,
                                                 std::chrono::seconds limit) {
    // Beast applies the handshake timeout to the closing handshake too, so `limit` bounds the wait
    // for the peer's answer.
    _ws.set_option(websocket::stream_base::timeout{limit, websocket::stream_base::none(), false});
    websocket::close_reason frame(static_cast<websocket::close_code>(code));
    // The reason is cut to the frame's fixed capacity; wireCloseReason has normally shortened it
    // already.
    frame.reason.assign(reason.data(), std::min(reason.size(), frame.reason.max_size()));
    _ws.async_close(frame,
                    [self = shared_from_this()](const VLWebSocketErrorCode& ec) { self->closeDidEnd(ec); });
}

// Reads a message a piece at a time, so that one over the limit is known once the limit is passed.
void VLWebSocketTask::Connection::read() {
    _ws.async_read_some(_buffer, 0, [self = shared_from_this()](const VLWebSocketErrorCode& ec, size_t) {
        if (ec) {
            // A partial message is dropped. When ec is `closed`, reason() holds the peer's close
            // frame.
            self->_buffer.clear();
            const websocket::close_reason& frame = self->_ws.reason();
            self->readDidFail(ec, frame.code, std::string(frame.reason.data(), frame.reason.size()));
            return;
        }
        // Checked after each piece, so an oversized message is caught as soon as the buffer passes
        // 16777216 bytes, without waiting for the rest. Assigning a new buffer frees its memory,
        // which clear() would keep.
        if (self->_buffer.size() > kMaximumMessageSize) {
            self->_buffer = beast::flat_buffer();
            self->messageTooBig();
            return;
        }
        // More of the same message follows; _reading stays true while the next piece is read.
        if (!self->_ws.is_message_done()) {
            self->read();
            return;
        }
        const auto bytes = static_cast<const uint8_t*>(self->_buffer.cdata().data());
        VLData message(bytes, bytes + self->_buffer.size());
        // clear() keeps the capacity for the next message.
        self->_buffer.clear();
        self->didRead(self->_ws.got_text(), std::move(message));
    });
}

void VLWebSocketTask::Connection::closeTransport() {
    // Closing the socket aborts the pending operations; their handlers find the connection
    // completed or its queue empty.
    _ws.next_layer().tcp().close();
}

// Connection

uint16_t VLWebSocketTask::Connection::port() const {
    // A URL port from 1 to 65535 is used as written; otherwise wss falls back to 443 and every
    // other scheme to 80.
    if (std::optional<int> port = _url.port(); port && *port > 0 && *port <= 65535)
        return uint16_t(*port);
    return _url.lowercaseScheme() == "wss" ? 443 : 80;
}

std::string VLWebSocketTask::Connection::target() const {
    std::string target = _url.components().percentEncodedPath();
    if (target.empty())
        target = "/";
    if (_url.query())
        target += "?" + *_url.query();
    return target;
}

std::string VLWebSocketTask::Connection::hostField() const {
    const std::string name = host();
    const bool isIPv6 = name.find(':') != std::string::npos;
    std::string field = isIPv6 ? "[" + name + "]" : name;
    if (_url.port())
        field += ":" + std::to_string(port());
    return field;
}

template <class Call>
void VLWebSocketTask::Connection::tell(Call call) {
    // An event is dropped when either the task or the session's delegate is gone.
    std::shared_ptr<VLWebSocketTask> task = _task.lock();
    std::shared_ptr<VLWebSocketTaskDelegate> delegate = task ? _session.delegate() : nullptr;
    if (delegate)
        call(*delegate, *task);
}

void VLWebSocketTask::Connection::start(const std::vector<VLNetworkAddress>& addresses) {
    // A cancel posted before this start completes the connection first, and nothing then connects.
    if (_completed)
        return;
    std::shared_ptr<VLWebSocketTask> task = _task.lock();
    if (!task)
        return;
    // No port of 0, past 65535 or not a number: the default port would be a different server.
    if (std::optional<int> port = _url.port(); _url.writesAPort() && (!port || *port < 1)) {
        complete(VLMakeURLError(VLURLErrorBadURL, VLStringWithFormat("bad URL"), _url.absoluteString()));
        return;
    }
    std::vector<VLWebSocketEndpoint> endpoints;
    // Each address must pass the filter. One denied address fails the whole connection with the
    // filter's reason, even when others would pass.
    for (const VLNetworkAddress& address : addresses) {
        if (task->_filter) {
            if (std::optional<std::string> denial = task->_filter(address)) {
                complete(VLMakeURLError(VLURLErrorCannotConnectToHost, *denial, _url.absoluteString()));
                return;
            }
        }
        endpoints.push_back(endpointOf(address, port()));
    }
    // The resolver found no address.
    if (endpoints.empty()) {
        complete(VLMakeURLError(VLURLErrorCannotFindHost,
                                VLStringWithFormat("No server with that host name could be found."),
                                _url.absoluteString()));
        return;
    }
    connect(std::move(endpoints));
}

void VLWebSocketTask::Connection::didOpen(const std::string& protocol) {
    _open = true;
    tell([&](VLWebSocketTaskDelegate& delegate, VLWebSocketTask& task) { delegate.didOpen(task, protocol); });
    // Reading starts first, then the messages queued before the handshake go out.
    readIfRoom();
    pump();
}

void VLWebSocketTask::Connection::send(VLWebSocketMessage message, SendCompletion completion) {
    // A send after the end, or after a close was asked for, is failed at once as cancelled.
    if (_completed || _pendingClose) {
        if (completion)
            completion(VLMakeURLError(VLURLErrorCancelled, "cancelled", _url.absoluteString()));
        return;
    }
    _outgoing.push_back({std::move(message), std::move(completion)});
    pump();
}

void VLWebSocketTask::Connection::close(uint16_t code, std::string reason) {
    if (_completed || _pendingClose)
        return;
    // Without an open WebSocket, there is no stream to carry a close frame.
    if (!_open) {
        cancel();
        return;
    }
    _pendingClose.emplace(code, std::move(reason));
    pump();
}

void VLWebSocketTask::Connection::pump() {
    // Keeps at most one write outstanding. The close frame goes only once the queue is empty, with
    // the short limit when it fails the connection.
    if (!_open || _writing || _completed || _closeSent)
        return;
    if (!_outgoing.empty()) {
        _writing = true;
        write(_outgoing.front().message);
    } else if (_pendingClose) {
        _closeSent = true;
        closeHandshake(_pendingClose->first, _pendingClose->second,
                       _failure ? kFailedCloseLimit : idleLimit());
    }
}

void VLWebSocketTask::Connection::writeDidEnd(const VLWebSocketErrorCode& ec) {
    _writing = false;
    // Empty when complete() has taken the queue, having already called these completions with its
    // error.
    if (_outgoing.empty())
        return;
    Outgoing sent = std::move(_outgoing.front());
    _outgoing.pop_front();
    if (sent.completion)
        sent.completion(ec ? webSocketError(ec, _url) : nullptr);
    pump();
}

void VLWebSocketTask::Connection::closeDidEnd(const VLWebSocketErrorCode& ec) {
    // A failing close reports its failure, such as 1009, however the close handshake itself ended.
    if (_failure) {
        complete(_failure);
        return;
    }
    // `closed` is how a close handshake that finished normally ends.
    complete(ec && ec != websocket::error::closed ? webSocketError(ec, _url) : nullptr);
}

void VLWebSocketTask::Connection::messageTooBig() {
    // The read that found the oversized message ended here.
    _reading = false;
    if (_completed)
        return;
    _failure = webSocketError(websocket::error::message_too_big, _url);
    // Nothing more goes out but the close frame, after the message being written.
    std::deque<Outgoing> unsent;
    unsent.swap(_outgoing);
    // The message in flight stays at the front so that its writeDidEnd pops it and calls its
    // completion. Every later message fails now with _failure.
    if (_writing)
        _outgoing.push_front(std::move(unsent.front()));
    for (size_t index = _writing ? 1 : 0; index < unsent.size(); ++index) {
        if (unsent[index].completion)
            unsent[index].completion(_failure);
    }
    // A close frame already out: its closeDidEnd reports _failure.
    if (_closeSent)
        return;
    // Replaces any close the caller asked for that has not yet gone out.
    _pendingClose.emplace(uint16_t(websocket::close_code::too_big), std::string());
    pump();
}

void VLWebSocketTask::Connection::readIfRoom() {
    std::shared_ptr<VLWebSocketTask> task = _task.lock();
    if (!task || _reading || _completed || !_open)
        return;
    // Room for a whole message more: what waits never passes the maximum.
    if (task->_waitingBytes.load() + kMaximumMessageSize > kMaximumWaitingBytes) {
        // Tells consumeReceivedBytes to post resumeReading.
        task->_waitsForRoom.store(true);
        return;
    }
    task->_waitsForRoom.store(false);
    _reading = true;
    read();
}

void VLWebSocketTask::Connection::resumeReading() {
    readIfRoom();
}

void VLWebSocketTask::Connection::didRead(bool isText, VLData bytes) {
    _reading = false;
    if (_completed)
        return;
    tell([&](VLWebSocketTaskDelegate& delegate, VLWebSocketTask& task) {
        // Counted just before the delegate receives the bytes. With no delegate, the message is
        // dropped uncounted.
        task._waitingBytes.fetch_add(bytes.size());
        delegate.didReceiveMessage(task, {isText, std::move(bytes)});
    });
    readIfRoom();
}

void VLWebSocketTask::Connection::readDidFail(const VLWebSocketErrorCode& ec, uint16_t closeCode,
                                              const std::string& closeReason) {
    _reading = false;
    // Once our close frame is out, the close handshake's own end tells how the connection ended.
    if (_completed || _closeSent)
        return;
    // `closed` means the peer sent a close frame.
    if (ec == websocket::error::closed) {
        // Beast takes codes past 4999, which no peer may send: they fail the connection too.
        if (closeCode > 4999) {
            fail(websocket::error::bad_close_code);
            return;
        }
        // A close frame without a code says so with 1005.
        const uint16_t code = closeCode == uint16_t(websocket::close_code::none)
                                  ? uint16_t(websocket::close_code::no_status)
                                  : closeCode;
        tell([&](VLWebSocketTaskDelegate& delegate, VLWebSocketTask& task) {
            delegate.didReceiveClose(task, code, closeReason);
        });
        // The peer's close counts as a clean end, with no error.
        complete(nullptr);
        return;
    }
    fail(ec);
}

void VLWebSocketTask::Connection::complete(const VLErrorRef& error) {
    if (_completed)
        return;
    _completed = true;
    // The unsent completions get this error, or cancelled when the end is clean.
    std::deque<Outgoing> unsent;
    unsent.swap(_outgoing);
    for (Outgoing& outgoing : unsent) {
        if (outgoing.completion)
            outgoing.completion(
                error ? error : VLMakeURLError(VLURLErrorCancelled, "cancelled", _url.absoluteString()));
    }
    tell(
        [&](VLWebSocketTaskDelegate& delegate, VLWebSocketTask& task) { delegate.didComplete(task, error); });
    // Last, so that the delegate hears of the end before the aborted operations' handlers run.
    closeTransport();
}

// The task

VLWebSocketTask::VLWebSocketTask(std::shared_ptr<VLWebSocketSession> session, uint64_t identifier, VLURL url,
                                 std::vector<std::string> protocols, ConnectionFilter filter)
    : _session(std::move(session)), _identifier(identifier), _url(std::move(url)),
      _protocols(std::move(protocols)), _filter(std::move(filter)) {}

VLWebSocketTask::~VLWebSocketTask() = default;

void VLWebSocketTask::makeConnection() {
    std::weak_ptr<VLWebSocketTask> weakSelf = weak_from_this();
    VLWebSocketSession::IO& io = _session->io();
    // For wss, the session's TLS context is made on the first use, on this thread.
    if (_url.lowercaseScheme() == "wss")
        _connection = std::make_shared<Connection>(weakSelf, *_session, io.context, io.tls());
    else
        _connection = std::make_shared<Connection>(weakSelf, *_session, io.context);
    _connection->_url = _url;
    _connection->_protocols = _protocols;
}

void VLWebSocketTask::resume() {
    // Only the first of any number of calls, even concurrent ones, goes on.
    if (_resumed.exchange(true))
        return;
    // Names resolve away from the session's thread, which serves every connection.
    VLGlobalQueue::async([session = _session, connection = _connection, host = _url.host().value_or("")] {
        std::vector<VLNetworkAddress> addresses = VLHostResolver::resolve(host);
        // Capturing the connection keeps it alive until start has run, even when the task is gone.
        session->io().post([connection, addresses = std::move(addresses)] { connection->start(addresses); });
    });
}

void VLWebSocketTask::send(VLWebSocketMessage message, SendCompletion completion) {
    std::shared_ptr<Connection> connection = _connection;
    if (!connection) {
        if (completion)
            completion(VLMakeURLError(VLURLErrorCancelled, "cancelled", _url.absoluteString()));
        return;
    }
    {
        // Only the first send into an empty outbox posts a drain; later sends before the drain
        // runs just append. Three sends in a row cost one post and go out in order.
        std::lock_guard lock(_outboxLock);
        _outbox.emplace_back(std::move(message), std::move(completion));
        if (_outboxPosted)
            return;
        _outboxPosted = true;
    }
    _session->io().post([self = shared_from_this(), connection] {
        std::vector<std::pair<VLWebSocketMessage, SendCompletion>> batch;
        {
            std::lock_guard lock(self->_outboxLock);
            // The outbox is swapped out and the flag cleared under one lock, so a send that
            // arrives during the drain posts a new one.
            batch.swap(self->_outbox);
            self->_outboxPosted = false;
        }
        for (auto& [message, completion] : batch)
            connection->send(std::move(message), std::move(completion));
    });
}

void VLWebSocketTask::cancel(int64_t code, std::string_view reason) {
    if (std::shared_ptr<Connection> connection = _connection) {
        _session->io().post(
            [connection, code = wireCloseCode(code), reason = wireCloseReason(reason)]() mutable {
                connection->close(code, std::move(reason));
            });
    }
}

void VLWebSocketTask::cancel() {
    if (std::shared_ptr<Connection> connection = _connection)
        _session->io().post([connection] { connection->cancel(); });
}

void VLWebSocketTask::consumeReceivedBytes(size_t byteCount) {
    uint64_t waiting = _waitingBytes.load();
    // Subtracts byteCount, clamped at zero: with 100 waiting, consuming 150 leaves 0.
    // compare_exchange_weak reloads `waiting` on each failure.
    while (!_waitingBytes.compare_exchange_weak(waiting, waiting - std::min<uint64_t>(waiting, byteCount))) {
    }
    // Posted only when reading has paused; readIfRoom checks again on the session's thread.
    if (_waitsForRoom.load() && _connection)
        _session->io().post([connection = _connection] { connection->resumeReading(); });
}

uint16_t VLWebSocketTask::wireCloseCode(int64_t code) {
    // 1004 to 1006 and 1015 are reserved and may not be sent, so 1005 becomes 1000, as do 2999 and
    // 5000.
    const bool valid =
        (code >= 1000 && code <= 1003) || (code >= 1007 && code <= 1014) || (code >= 3000 && code <= 4999);
    return valid ? uint16_t(code) : 1000;
}

std::string VLWebSocketTask::wireCloseReason(std::string_view reason) {
    // The limit of 124 passed here keeps the result at 123 bytes or fewer.
    return VLStringShortenedBelowByteCount(reason, kMaximumCloseReasonBytes + 1);
}
