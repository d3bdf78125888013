/*
 * Serves WebSocket, optionally over TLS, on a loopback port the kernel picks, acting as a Script
 * says and recording what clients send. The constructor binds and listens with raw sockets and
 * starts an acceptor thread; each accepted socket gets a thread that wraps it in a Beast stream,
 * reads the HTTP upgrade request, and then refuses, writes raw bytes, or accepts and runs the
 * scripted behaviour before echoing messages. The script, messages, close frames, offered
 * protocols, open sockets and threads all sit behind _lock. The destructor shuts down the listener
 * to end accept, then the open sockets to end their reads, and joins every thread.
 */
#include "Tests/Support/VLWebSocketTestServer.h"

#include "Tests/Support/VLTestCertificate.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = boost::beast::http;
namespace websocket = boost::beast::websocket;
using VLWebSocketServerSocket = boost::asio::ip::tcp::socket;
using VLWebSocketServerError = boost::system::error_code;

struct VLWebSocketTestServer::Machinery {
    asio::io_context context;
    // One TLS server context for every connection; it is given a certificate only when one is
    // passed in.
    asio::ssl::context tls{asio::ssl::context::tls_server};
    int listener = -1;
};

VLWebSocketTestServer::VLWebSocketTestServer() : VLWebSocketTestServer(Script{}) {}

VLWebSocketTestServer::VLWebSocketTestServer(Script script, std::shared_ptr<VLTestCertificate> certificate)
    : _machinery(std::make_unique<Machinery>()), _secure(certificate != nullptr), _script(std::move(script)) {
    if (certificate) {
        _machinery->tls.use_certificate_chain(asio::buffer(certificate->certificatePEM()));
        _machinery->tls.use_private_key(asio::buffer(certificate->keyPEM()), asio::ssl::context::pem);
    }
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // The zeroed port lets the kernel choose one; getsockname reads back the port it chose.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, 64) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("the WebSocket test server could not listen");
    _machinery->listener = listener;
    _port = ntohs(address.sin_port);
    // Started last, once the listener and _port are set; it captures this, which the destructor
    // keeps valid by joining it.
    _acceptor = std::thread([this] { accept(); });
}

VLWebSocketTestServer::~VLWebSocketTestServer() {
    // Set before the shutdown so that accept, woken by the error, returns instead of retrying.
    _stopping.store(true);
    ::shutdown(_machinery->listener, SHUT_RDWR);
    _acceptor.join();
    std::vector<std::thread> connections;
    {
        std::lock_guard lock(_lock);
        // Shutting the sockets down makes blocked reads and writes in the connection threads fail,
        // so their loops end.
        for (const int socket : _sockets)
            ::shutdown(socket, SHUT_RDWR);
        // The threads are moved out under the lock and joined outside it, since each finishing
        // connection takes the lock to leave _sockets.
        connections.swap(_connections);
    }
    for (std::thread& connection : connections)
        connection.join();
    ::close(_machinery->listener);
}

std::string VLWebSocketTestServer::url(const std::string& path, const std::string& host) const {
    return std::string(_secure ? "wss://" : "ws://") + host + ":" + std::to_string(_port) + path;
}

void VLWebSocketTestServer::setScript(Script script) {
    std::lock_guard lock(_lock);
    _script = std::move(script);
}

VLWebSocketTestServer::Script VLWebSocketTestServer::script() const {
    std::lock_guard lock(_lock);
    // A copy, so a connection acts on one consistent script even if a test replaces it meanwhile.
    return _script;
}

std::vector<VLWebSocketTestServer::CloseFrame> VLWebSocketTestServer::closeFrames() const {
    std::lock_guard lock(_lock);
    return _closeFrames;
}

std::vector<std::string> VLWebSocketTestServer::messages() const {
    std::lock_guard lock(_lock);
    return _messages;
}

std::string VLWebSocketTestServer::offeredProtocols() const {
    std::lock_guard lock(_lock);
    return _offeredProtocols;
}

int VLWebSocketTestServer::connectionCount() const {
    std::lock_guard lock(_lock);
    return _connectionCount;
}

void VLWebSocketTestServer::accept() {
    for (;;) {
        const int socket = ::accept4(_machinery->listener, nullptr, nullptr, SOCK_CLOEXEC);
        // Outside stopping, any failed accept is simply retried.
        if (socket < 0) {
            if (_stopping.load())
                return;
            continue;
        }
        std::lock_guard lock(_lock);
        ++_connectionCount;
        _sockets.push_back(socket);
        // Each connection's thread is kept so the destructor can join it.
        _connections.emplace_back([this, socket] { serveSocket(socket); });
    }
}

