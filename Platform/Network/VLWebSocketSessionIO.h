#pragma once

// Boost's headers stay in the few files that need them: they are large, and their warnings are not ours.
#pragma GCC system_header

#include "Platform/Network/VLWebSocketSession.h"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ssl/context.hpp>

#include <mutex>
#include <optional>

// The Asio side of a session: the io_context its thread runs, held open while the session is valid,
// and the TLS context its wss connections share. The context is thread-safe; the rest belongs to the
// session's thread, but for post(), which any thread calls.
struct VLWebSocketSession::IO {
    explicit IO(const std::string& testAuthorityFile);

    // Runs the block on the session's thread, later; dropped once the thread has ended.
    void post(std::function<void()> block);
    // Made by the first wss connection: reading the system's authorities takes a while, and ws:// needs none.
    boost::asio::ssl::context& tls();

    boost::asio::io_context context{1};
    std::optional<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> work;

    const std::string testAuthorityFile;
    std::once_flag tlsMade;
    std::optional<boost::asio::ssl::context> tlsContext; // set once under tlsMade

    std::mutex endLock; // guards ended; any thread
    bool ended = false;
};
