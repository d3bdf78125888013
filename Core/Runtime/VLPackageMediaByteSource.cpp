/*
 * Serves one package file to the media engine as a local byte source. length and read forward to
 * the package file's own length and ranged reads, and a single read asks for at most kReadSize
 * bytes. Once cancel sets the flag, both calls fail and error() reports cancellation in place of
 * the stored read error.
 */
#include "Core/Runtime/VLPackageMediaByteSource.h"

#include "Platform/Media/VLMediaError.h"

#include <algorithm>
#include <cstring>

VLMediaByteSource::Status VLPackageMediaByteSource::length(std::optional<uint64_t>& length) {
    if (_cancelled)
        return Status::Failed;
    length = _file->length();
    return Status::Ready;
}

VLMediaByteSource::Status VLPackageMediaByteSource::read(uint64_t offset, std::span<uint8_t> into,
                                                         size_t& count) {
    if (_cancelled)
        return Status::Failed;
    std::optional<VLData> bytes =
        _file->dataInRange(offset, std::min<uint64_t>(into.size(), kReadSize), &_error);
    if (!bytes)
        return Status::Failed;
    // The copy is bounded by both the returned data and the caller's span. Empty data answers
    // Ready with count zero.
    count = std::min(bytes->size(), into.size());
    if (count > 0)
        std::memcpy(into.data(), bytes->data(), count);
    return Status::Ready;
}

VLErrorRef VLPackageMediaByteSource::error() const {
    return _cancelled ? VLMediaError::cancelled() : _error;
}

uint64_t VLPackageMediaByteSource::availableBytesAt(uint64_t offset) const {
    return offset < _file->length() ? _file->length() - offset : 0;
}
