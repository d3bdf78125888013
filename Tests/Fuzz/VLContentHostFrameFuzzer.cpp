// libFuzzer target for the content host's frame reader: the input arrives on a connection's socket as
// the main application's messages would, in one piece, and then the stream ends. The connection must
// hand on exactly the messages of the whole frames before the first one over the length limit whose
// bodies are keyed archives of dictionaries, in order, half of them consumed on the read queue and the
// others on the main queue (where replies go to no message handler), then close once and, once closed,
// be let go by every queue.
#include "ContentHost/ContentHostConnection.h"
#include "Core/Engine/Log/VLSystemLog.h"
#include "Platform/Foundation/VLKeyedUnarchiver.h"
#include "Platform/Foundation/VLMainQueue.h"
#include "Tests/Fuzz/VLFuzzSocketWriting.h"

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

namespace {

// A frame longer than this ends the connection; low, so that the fuzzer reaches it.
constexpr int64_t kMaximumFrameLength = 65536;

struct Expected {
    size_t messages = 0;
    size_t onMainQueue = 0;
};

bool isReply(const VLDictionary& message) {
    const VLValue& op = message.get("op");
    return op.isString() && op.stringValue() == "reply";
}

// What the connection should hand on, read from the input frame by frame.
Expected expectedOf(std::span<const uint8_t> input) {
    Expected expected;
    while (input.size() >= 4) {
        const int64_t length = int64_t((uint32_t(input[0]) << 24) | (uint32_t(input[1]) << 16) |
                                       (uint32_t(input[2]) << 8) | input[3]);
        if (length > kMaximumFrameLength || input.size() - 4 < uint64_t(length))
            break;
        const VLValue message = VLKeyedUnarchiver::unarchivedDictionary(input.subspan(4, size_t(length)));
        input = input.subspan(4 + size_t(length));
        if (!message.isDictionary())
            continue;
        // The read queue's handler keeps the first, third, fifth... message.
        if (expected.messages++ % 2 == 1 && !isReply(message.dictionaryValue()))
            ++expected.onMainQueue;
    }
    return expected;
}

// What the handlers saw.
struct Seen {
    std::atomic<size_t> onReadQueue{0};
    size_t onMainQueue = 0; // main queue
    int closes = 0;         // main queue
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    static const bool quiet = (VLSetSystemLogWriter([](std::string_view) {}), true);
    (void)quiet;
    const std::span<const uint8_t> input(bytes, size);
    int sockets[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0)
        abort();
    ContentHostConnectionLimits limits;
    limits.maximumFrameLength = kMaximumFrameLength;
    auto connection = ContentHostConnection::create(sockets[0], limits);
    const auto seen = std::make_shared<Seen>();
    connection->setReadQueueHandler([seen](const VLDictionary&) { return seen->onReadQueue++ % 2 == 0; });
    connection->setMessageHandler([seen](const VLDictionary&) { ++seen->onMainQueue; });
    connection->setCloseHandler([seen] { ++seen->closes; });
    connection->start();

    VLFuzzWriteAll(sockets[1], input);
    ::shutdown(sockets[1], SHUT_WR);
    if (!VLMainQueue::runUntil([&] { return seen->closes > 0; }))
        abort();
    const Expected expected = expectedOf(input);
    if (seen->closes != 1 || seen->onReadQueue.load() != expected.messages ||
        seen->onMainQueue != expected.onMainQueue)
        abort();
    // What the queues still hold lets go of the connection once they have run.
    const std::weak_ptr<ContentHostConnection> closed = connection;
    connection->close();
    connection.reset();
    if (!VLMainQueue::runUntil([&] { return closed.expired(); }))
        abort();
    ::close(sockets[1]);
    return 0;
}
