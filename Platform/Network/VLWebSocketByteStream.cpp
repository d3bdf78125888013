/*
 * Forwards the reads, writes and teardown of a WebSocket transport to whichever stream the
 * constructor built. The TCP constructor sets only _tcp and the TLS one sets only _tls, so each
 * method tests _tls to pick the layer. The Completion is handed on as the transport's handler,
 * which calls it once when the operation ends.
 */
#include "Platform/Network/VLWebSocketByteStream.h"

#include <boost/beast/websocket/ssl.hpp>
#include <boost/beast/websocket/teardown.hpp>

VLWebSocketByteStream::VLWebSocketByteStream(boost::asio::io_context& context)
    : _tcp(std::make_unique<boost::beast::tcp_stream>(context)) {}

VLWebSocketByteStream::VLWebSocketByteStream(boost::asio::io_context& context, boost::asio::ssl::context& tls)
    : _tls(std::make_unique<TLSStream>(context, tls)) {}

VLWebSocketByteStream::~VLWebSocketByteStream() = default;

void VLWebSocketByteStream::readSome(const Buffers<boost::asio::mutable_buffer>& buffers,
                                     Completion<boost::system::error_code, size_t> completion) {
    if (_tls)
        _tls->async_read_some(buffers, std::move(completion));
    else
        _tcp->async_read_some(buffers, std::move(completion));
}

void VLWebSocketByteStream::writeSome(const Buffers<boost::asio::const_buffer>& buffers,
                                      Completion<boost::system::error_code, size_t> completion) {
    if (_tls)
        _tls->async_write_some(buffers, std::move(completion));
    else
        _tcp->async_write_some(buffers, std::move(completion));
}

// The argument's type selects Beast's own async_teardown, either for the SSL stream or for the TCP
// stream.
void VLWebSocketByteStream::teardown(boost::beast::role_type role,
                                     Completion<boost::system::error_code> completion) {
    using boost::beast::websocket::async_teardown;
    if (_tls)
        async_teardown(role, *_tls, std::move(completion));
    else
        async_teardown(role, *_tcp, std::move(completion));
}
