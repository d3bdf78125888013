#include "ContentHost/ContentHostConnection.h"

#include "Core/Engine/Log/VLSystemLog.h"
#include "Core/Engine/Support/VLProduct.h"
#include "Platform/Foundation/VLKeyedArchiveTemplate.h"
#include "Platform/Foundation/VLKeyedArchiver.h"
#include "Platform/Foundation/VLKeyedUnarchiver.h"
#include "Platform/Foundation/VLMainQueue.h"
#include "Platform/Foundation/VLMainQueueDrain.h"
#include "Platform/Foundation/VLMainQueueHolding.h"
#include "Platform/Foundation/VLStringWithFormat.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <poll.h>
#include <span>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr size_t kReadLength = 65536;
constexpr size_t kHeaderLength = 4;
// Consumed bytes stay in front of the buffer until a mebibyte of them has gathered, or all are consumed.
constexpr size_t kCompactionThreshold = 0xFFFFF;
// Payloads at least this long are written from the message itself rather than copied into the archive.
constexpr size_t kBorrowedLength = 16384;
// What a run of main-queue blocks sends shares frames of this many bytes (kept under the allocator's
// threshold for mapping memory of its own), each taking messages while a typical one still fits.
constexpr size_t kSharedFrameLength = 65536;
constexpr size_t kTypicalMessageLength = 4096;
// Buffers of shared frames kept for reuse: enough for a burst of a few thousand short messages that the
// peer hasn't read yet.
constexpr size_t kKeptFrameBuffers = 32;
// A run of texts held for the main queue takes no more once it holds this many bytes.
constexpr size_t kHeldTextsLength = 65536;

} // namespace

// Messages on their way out, one after another, each a header and an archive: all in one buffer but for
// long payloads, which stay in their messages (kept here until written); and how much of the whole the
// socket took. Messages join until the frame is sealed for writing.
struct ContentHostOutgoingFrame {
    ContentHostOutgoingFrame() = default;
    ContentHostOutgoingFrame(const ContentHostOutgoingFrame&) = delete;
    ContentHostOutgoingFrame& operator=(const ContentHostOutgoingFrame&) = delete;

    // The pieces to write, in order: the bytes, with each borrowed payload in its place. A frame that
    // borrows nothing, as most do, needs no list of its own.
    void seal() {
        const VLData& bytes = archives.bytes;
        if (archives.borrowed.empty()) {
            oneSegment = {std::span<const uint8_t>(bytes)};
            segments = oneSegment;
            return;
        }
        manySegments.reserve(1 + 2 * archives.borrowed.size());
        size_t position = 0;
        for (const auto& borrowed : archives.borrowed) {
            manySegments.emplace_back(bytes.data() + position, borrowed.position - position);
            manySegments.push_back(borrowed.payload);
            position = borrowed.position;
        }
        manySegments.emplace_back(bytes.data() + position, bytes.size() - position);
        segments = manySegments;
    }

    VLBinaryPropertyListWriter::Pieces archives;
    // The messages whose payloads `archives` borrows.
    std::vector<VLDictionary> lenders;
    // What is written, in order: oneSegment or manySegments.
    std::span<const std::span<const uint8_t>> segments;
    std::array<std::span<const uint8_t>, 1> oneSegment;
    std::vector<std::span<const uint8_t>> manySegments;
    size_t length = 0;
    size_t written = 0;
};

