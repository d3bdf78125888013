// libFuzzer target for HTTP heads as requests read them: a server on loopback answers a request of a
// session configured as the network module configures its own (cookies kept, bodies decoded) with the
// input's bytes and closes. The task then completes once, either with an error of the URL domain or
// after one response whose status has three digits and whose fields have names and values trimmed of
// white space, names free of colons, and neither holding CR, LF or NUL; a redirect is declined.
#include "Platform/Network/VLHTTPDataTask.h"
#include "Platform/Network/VLHTTPSession.h"
#include "Platform/Network/VLHTTPSessionDelegate.h"
#include "Platform/Network/VLURLError.h"
#include "Tests/Fuzz/VLFuzzSocketWriting.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <string>
#include <string_view>

namespace {

// Session thread, then the fuzzer's once `completions` is set.
class Recorder final : public VLHTTPSessionDelegate {
public:
    void willPerformRedirection(VLHTTPDataTask&, const VLHTTPResponse&, const VLURL&,
                                std::function<void(bool)> decide) override {
        decide(false);
    }
    bool didReceiveResponse(VLHTTPDataTask&, const VLHTTPResponse& response) override {
        ++responses;
        checkHead(response);
        return true;
    }
    void didReceiveData(VLHTTPDataTask&, std::span<const uint8_t> data) override {
        if (responses != 1)
            abort();
        bodyBytes += data.size();
    }
    void didComplete(VLHTTPDataTask&, const VLErrorRef& error) override {
        if (error && error->domain() != VLURLErrorDomain)
            abort();
        std::lock_guard guard(lock);
        ++completions;
        completed.notify_all();
    }

    std::mutex lock;
    std::condition_variable completed;
    int completions = 0; // guarded by `lock`
    int responses = 0;
    size_t bodyBytes = 0;

private:
    static bool isTrimmed(std::string_view text) {
        constexpr std::string_view kSpace = " \t";
        return text.empty() || (kSpace.find(text.front()) == std::string_view::npos &&
                                kSpace.find(text.back()) == std::string_view::npos);
    }
    static bool isLineSafe(std::string_view text) {
        return text.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
    }
    static void checkHead(const VLHTTPResponse& response) {
        if (!response.isHTTP() || response.statusCode() < 100 || response.statusCode() > 999)
            abort();
        for (const auto& [name, value] : response.headers()) {
            if (name.empty() || name.find(':') != std::string::npos || !isTrimmed(name) ||
                !isTrimmed(value) || !isLineSafe(name) || !isLineSafe(value))
                abort();
        }
    }
};

// A listening socket on loopback, for the life of the process.
struct Server {
    int socket = -1;
    uint16_t port = 0;

    Server() {
        socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (socket < 0 || ::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(socket, 8) != 0 ||
            ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            abort();
        port = ntohs(address.sin_port);
    }

    // The next connection, or -1 after 10 s without one.
    int accept() const {
        pollfd waiting{socket, POLLIN, 0};
        if (::poll(&waiting, 1, 10000) != 1)
            return -1;
        return ::accept4(socket, nullptr, nullptr, SOCK_CLOEXEC);
    }
};

// Reads the request's head, so that closing does not reset the connection under the answer.
void readRequest(int connection) {
    std::string head;
    char buffer[4096];
    while (head.find("\r\n\r\n") == std::string::npos) {
        pollfd waiting{connection, POLLIN, 0};
        if (::poll(&waiting, 1, 10000) != 1)
            abort();
        const ssize_t count = ::read(connection, buffer, sizeof buffer);
        if (count <= 0)
            return;
        head.append(buffer, size_t(count));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    static const Server server;
    const auto recorder = std::make_shared<Recorder>();
    VLHTTPSessionConfiguration configuration;
    configuration.keepsCookies = true;
    configuration.decodesContent = true;
    // A session for each input: none reuses a connection that the server closed.
    const std::shared_ptr<VLHTTPSession> session = VLHTTPSession::create("fuzz", recorder, configuration);
    const std::shared_ptr<VLHTTPDataTask> task = session->dataTaskWithRequest(
        VLHTTPRequest(VLURL("http://127.0.0.1:" + std::to_string(server.port) + "/")));
    task->resume();

    const int connection = server.accept();
    if (connection < 0)
        abort();
    readRequest(connection);
    VLFuzzWriteAll(connection, std::span(bytes, size));
    ::shutdown(connection, SHUT_WR);
    {
        std::unique_lock guard(recorder->lock);
        if (!recorder->completed.wait_for(guard, std::chrono::seconds(20),
                                          [&] { return recorder->completions > 0; }))
            abort();
    }
    ::close(connection);
    session->invalidateAndCancel();
    if (recorder->completions != 1 || recorder->responses > 1)
        abort();
    return 0;
}
