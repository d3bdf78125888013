/*
 * Buffers a remote medium for the media engine. read copies from _ranges when the bytes are held
 * and keeps one request of kRequestBytes ahead through requestFrom; otherwise it answers Later.
 * The loader's callbacks hold a weak pointer and a request number, so deliveries after destruction
 * or from a replaced request are dropped. receive stores chunks through store, which keeps ranges
 * from touching, then trims to kKeptBytes through dropFarthest. learnLength, receive and finish
 * then call tellReadable after releasing _lock.
 */
#include "Core/Runtime/VLRemoteMediaByteSource.h"

#include "Core/Runtime/VLRemoteMediaLoader.h"
#include "Core/Runtime/VLRemoteMediaLoadingRequest.h"
#include "Platform/Media/VLMediaError.h"

#include <algorithm>
#include <cstring>

std::shared_ptr<VLRemoteMediaByteSource>
VLRemoteMediaByteSource::create(std::shared_ptr<VLRemoteMediaLoader> loader) {
    // The constructor is private, so make_shared cannot reach it. Shared ownership is required
    // because requestFrom calls weak_from_this.
    return std::shared_ptr<VLRemoteMediaByteSource>(new VLRemoteMediaByteSource(std::move(loader)));
}

VLRemoteMediaByteSource::~VLRemoteMediaByteSource() {
    cancel();
}

VLMediaByteSource::Status VLRemoteMediaByteSource::length(std::optional<uint64_t>& length) {
    std::lock_guard lock(_lock);
    // An error fails this call only while the length is unknown; a length learned earlier is still
    // answered.
    if (_cancelled || (_error && !_knowsLength))
        return Status::Failed;
    if (_knowsLength) {
        length = _length;
        return Status::Ready;
    }
    // The request starts at the last read offset, so the information asked for by an unknown
    // length comes along with bytes the reader wants next.
    requestFrom(_reader);
    return Status::Later;
}

VLMediaByteSource::Status VLRemoteMediaByteSource::read(uint64_t offset, std::span<uint8_t> into,
                                                        size_t& count) {
    std::lock_guard lock(_lock);
    if (_cancelled)
        return Status::Failed;
    // Recorded even when the answer is Later, so dropFarthest knows what lies behind the reader.
    _reader = offset;
    const uint64_t available = availableLocked(offset);
    if (available > 0) {
        // available above zero means some range starts at or before offset, so the step back from
        // upper_bound is valid.
        const auto range = std::prev(_ranges.upper_bound(offset));
        count = size_t(std::min<uint64_t>(available, into.size()));
        std::memcpy(into.data(), range->second.data() + (offset - range->first), count);
        // Keep a request's worth ahead of the reader.
        const uint64_t ahead = offset + available;
        // Example: with 300 KiB held from offset and 64 KiB copied, 236 KiB remain, under 256 KiB,
        // so a request starts at offset plus 300 KiB. No request is made once the held bytes reach
        // the known length or after an error.
        if (available - count < kRequestBytes && !(_knowsLength && _length && ahead >= *_length) && !_error)
            requestFrom(ahead);
        return Status::Ready;
    }
    if (_error)
        return Status::Failed;
    // At or past a known end, Ready with count zero tells the reader the medium is over.
    if (_knowsLength && _length && offset >= *_length) {
        count = 0;
        return Status::Ready;
    }
    requestFrom(offset);
    return Status::Later;
}

VLErrorRef VLRemoteMediaByteSource::error() const {
    std::lock_guard lock(_lock);
    return _cancelled ? VLMediaError::cancelled() : _error;
}

void VLRemoteMediaByteSource::cancel() {
    std::lock_guard lock(_lock);
    _cancelled = true;
    // Only one request is ever under way, so cancelling it stops all loading.
    if (_request)
        _loader->cancel(_request->request);
    _request.reset();
}

uint64_t VLRemoteMediaByteSource::availableBytesAt(uint64_t offset) const {
    std::lock_guard lock(_lock);
    return availableLocked(offset);
}