namespace {

std::string queueLabel(const char* role) {
    return VLStringWithFormat("%s.content-host.%s", kVLReverseDomainPrefix, role);
}

// Writes what is left of the frames, in order, gathering as many as one call takes, and answers how
// many it is done with. A full socket is waited for when asked, else the count so far is the answer;
// any other failure abandons the rest silently, since the read side notices a broken socket.
size_t writeFrames(int socket, std::span<const std::shared_ptr<ContentHostOutgoingFrame>> frames,
                   bool waitsForRoom) {
    size_t done = 0;
    while (done < frames.size()) {
        iovec parts[IOV_MAX];
        size_t partCount = 0;
        for (size_t index = done; index < frames.size() && partCount < std::size(parts); ++index) {
            const ContentHostOutgoingFrame& frame = *frames[index];
            size_t skipped = 0;
            for (const auto& segment : frame.segments) {
                if (partCount == std::size(parts))
                    break;
                if (skipped + segment.size() <= frame.written) {
                    skipped += segment.size();
                    continue;
                }
                const size_t offset = frame.written > skipped ? frame.written - skipped : 0;
                skipped += segment.size();
                parts[partCount++] = {const_cast<uint8_t*>(segment.data()) + offset, segment.size() - offset};
            }
        }
        msghdr message{};
        message.msg_iov = parts;
        message.msg_iovlen = partCount;
        // Linux has no SO_NOSIGPIPE: every write asks for no SIGPIPE instead.
        const ssize_t count = ::sendmsg(socket, &message, MSG_NOSIGNAL);
        if (count > 0) {
            for (size_t left = size_t(count); left > 0; ++done) {
                ContentHostOutgoingFrame& frame = *frames[done];
                const size_t taken = std::min(left, frame.length - frame.written);
                frame.written += taken;
                left -= taken;
                if (frame.written < frame.length)
                    break;
            }
        } else if (count < 0 && errno == EINTR) {
            continue;
        } else if (count < 0 && errno == EAGAIN) {
            if (!waitsForRoom)
                return done;
            pollfd room{socket, POLLOUT, 0};
            ::poll(&room, 1, -1);
        } else {
            return frames.size();
        }
    }
    return done;
}

std::string opTextOf(const VLDictionary& message) {
    const VLValue& op = message.get("op");
    return op.isString() ? op.stringValue() : "?";
}

void logCannotEncode(const std::string& opText, const std::string& reason) {
    VLSystemLogWrite(
        VLStringWithFormat("A content host message (%@) couldn't be encoded: %@", opText, reason));
}

} // namespace

std::shared_ptr<ContentHostConnection> ContentHostConnection::create(int socket,
                                                                     ContentHostConnectionLimits limits) {
    return std::shared_ptr<ContentHostConnection>(new ContentHostConnection(socket, limits));
}

ContentHostConnection::ContentHostConnection(int socket, ContentHostConnectionLimits limits)
    : _socket(socket), _limits(limits), _readQueue(VLDispatchQueue::create(queueLabel("read"))),
      _writeQueue(VLDispatchQueue::create(queueLabel("write"))), _pending(std::make_shared<PendingBytes>()),
      _frameBuffers(std::make_shared<ContentHostFrameBufferPool>(kSharedFrameLength, kKeptFrameBuffers)) {
    const int flags = ::fcntl(_socket, F_GETFL);
    if (flags >= 0)
        ::fcntl(_socket, F_SETFL, flags | O_NONBLOCK);
}

ContentHostConnection::~ContentHostConnection() {
    uncork();
    // The descriptor is closed on the write queue, after the writes already queued: by the source's
    // cancel handler, or here when reading never started.
    std::lock_guard guard(_lock);
    if (_readSource)
        _readSource->cancel();
    else if (!_closed)
        _writeQueue->async([socket = _socket] { ::close(socket); });
}

void ContentHostConnection::start() {
    assert(VLMainQueue::isCurrent());
    std::lock_guard guard(_lock);
    if (_closed || _readSource)
        return;
    _readSource = VLDispatchReadSource::create(_socket, _readQueue);
    _readSource->setEventHandler([weakSelf = weak_from_this()] {
        if (auto self = weakSelf.lock())
            self->readAvailable();
    });
    _readSource->setCancelHandler(
        [socket = _socket, writeQueue = _writeQueue] { writeQueue->async([socket] { ::close(socket); }); });
    _readSource->resume();
}

void ContentHostConnection::readAvailable() {
    if (_readEnded)
        return;
    for (;;) {
        const ssize_t count = ::read(_socket, receiveSpace(kReadLength), kReadLength);
        if (count > 0) {
            _receivedLength += size_t(count);
            // A short read drained the socket: rather than a read that would only say so, the
            // level-triggered source fires again when more comes.
            if (!parseReceived() || size_t(count) < kReadLength)
                return;
        } else if (count < 0 && (errno == EAGAIN || errno == EINTR)) {
            return; // the source fires again while data remains
        } else {
            endReading();
            return;
        }
    }
}

uint8_t* ContentHostConnection::receiveSpace(size_t length) {
    if (_receivedCapacity - _receivedLength < length) {
        const size_t capacity = std::max(2 * _receivedCapacity, _receivedLength + length);
        auto grown = std::make_unique_for_overwrite<uint8_t[]>(capacity);
        if (_receivedLength)
            std::memcpy(grown.get(), _received.get(), _receivedLength);
        _received = std::move(grown);
        _receivedCapacity = capacity;
    }
    return _received.get() + _receivedLength;
}

void ContentHostConnection::endReading() {
    _readEnded = true;
    {
        // The source would fire again and again at the end of the stream until the main queue closes.
        std::lock_guard guard(_lock);
        _readingStopped = true;
        if (_readSource && !_readingWaits) {
            _readingWaits = true;
            _readSource->suspend();
        }
    }
    VLMainQueue::async([self = shared_from_this()] { self->finishClosing(false); });
}

