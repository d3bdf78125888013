#pragma once

// Boost's headers stay in the few files that need them: they are large, and their warnings are not ours.
#pragma GCC system_header

#include <boost/asio/async_result.hpp>
#include <boost/asio/buffer.hpp>
#include <boost/asio/detail/handler_cont_helpers.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/beast/core/role.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>
#include <boost/system/error_code.hpp>

#include <array>
#include <cstddef>
#include <memory>
#include <type_traits>
#include <utility>

// The bytes under a WebSocket connection, over TCP or over TLS on TCP, behind one type, so that the
// WebSocket stream's operations exist once rather than once per transport. A read or write takes the
// sequence's first kMaximumBuffers buffers that hold bytes, more than a frame or a handshake ever has (a
// partial read or write may take fewer, and an operation this size still comes from Asio's recycled
// memory); the transport does the rest as before. Closing the WebSocket tears the transport down as its own
// type would (TLS's close_notify, TCP's shutdown), and a WebSocket time-out closes the TCP socket.
//
// Threads: the session's thread, as the connection that owns it.
class VLWebSocketByteStream {
public:
    using executor_type = boost::beast::tcp_stream::executor_type;
    using TLSStream = boost::beast::ssl_stream<boost::beast::tcp_stream>;
    static constexpr size_t kMaximumBuffers = 16;

    // Over TCP.
    explicit VLWebSocketByteStream(boost::asio::io_context& context);
    // Over TLS with the context's settings.
    VLWebSocketByteStream(boost::asio::io_context& context, boost::asio::ssl::context& tls);
    ~VLWebSocketByteStream();
    VLWebSocketByteStream(const VLWebSocketByteStream&) = delete;
    VLWebSocketByteStream& operator=(const VLWebSocketByteStream&) = delete;

    executor_type get_executor() noexcept { return tcp().get_executor(); }
    boost::beast::tcp_stream& tcp() { return _tls ? _tls->next_layer() : *_tcp; }
    // Null over TCP.
    TLSStream* tls() { return _tls.get(); }

    template <class MutableBufferSequence, class ReadHandler>
    auto async_read_some(const MutableBufferSequence& buffers, ReadHandler&& handler) {
        return boost::asio::async_initiate<ReadHandler, void(boost::system::error_code, size_t)>(
            [this](auto&& handler, const MutableBufferSequence& buffers) {
                readSome(firstBuffers<boost::asio::mutable_buffer>(buffers),
                         Completion<boost::system::error_code, size_t>(std::move(handler)));
            },
            handler, buffers);
    }

    template <class ConstBufferSequence, class WriteHandler>
    auto async_write_some(const ConstBufferSequence& buffers, WriteHandler&& handler) {
        return boost::asio::async_initiate<WriteHandler, void(boost::system::error_code, size_t)>(
            [this](auto&& handler, const ConstBufferSequence& buffers) {
                writeSome(firstBuffers<boost::asio::const_buffer>(buffers),
                          Completion<boost::system::error_code, size_t>(std::move(handler)));
            },
            handler, buffers);
    }

    // The WebSocket stream's close ends the transport through these, found by their arguments' type.
    template <class TeardownHandler>
    friend void async_teardown(boost::beast::role_type role, VLWebSocketByteStream& stream,
                               TeardownHandler&& handler) {
        stream.teardown(role, Completion<boost::system::error_code>(std::forward<TeardownHandler>(handler)));
    }
    friend void beast_close_socket(VLWebSocketByteStream& stream) { stream.tcp().close(); }

private:
    // A handler of any type, called once; Asio's and Beast's handlers move but need not copy. Whether it
    // continues an operation stays known to Asio, which then runs it without waking its reactor.
    template <class... Arguments>
    class Completion {
    public:
        template <class Handler>
        explicit Completion(Handler&& handler)
            : _continues(boost_asio_handler_cont_helpers::is_continuation(handler)),
              _call(std::make_unique<Holder<std::decay_t<Handler>>>(std::forward<Handler>(handler))) {}

        void operator()(Arguments... arguments) {
            std::unique_ptr<Call> call = std::move(_call);
            call->invoke(std::move(arguments)...);
        }

        friend bool asio_handler_is_continuation(Completion* completion) { return completion->_continues; }

    private:
        struct Call {
            virtual ~Call() = default;
            virtual void invoke(Arguments... arguments) = 0;
        };
        template <class Handler>
        struct Holder final : Call {
            explicit Holder(Handler&& handler) : handler(std::move(handler)) {}
            explicit Holder(const Handler& handler) : handler(handler) {}
            void invoke(Arguments... arguments) override { std::move(handler)(std::move(arguments)...); }
            Handler handler;
        };

        bool _continues;
        std::unique_ptr<Call> _call;
    };

    template <class Buffer>
    struct Buffers {
        using value_type = Buffer;
        using const_iterator = const Buffer*;
        const Buffer* begin() const { return list.data(); }
        const Buffer* end() const { return list.data() + count; }

        std::array<Buffer, kMaximumBuffers> list;
        size_t count = 0;
    };

    template <class Buffer, class Sequence>
    static Buffers<Buffer> firstBuffers(const Sequence& sequence) {
        Buffers<Buffer> buffers;
        for (auto iterator = boost::asio::buffer_sequence_begin(sequence);
             iterator != boost::asio::buffer_sequence_end(sequence) && buffers.count < kMaximumBuffers;
             ++iterator) {
            Buffer buffer(*iterator);
            if (buffer.size() > 0)
                buffers.list[buffers.count++] = buffer;
        }
        return buffers;
    }

    void readSome(const Buffers<boost::asio::mutable_buffer>& buffers,
                  Completion<boost::system::error_code, size_t> completion);
    void writeSome(const Buffers<boost::asio::const_buffer>& buffers,
                   Completion<boost::system::error_code, size_t> completion);
    void teardown(boost::beast::role_type role, Completion<boost::system::error_code> completion);

    std::unique_ptr<boost::beast::tcp_stream> _tcp;
    std::unique_ptr<TLSStream> _tls;
};