uint64_t VLRemoteMediaByteSource::keptBytes() const {
    std::lock_guard lock(_lock);
    return _kept;
}

void VLRemoteMediaByteSource::setReadableHandler(std::function<void()> handler) {
    std::lock_guard lock(_handlerLock);
    _readable = std::move(handler);
}

uint64_t VLRemoteMediaByteSource::availableLocked(uint64_t offset) const {
    auto range = _ranges.upper_bound(offset);
    // upper_bound finds the first range starting after offset; when that is the first range, none
    // starts at or before it.
    if (range == _ranges.begin())
        return 0;
    --range;
    const uint64_t end = range->first + range->second.size();
    return offset < end ? end - offset : 0;
}

void VLRemoteMediaByteSource::requestFrom(uint64_t offset) {
    // A request whose next byte is at or before offset and whose end lies beyond it will bring the
    // bytes, so it is left running. Any other request is cancelled, because only one runs at a
    // time.
    if (_cancelled || (_request && _request->next <= offset && offset < _request->end))
        return;
    if (_request)
        _loader->cancel(_request->request);
    _request.reset();
    // Example: with a known length of 1,000,000 and offset 900,000, end is cut from 1,162,144 to
    // 1,000,000. At offset 1,000,000, end is not past offset and nothing is asked.
    uint64_t end = offset + kRequestBytes;
    if (_knowsLength && _length)
        end = std::min(end, *_length);
    if (end <= offset)
        return;
    // receive and finish compare this number with _request, so a cancelled request's late
    // deliveries are ignored.
    const uint64_t number = ++_requests;
    // Until the length is known, every request asks for it: the first may be cancelled before it tells.
    const bool wantsInformation = !_knowsLength;
    // The handlers hold only a weak pointer, so the loader never keeps the source alive and never
    // reaches it after destruction.
    const std::weak_ptr<VLRemoteMediaByteSource> weakSelf = weak_from_this();
    auto request = std::make_shared<VLRemoteMediaLoadingRequest>(
        wantsInformation,
        VLRemoteMediaLoadingRequest::DataRequest{int64_t(offset), int64_t(end - offset), false},
        VLRemoteMediaLoadingRequest::Handlers{
            [weakSelf](const VLRemoteMediaLoadingRequest::ContentInformation& information) {
                if (auto self = weakSelf.lock())
                    self->learnLength(information.contentLength);
            },
            [weakSelf, number](const VLData& chunk) {
                if (auto self = weakSelf.lock())
                    self->receive(number, chunk);
            },
            [weakSelf, number](const VLErrorRef& error) {
                if (auto self = weakSelf.lock())
                    self->finish(number, error);
            },
        });
    _request = Request{number, request, offset, end};
    _loader->load(request);
}

void VLRemoteMediaByteSource::store(uint64_t offset, const uint8_t* bytes, size_t count) {
    while (count > 0) {
        // What is held already is skipped.
        if (const uint64_t held = availableLocked(offset); held > 0) {
            // Example: if 10 of 50 incoming bytes are already held at offset, those 10 are skipped
            // and the loop continues at offset plus 10.
            const auto skipped = size_t(std::min<uint64_t>(held, count));
            offset += skipped;
            bytes += skipped;
            count -= skipped;
            continue;
        }
        const auto next = _ranges.upper_bound(offset);
        // The gap runs up to the start of the next range, or takes all remaining bytes when no
        // range follows.
        const auto gap =
            size_t(next == _ranges.end() ? count : std::min<uint64_t>(count, next->first - offset));
        auto before = next == _ranges.begin() ? _ranges.end() : std::prev(next);
        // Bytes continuing a range that ends exactly at offset are appended to it; otherwise a new
        // range starts here.
        if (before == _ranges.end() || before->first + before->second.size() != offset)
            before = _ranges.emplace(offset, Range()).first;
        before->second.bytes.insert(before->second.bytes.end(), bytes, bytes + gap);
        _kept += gap;
        offset += gap;
        bytes += gap;
        count -= gap;
        // Ranges that touch become one.
        if (next != _ranges.end() && next->first == offset) {
            const Range& touching = next->second;
            before->second.bytes.insert(before->second.bytes.end(), touching.data(),
                                        touching.data() + touching.size());
            _ranges.erase(next);
        }
    }
}