bool ContentHostConnection::parseReceived() {
    while (_receivedLength - _receivedOffset >= kHeaderLength) {
        const uint8_t* header = _received.get() + _receivedOffset;
        const int64_t length = int64_t((uint32_t(header[0]) << 24) | (uint32_t(header[1]) << 16) |
                                       (uint32_t(header[2]) << 8) | header[3]);
        if (length > _limits.maximumFrameLength) {
            VLSystemLogWrite(VLStringWithFormat(
                "A content host message is too long (%ld bytes): the connection ends", length));
            endReading();
            compactReceived();
            return false;
        }
        if (_receivedLength - _receivedOffset - kHeaderLength < uint64_t(length))
            break;
        const std::span<const uint8_t> body(header + kHeaderLength, size_t(length));
        _receivedOffset += kHeaderLength + size_t(length);

        VLValue message = VLKeyedUnarchiver::unarchivedDictionary(body);
        if (!message.isDictionary()) {
            VLSystemLogWrite("A content host message couldn't be decoded");
            continue;
        }
        if (_readQueueHandler && _readQueueHandler(message.dictionaryValue()))
            continue;
        deliver(std::move(message), length);
    }
    bool goesOn;
    {
        std::lock_guard guard(_lock);
        goesOn = !_closed && !_readingWaits;
    }
    compactReceived();
    return goesOn;
}

void ContentHostConnection::compactReceived() {
    if (_receivedOffset == 0 ||
        (_receivedOffset <= kCompactionThreshold && _receivedOffset < _receivedLength))
        return;
    _receivedLength -= _receivedOffset;
    if (_receivedLength)
        std::memmove(_received.get(), _received.get() + _receivedOffset, _receivedLength);
    _receivedOffset = 0;
}

void ContentHostConnection::deliver(VLValue message, int64_t weight) {
    {
        std::lock_guard guard(_lock);
        _backlog += weight;
        if (_backlog >= _limits.readBacklogLimit && !_readingWaits && !_closed && _readSource) {
            _readingWaits = true;
            _readSource->suspend();
        }
    }
    VLMainQueue::async([self = shared_from_this(), message = std::move(message), weight] {
        self->dispatch(message.dictionaryValue());
        self->finishDelivery(weight);
    });
}

void ContentHostConnection::finishDelivery(int64_t weight) {
    std::lock_guard guard(_lock);
    _backlog -= weight;
    if (_backlog < _limits.readBacklogLimit / 2 && _readingWaits && !_readingStopped && !_closed) {
        _readingWaits = false;
        _readSource->resume();
    }
}

void ContentHostConnection::dispatch(const VLDictionary& message) {
    if (isClosed())
        return;
    const VLValue& op = message.get("op");
    if (op.isString() && op.stringValue() == "reply") {
        const VLValue& to = message.get("to");
        if (!to.isInteger())
            return;
        auto found = _replyHandlers.find(to.integerValue());
        if (found == _replyHandlers.end())
            return;
        ReplyHandler handler = std::move(found->second);
        _replyHandlers.erase(found);
        handler(&message);
        return;
    }
    // A copy: the handler may close the connection, which lets go of the handler.
    if (MessageHandler handler = _messageHandler)
        handler(message);
}

void ContentHostConnection::send(VLDictionary message) {
    sendAppending([&](ContentHostOutgoingFrame& frame) { return append(frame, std::move(message)); });
}

void ContentHostConnection::send(const VLKeyedArchiveTemplate& shape, std::string_view text) {
    sendAppending([&](ContentHostOutgoingFrame& frame) { return append(frame, shape, text); });
}

template <typename Append>
void ContentHostConnection::sendAppending(Append append) {
    if (isClosed())
        return;
    if (!VLMainQueue::isCurrent()) {
        auto frame = std::make_shared<ContentHostOutgoingFrame>();
        if (append(*frame))
            queueFrames({std::move(frame)});
        return;
    }
    // What the main queue's blocks send goes out together once they have run, in shared frames, in the
    // order sent: a burst of messages costs a write a frame. A full frame goes at once, while its bytes
    // are still in the cache; once written, its buffer serves a later one.
    if (!_corked.empty() &&
        _corked.back()->archives.bytes.size() > kSharedFrameLength - kTypicalMessageLength)
        uncork();
    const bool flushes = _corked.empty();
    if (flushes) {
        _corked.push_back(std::make_shared<ContentHostOutgoingFrame>());
        _corked.back()->archives.bytes = _frameBuffers->take();
    }
    const std::shared_ptr<ContentHostOutgoingFrame> frame = _corked.back();
    // A second message makes a burst likely: room for the whole frame at once, rather than growing it.
    if (frame->length > 0)
        frame->archives.bytes.reserve(kSharedFrameLength);
    if (!append(*frame)) {
        // Closing may have queued what was held already.
        if (frame->length == 0 && !_corked.empty() && _corked.back() == frame)
            _corked.pop_back();
        return;
    }
    if (!flushes)
        return;
    VLMainQueue::Block flush = [weakSelf = weak_from_this()] {
        if (auto self = weakSelf.lock())
            self->uncork();
    };
    if (!VLMainQueueDrain::deferToEnd(flush))
        uncork();
}

