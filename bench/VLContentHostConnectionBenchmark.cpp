// The content host connection against the least its design asks of a message, in the CPU time of the
// whole process (the work is spread over the connections' read and write queues and the main queue),
// medians of repetitions that take turns with their floors'. The floor archives each message with the
// keyed archiver and writes it framed to a bare socket pair; a thread on the receiving end reads the
// frame, unarchives it and hands the dictionary to the main thread, which waits for it on a condition:
// - a small request and its reply between two connections on a socket pair, against the floor sending
//   the request one way and the reply back: goal within 3x;
// - one message of 1 MiB of data, sent and delivered, against the floor sending it one way: goal
//   within 2x;
// - one message of 1,000 texts of 1 KiB, the same: goal within 4x.
// Each message is the sender's own to give away, as the host's are: the subject is handed a copy made
// outside the timing, the floor archives the message where it stands.
// Run pinned: taskset -c 2 VLContentHostConnectionBenchmark.

#include "ContentHost/ContentHostConnection.h"
#include "Platform/Foundation/VLKeyedArchiver.h"
#include "Platform/Foundation/VLKeyedUnarchiver.h"
#include "Platform/Foundation/VLMainQueue.h"
#include "bench/Support/VLBenchmarkInterleaving.h"
#include "bench/Support/VLBenchmarkReporter.h"

#include <benchmark/benchmark.h>
#include <glib.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <sys/socket.h>
#include <sys/uio.h>
#include <thread>
#include <unistd.h>

namespace {

const VLDictionary& smallRequest() {
    static const VLDictionary message{{"op", "status"}, {"id", 1}};
    return message;
}

const VLDictionary& dataMessage() {
    static const VLDictionary message{
        {"op", "script"}, {"rid", 1}, {"name", "bench"}, {"message", VLData(1 << 20, 0x5A)}};
    return message;
}

const VLDictionary& textsMessage() {
    static const VLDictionary message = [] {
        VLArray texts;
        for (int i = 0; i < 1000; ++i) {
            std::string text(1024, 'a' + char(i % 26));
            text += std::to_string(i);
            texts.push_back(std::move(text));
        }
        return VLDictionary{{"op", "script"}, {"rid", 1}, {"name", "bench"}, {"message", std::move(texts)}};
    }();
    return message;
}

void writeAll(int socket, const uint8_t* bytes, size_t length) {
    while (length > 0) {
        const ssize_t written = ::write(socket, bytes, length);
        if (written <= 0)
            std::abort();
        bytes += written;
        length -= size_t(written);
    }
}

void readAll(int socket, uint8_t* bytes, size_t length) {
    while (length > 0) {
        const ssize_t count = ::read(socket, bytes, std::min<size_t>(length, 65536));
        if (count <= 0)
            std::abort();
        bytes += count;
        length -= size_t(count);
    }
}

// Reads one frame into the buffer, which keeps its room between frames, 64 KiB at a time at most; false
// at the end of the stream.
bool readFrame(int socket, std::vector<uint8_t>& buffer) {
    uint8_t header[4];
    const ssize_t count = ::read(socket, header, 4);
    if (count <= 0)
        return false;
    if (count < 4)
        readAll(socket, header + count, size_t(4 - count));
    const size_t length =
        (size_t(header[0]) << 24) | (size_t(header[1]) << 16) | (size_t(header[2]) << 8) | header[3];
    if (buffer.size() < 4 + length)
        buffer.resize(4 + length);
    std::copy(header, header + 4, buffer.begin());
    readAll(socket, buffer.data() + 4, length);
    return true;
}

// Archives the message and writes it with its 4-byte big-endian length in front.
void writeMessage(int socket, const VLDictionary& message) {
    const VLData archive = *VLKeyedArchiver::archivedData(message);
    const auto length = uint32_t(archive.size());
    uint8_t header[4] = {uint8_t(length >> 24), uint8_t(length >> 16), uint8_t(length >> 8), uint8_t(length)};
    iovec pieces[2] = {{header, sizeof header}, {const_cast<uint8_t*>(archive.data()), archive.size()}};
    const ssize_t written = ::writev(socket, pieces, 2);
    if (written < 0)
        std::abort();
    const size_t rest = size_t(written) < sizeof header ? 0 : size_t(written) - sizeof header;
    if (size_t(written) < sizeof header)
        writeAll(socket, header + written, sizeof header - size_t(written));
    writeAll(socket, archive.data() + rest, archive.size() - rest);
}

// A bare socket pair with a reading thread on each end that unarchives every frame and hands the
// message to the main thread's mailbox.
class BarePair {
public:
    BarePair() {
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, _ends) != 0)
            std::abort();
        _readers[0] = std::thread([this] { serve(_ends[0]); });
        _readers[1] = std::thread([this] { serve(_ends[1]); });
    }
    ~BarePair() {
        ::shutdown(_ends[0], SHUT_RDWR);
        for (std::thread& reader : _readers)
            reader.join();
        ::close(_ends[0]);
        ::close(_ends[1]);
    }

    // Main thread: sends from the near end and waits for the far end's reader to hand the message over.
    VLDictionary there(const VLDictionary& message) { return pass(_ends[0], message); }
    // Main thread: sends from the far end back to the near one.
    VLDictionary back(const VLDictionary& message) { return pass(_ends[1], message); }