void VLWebSocketTestServer::serveSocket(int socket) {
    VLWebSocketServerError ec;
    if (_secure) {
        beast::ssl_stream<VLWebSocketServerSocket> stream(_machinery->context, _machinery->tls);
        // The stream takes over the descriptor and closes it when destroyed.
        stream.next_layer().assign(asio::ip::tcp::v4(), socket, ec);
        if (!ec)
            stream.handshake(asio::ssl::stream_base::server, ec);
        if (!ec)
            serve(stream);
        std::lock_guard lock(_lock);
        // Removed under the lock before the stream closes the descriptor, so the destructor never
        // shuts down a number that may already belong to another socket.
        std::erase(_sockets, socket);
    } else {
        VLWebSocketServerSocket stream(_machinery->context);
        stream.assign(asio::ip::tcp::v4(), socket, ec);
        if (!ec)
            serve(stream);
        std::lock_guard lock(_lock);
        std::erase(_sockets, socket);
    }
    // The stream, which closes the socket, goes after the socket has left the list.
}

template <class Stream>
void VLWebSocketTestServer::serve(Stream& stream) {
    VLWebSocketServerError ec;
    beast::flat_buffer buffer;
    http::request<http::string_body> request;
    // The upgrade request is read as plain HTTP first, so the offered protocols are recorded even
    // for refused or raw replies.
    http::read(stream, buffer, request, ec);
    if (ec)
        return;
    const std::string offered(request[http::field::sec_websocket_protocol]);
    {
        std::lock_guard lock(_lock);
        _offeredProtocols = offered;
    }
    const Script script = this->script();
    if (script.behaviour == Behaviour::refuse) {
        // refusalStatus becomes the HTTP status, such as 403, with the body "refused".
        http::response<http::string_body> refusal{http::status(script.refusalStatus), request.version()};
        refusal.body() = "refused";
        refusal.prepare_payload();
        http::write(stream, refusal, ec);
        return;
    }
    if (script.behaviour == Behaviour::rawHandshake) {
        asio::write(stream, asio::buffer(script.raw), ec);
        // A non-empty rawRepeated is written again every rawInterval until a write fails or the
        // server is stopping.
        while (!ec && !script.rawRepeated.empty() && !_stopping.load()) {
            std::this_thread::sleep_for(script.rawInterval);
            asio::write(stream, asio::buffer(script.rawRepeated), ec);
        }
        char drained[256];
        // Reads and discards until the client closes or an error comes, keeping the connection
        // open meanwhile.
        while (!ec)
            stream.read_some(asio::buffer(drained), ec);
        return;
    }

    websocket::stream<Stream&> ws(stream);
    ws.set_option(websocket::stream_base::decorator([&](websocket::response_type& response) {
        // The subprotocol is echoed only when found as a substring of the offered header: "a, b"
        // offered with subprotocol "b" matches.
        if (!script.subprotocol.empty() && offered.find(script.subprotocol) != std::string::npos)
            response.set(http::field::sec_websocket_protocol, script.subprotocol);
    }));
    // Incoming messages are capped at 64 MiB.
    ws.read_message_max(64 * 1024 * 1024);
    ws.accept(request, ec);
    if (ec)
        return;
    switch (script.behaviour) {
    case Behaviour::close:
        // Sends a close frame with the script's code and reason.
        ws.close(websocket::close_reason(static_cast<websocket::close_code>(script.closeCode),
                                         beast::string_view(script.closeReason)),
                 ec);
        break;
    case Behaviour::drop:
        // Returns without a close frame; the connection ends when serveSocket's stream is
        // destroyed.
        return;
    case Behaviour::rawAfterHandshake:
        // Written to the underlying stream, outside WebSocket framing.
        asio::write(stream, asio::buffer(script.raw), ec);
        break;
    case Behaviour::flood: {
        const std::string message(script.floodSize, 'f');
        ws.binary(true);
        // floodCount binary messages of floodSize 'f' bytes each; _floodSent counts only the
        // writes that succeeded, so a test can see how many got through before a failure.
        for (size_t i = 0; i < script.floodCount && !ec; ++i) {
            ws.write(asio::buffer(message), ec);
            if (!ec)
                _floodSent.fetch_add(1);
        }
        break;
    }
    default:
        break;
    }
    // Holds off reading, so the client's sends pile up meanwhile.
    if (script.readDelay.count() > 0)
        std::this_thread::sleep_for(script.readDelay);
    // Echoes what comes, until the close frame or the end.
    while (!ec) {
        beast::flat_buffer message;
        ws.read(message, ec);
        // This error means the peer's close frame arrived; its code and reason are recorded before
        // the loop ends.
        if (ec == websocket::error::closed) {
            std::lock_guard lock(_lock);
            _closeFrames.emplace_back(ws.reason().code,
                                      std::string(ws.reason().reason.data(), ws.reason().reason.size()));
        }
        if (ec)
            break;
        const std::string bytes = beast::buffers_to_string(message.data());
        {
            std::lock_guard lock(_lock);
            // Kept with a type mark: a text message "hi" is stored as "t:hi", a binary one as
            // "b:…".
            _messages.push_back((ws.got_text() ? "t:" : "b:") + bytes);
        }
        // The echo goes out with the same frame type as the message it answers.
        ws.text(ws.got_text());
        ws.write(message.data(), ec);
    }
}