void ContentHostConnection::uncork() {
    if (!_corked.empty())
        queueFrames(std::exchange(_corked, {}));
}

bool ContentHostConnection::append(ContentHostOutgoingFrame& frame, VLDictionary message) {
    VLBinaryPropertyListWriter::Pieces& archives = frame.archives;
    const size_t start = archives.bytes.size();
    const size_t borrowedBefore = archives.borrowed.size();
    // The header goes in front once the archive's length is known.
    archives.bytes.resize(start + kHeaderLength);
    VLErrorRef error;
    const std::optional<size_t> archiveLength =
        VLKeyedArchiver::appendArchive(message, kBorrowedLength, archives, &error);
    if (!archiveLength) {
        archives.bytes.resize(start);
        logCannotEncode(opTextOf(message), error->localizedDescription());
        return false;
    }
    if (!admit(frame, start, borrowedBefore, *archiveLength, [&] { return opTextOf(message); }))
        return false;
    // Moving the message leaves its payloads where they are.
    if (archives.borrowed.size() > borrowedBefore)
        frame.lenders.push_back(std::move(message));
    return true;
}

bool ContentHostConnection::append(ContentHostOutgoingFrame& frame, const VLKeyedArchiveTemplate& shape,
                                   std::string_view text) {
    VLData& bytes = frame.archives.bytes;
    const size_t start = bytes.size();
    bytes.resize(start + kHeaderLength);
    const size_t archiveLength = shape.appendArchiveWithText(text, bytes);
    return admit(frame, start, frame.archives.borrowed.size(), archiveLength, [&] {
        const VLValue message = VLKeyedUnarchiver::unarchivedDictionary(
            std::span(bytes).subspan(start + kHeaderLength, archiveLength));
        return message.isDictionary() ? opTextOf(message.dictionaryValue()) : "?";
    });
}

template <typename OpText>
bool ContentHostConnection::admit(ContentHostOutgoingFrame& frame, size_t start, size_t borrowedBefore,
                                  size_t archiveLength, OpText opText) {
    VLBinaryPropertyListWriter::Pieces& archives = frame.archives;
    const auto takeBack = [&] {
        archives.bytes.resize(start);
        archives.borrowed.resize(borrowedBefore);
    };
    // The peer ends the connection on a longer frame: one message must not cost every widget its host.
    if (int64_t(archiveLength) > _limits.maximumFrameLength) {
        const std::string op = opText();
        takeBack();
        logCannotEncode(op, VLStringWithFormat(
                                "The archive is %zu bytes long, more than the %lld bytes a message may hold",
                                archiveLength, static_cast<long long>(_limits.maximumFrameLength)));
        return false;
    }
    if (!_pending->addWithin(int64_t(kHeaderLength + archiveLength), _limits.writeBacklogLimit)) {
        takeBack();
        VLSystemLogWrite("A content host doesn't read what's sent to it: the connection ends");
        close();
        return false;
    }
    uint8_t* header = archives.bytes.data() + start;
    for (size_t index = 0; index < kHeaderLength; ++index)
        header[index] = uint8_t(archiveLength >> (8 * (kHeaderLength - 1 - index)));
    frame.length += kHeaderLength + archiveLength;
    return true;
}