private:
    int _ends[2];
    std::thread _readers[2];
    std::mutex _lock; // guards _mailbox
    std::condition_variable _arrived;
    std::deque<VLDictionary> _mailbox;

    VLDictionary pass(int socket, const VLDictionary& message) {
        writeMessage(socket, message);
        std::unique_lock guard(_lock);
        _arrived.wait(guard, [&] { return !_mailbox.empty(); });
        VLDictionary arrived = std::move(_mailbox.front());
        _mailbox.pop_front();
        return arrived;
    }

    void serve(int socket) {
        std::vector<uint8_t> frame;
        while (readFrame(socket, frame)) {
            const size_t length =
                (size_t(frame[0]) << 24) | (size_t(frame[1]) << 16) | (size_t(frame[2]) << 8) | frame[3];
            VLValue message = VLKeyedUnarchiver::unarchivedDictionary(std::span(frame).subspan(4, length));
            if (!message.isDictionary())
                std::abort();
            std::lock_guard guard(_lock);
            _mailbox.push_back(std::move(message.dictionaryValue()));
            _arrived.notify_one();
        }
    }
};

// Iterates the main context as a host's main loop does; the predicate changes only in what it dispatches.
template <typename Predicate>
void runMainQueueUntil(Predicate done) {
    while (!done())
        g_main_context_iteration(nullptr, TRUE);
}

// Two connections on the two ends of a socket pair; the far one answers requests and counts messages.
class ConnectionPair {
public:
    ConnectionPair() {
        int ends[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
            std::abort();
        near = ContentHostConnection::create(ends[0]);
        far = ContentHostConnection::create(ends[1]);
        far->setMessageHandler([this](const VLDictionary& message) {
            ++delivered;
            far->reply(message, VLDictionary{{"runtimes", VLDictionary{}}});
        });
        near->start();
        far->start();
    }
    ~ConnectionPair() {
        near->close();
        far->close();
    }

    void deliver(VLDictionary message) {
        const int64_t expected = delivered + 1;
        near->send(std::move(message));
        runMainQueueUntil([&] { return delivered == expected; });
    }

    void request(const VLDictionary& message) {
        bool answered = false;
        near->request(message, [&](const VLDictionary*) { answered = true; });
        runMainQueueUntil([&] { return answered; });
    }

    std::shared_ptr<ContentHostConnection> near;
    std::shared_ptr<ContentHostConnection> far;
    int64_t delivered = 0; // the main queue's
};

void BM_RequestAndReply(benchmark::State& state) {
    ConnectionPair pair;
    const VLDictionary request{{"op", "status"}};
    for (auto _ : state)
        pair.request(request);
}

void BM_RequestAndReplyOnBareSocketPair(benchmark::State& state) {
    BarePair pair;
    const VLDictionary reply{{"runtimes", VLDictionary{}}, {"op", "reply"}, {"to", 1}};
    for (auto _ : state) {
        pair.there(smallRequest());
        pair.back(reply);
    }
}

// The message of a subject's iteration, copied outside the timing.
VLDictionary copyUntimed(benchmark::State& state, const VLDictionary& message) {
    state.PauseTiming();
    VLDictionary copy = message;
    state.ResumeTiming();
    return copy;
}

void BM_DataMessage(benchmark::State& state) {
    ConnectionPair pair;
    for (auto _ : state)
        pair.deliver(copyUntimed(state, dataMessage()));
}

void BM_DataMessageOnBareSocketPair(benchmark::State& state) {
    BarePair pair;
    for (auto _ : state)
        pair.there(dataMessage());
}

void BM_TextsMessage(benchmark::State& state) {
    ConnectionPair pair;
    for (auto _ : state)
        pair.deliver(copyUntimed(state, textsMessage()));
}

void BM_TextsMessageOnBareSocketPair(benchmark::State& state) {
    BarePair pair;
    for (auto _ : state)
        pair.there(textsMessage());
}

// Medians of repetitions, in the CPU time of the whole process.
void measureInProcessTime(benchmark::internal::Benchmark* run) {
    run->Unit(benchmark::kMicrosecond)
        ->MeasureProcessCPUTime()
        ->Repetitions(VLBenchmarkReporter::kRepetitions)
        ->ReportAggregatesOnly(true);
}

BENCHMARK(BM_RequestAndReplyOnBareSocketPair)->Apply(measureInProcessTime);
BENCHMARK(BM_RequestAndReply)->Apply(measureInProcessTime);
BENCHMARK(BM_DataMessageOnBareSocketPair)->Apply(measureInProcessTime);
BENCHMARK(BM_DataMessage)->Apply(measureInProcessTime);
BENCHMARK(BM_TextsMessageOnBareSocketPair)->Apply(measureInProcessTime);
BENCHMARK(BM_TextsMessage)->Apply(measureInProcessTime);

} // namespace

int main(int argc, char** argv) {
    VLBenchmarkInitializeInterleaved(argc, argv);
    VLBenchmarkReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatio("a small request and its reply, CPU time", "BM_RequestAndReply",
                        "BM_RequestAndReplyOnBareSocketPair", 3);
    reporter.printRatio("a message of 1 MiB of data, CPU time", "BM_DataMessage",
                        "BM_DataMessageOnBareSocketPair", 2);
    reporter.printRatio("a message of 1,000 texts of 1 KiB, CPU time", "BM_TextsMessage",
                        "BM_TextsMessageOnBareSocketPair", 4);
    benchmark::Shutdown();
    return 0;
}
