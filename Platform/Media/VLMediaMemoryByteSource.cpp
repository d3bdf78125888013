/*
 * Serves a byte buffer held in memory as a byte source. The length is the buffer size, and a read
 * copies from the offset up to the end. After cancel, length and read fail and error() reports
 * cancellation.
 */
#include "Platform/Media/VLMediaMemoryByteSource.h"

#include "Platform/Media/VLMediaError.h"

#include <algorithm>
#include <cstring>

VLMediaByteSource::Status VLMediaMemoryByteSource::length(std::optional<uint64_t>& length) {
    if (_cancelled)
        return Status::Failed;
    length = _bytes.size();
    return Status::Ready;
}

VLMediaByteSource::Status VLMediaMemoryByteSource::read(uint64_t offset, std::span<uint8_t> into,
                                                        size_t& count) {
    if (_cancelled)
        return Status::Failed;
    // A read at or past the end copies nothing and still reports Ready with count 0. Example: 100
    // bytes, offset 90 and 32 asked gives 10.
    count = size_t(std::min<uint64_t>(into.size(), availableBytesAt(offset)));
    if (count > 0)
        std::memcpy(into.data(), _bytes.data() + offset, count);
    return Status::Ready;
}

VLErrorRef VLMediaMemoryByteSource::error() const {
    return _cancelled ? VLMediaError::cancelled() : nullptr;
}

uint64_t VLMediaMemoryByteSource::availableBytesAt(uint64_t offset) const {
    return offset < _bytes.size() ? _bytes.size() - offset : 0;
}