void ContentHostConnection::queueFrames(std::vector<std::shared_ptr<ContentHostOutgoingFrame>> frames) {
    int64_t length = 0;
    for (const auto& frame : frames) {
        frame->seal();
        length += int64_t(frame->length);
    }
    std::lock_guard guard(_lock);
    if (_closed) {
        _pending->subtract(length);
        return;
    }
    // With nothing on the write queue, the socket takes what it can at once, from this thread, in one
    // call for the lot: a message costs no wake-up of the queue unless the socket is full. The rest
    // waits on the queue, in order.
    size_t written = 0;
    if (_pending->writeQueueIsIdle()) {
        written = writeFrames(_socket, frames, false);
        int64_t writtenLength = 0;
        for (size_t index = 0; index < written; ++index)
            writtenLength += int64_t(frames[index]->length);
        _pending->subtract(writtenLength);
        length -= writtenLength;
        for (size_t index = 0; index < written; ++index)
            _frameBuffers->giveBack(std::move(frames[index]->archives.bytes));
        if (written == frames.size())
            return;
    }
    frames.erase(frames.begin(), frames.begin() + std::ptrdiff_t(written));
    _pending->frameQueued();
    _writeQueue->async(
        [socket = _socket, pending = _pending, buffers = _frameBuffers, length, frames = std::move(frames)] {
            writeFrames(socket, frames, true);
            for (const auto& frame : frames)
                buffers->giveBack(std::move(frame->archives.bytes));
            pending->frameWritten(length);
        });
}

void ContentHostConnection::sendFromMainQueue(VLDictionary message) {
    VLMainQueue::async([self = shared_from_this(), message = std::move(message)]() mutable {
        self->send(std::move(message));
    });
}

struct ContentHostConnection::HeldTexts {
    void add(std::string_view text) {
        texts.append(text);
        ends.push_back(texts.size());
    }

    void operator()() const {
        size_t start = 0;
        for (const size_t end : ends) {
            connection->send(*shape, std::string_view(texts).substr(start, end - start));
            start = end;
        }
    }

    std::shared_ptr<ContentHostConnection> connection;
    std::shared_ptr<const VLKeyedArchiveTemplate> shape;
    // One after another, and where each ends.
    std::string texts;
    std::vector<size_t> ends;
};

void ContentHostConnection::sendFromMainQueue(std::shared_ptr<const VLKeyedArchiveTemplate> shape,
                                              std::string_view text) {
    // A runtime's thread holds what it posts during a turn. A text that follows one of its own texts for
    // the same template, with nothing posted between them, joins that text's block: the order stays as
    // posted, and a burst costs a block a run of texts rather than a block and two allocations a text.
    if (VLMainQueue::Block* last = VLMainQueueHolding::lastHeld()) {
        HeldTexts* held = last->target<HeldTexts>();
        if (held && held->connection.get() == this && held->shape == shape &&
            held->texts.size() < kHeldTextsLength) {
            held->add(text);
            return;
        }
    }
    HeldTexts held{shared_from_this(), std::move(shape), {}, {}};
    held.add(text);
    VLMainQueue::async(std::move(held));
}

void ContentHostConnection::reply(const VLDictionary& request, VLDictionary payload) {
    const VLValue& identifier = request.get("id");
    if (!identifier.isInteger())
        return;
    payload.set("op", "reply");
    payload.set("to", identifier);
    send(std::move(payload));
}

void ContentHostConnection::request(VLDictionary message, ReplyHandler handler) {
    assert(VLMainQueue::isCurrent());
    if (isClosed()) {
        handler(nullptr);
        return;
    }
    const int64_t identifier = ++_nextRequestId;
    message.set("id", identifier);
    _replyHandlers.emplace(identifier, std::move(handler));
    send(std::move(message));
}

void ContentHostConnection::close() {
    if (VLMainQueue::isCurrent()) {
        finishClosing(true);
        return;
    }
    {
        std::lock_guard guard(_lock);
        if (!_closed)
            ::shutdown(_socket, SHUT_RDWR);
    }
    VLMainQueue::async([self = shared_from_this()] { self->finishClosing(false); });
}

void ContentHostConnection::finishClosing(bool shutDownSocket) {
    uncork();
    {
        std::lock_guard guard(_lock);
        if (_closed)
            return;
        if (shutDownSocket)
            ::shutdown(_socket, SHUT_RDWR);
        _closed = true;
        if (_readSource) {
            if (_readingWaits)
                _readSource->resume();
            _readSource->cancel();
            _readSource = nullptr;
        } else {
            // Never started: no source's cancel handler will close the descriptor.
            _writeQueue->async([socket = _socket] { ::close(socket); });
        }
        _readingWaits = false;
    }
    auto handlers = std::move(_replyHandlers);
    _replyHandlers.clear();
    for (auto& [identifier, handler] : handlers)
        handler(nullptr);
    CloseHandler closeHandler = std::move(_closeHandler);
    _closeHandler = nullptr;
    if (closeHandler)
        closeHandler();
    _messageHandler = nullptr;
}

bool ContentHostConnection::isClosed() const {
    std::lock_guard guard(_lock);
    return _closed;
}

bool ContentHostConnection::isReadingSuspended() const {
    std::lock_guard guard(_lock);
    return _readingWaits;
}