void VLRemoteMediaByteSource::dropFarthest() {
    while (_kept > kKeptBytes && !_ranges.empty()) {
        const uint64_t excess = _kept - kKeptBytes;
        auto first = _ranges.begin();
        // Example: kept at 4.5 MiB with the reader at 10 MiB and a 3 MiB range at 8 MiB, the
        // excess is 0.5 MiB. dropped is min(0.5, 2, 3) MiB, and the range moves to start at 8.5
        // MiB.
        if (first->first < _reader) {
            // Behind the reader first.
            const uint64_t dropped =
                std::min({excess, _reader - first->first, uint64_t(first->second.size())});
            if (dropped == first->second.size()) {
                _ranges.erase(first);
            } else {
                // Map keys are const, so the node is extracted, rekeyed and reinserted.
                auto node = _ranges.extract(first);
                node.key() += dropped;
                node.mapped().dropFront(size_t(dropped));
                _ranges.insert(std::move(node));
            }
            _kept -= dropped;
            continue;
        }
        // Then the far end of what lies ahead.
        auto last = std::prev(_ranges.end());
        const uint64_t dropped = std::min<uint64_t>(excess, last->second.size());
        last->second.bytes.resize(last->second.bytes.size() - size_t(dropped));
        if (last->second.size() == 0)
            _ranges.erase(last);
        _kept -= dropped;
    }
}

void VLRemoteMediaByteSource::Range::dropFront(size_t count) {
    skipped += count;
    // Example: a 256 KiB buffer that skips 64 KiB keeps its bytes. Skipping another 64 KiB reaches
    // half, and the front is erased in one move.
    if (skipped * 2 >= bytes.size()) {
        bytes.erase(bytes.begin(), bytes.begin() + long(skipped));
        skipped = 0;
    }
}

void VLRemoteMediaByteSource::learnLength(int64_t length) {
    {
        std::lock_guard lock(_lock);
        if (_knowsLength)
            return;
        _knowsLength = true;
        // A length of zero or below still marks the length known but leaves _length empty, so
        // reads are never bounded by it and length() answers Ready with no value.
        if (length > 0)
            _length = uint64_t(length);
    }
    tellReadable();
}

void VLRemoteMediaByteSource::receive(uint64_t request, const VLData& chunk) {
    {
        std::lock_guard lock(_lock);
        if (_cancelled || !_request || _request->number != request)
            return;
        // Nothing past what was asked for.
        const auto taken = size_t(std::min<uint64_t>(chunk.size(), _request->end - _request->next));
        store(_request->next, chunk.data(), taken);
        _request->next += taken;
        // Once every asked-for byte has arrived, the loader's request is cancelled and cleared, so
        // the next read can start another.
        if (_request->next >= _request->end) {
            _loader->cancel(_request->request);
            _request.reset();
        }
        dropFarthest();
    }
    // The handler runs after _lock is released, so it may call read or availableBytesAt without
    // deadlock.
    tellReadable();
}

void VLRemoteMediaByteSource::finish(uint64_t request, const VLErrorRef& error) {
    {
        std::lock_guard lock(_lock);
        if (_cancelled || !_request || _request->number != request)
            return;
        const uint64_t ended = _request->next;
        // Example: a request for 0..262144 that ends with 200,000 bytes and no error, while the
        // length is unknown or larger, sets the length to 200,000.
        const bool cameShort = ended < _request->end;
        _request.reset();
        if (error) {
            _error = error;
        } else if (cameShort && (!_length || ended < *_length)) {
            // The medium ends before where it said.
            _knowsLength = true;
            _length = ended;
        }
    }
    tellReadable();
}

void VLRemoteMediaByteSource::tellReadable() {
    std::lock_guard lock(_handlerLock);
    if (_readable)
        _readable();
}
