/*
 * Reads a regular file with pread at absolute offsets, so no file position is shared between
 * reads. The length is taken once at open and caps every read. Once cancelled, length and read
 * fail, and error() reports the cancellation.
 */
#include "Platform/Media/VLMediaFileByteSource.h"

#include "Platform/Foundation/VLStringWithFormat.h"
#include "Platform/Media/VLMediaError.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

VLErrorRef fileError(int code, const std::string& path) {
    return VLError::make(VLPOSIXErrorDomain, code,
                         VLDictionary{{VLLocalizedDescriptionKey,
                                       VLStringWithFormat("Can't read %@: %s", path, std::strerror(code))}});
}

} // namespace

std::shared_ptr<VLMediaFileByteSource> VLMediaFileByteSource::create(const std::string& path,
                                                                     VLErrorRef* error) {
    // Non-blocking, so that a FIFO cannot hang the opener (the main thread, for players); it is refused
    // below.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (error)
            *error = fileError(errno, path);
        return nullptr;
    }
    struct stat status {};
    // A directory, FIFO or device is refused: a directory reports EISDIR and everything else
    // EINVAL. A failed fstat leaves status zeroed, so it reports EINVAL.
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        if (error)
            *error = fileError(S_ISDIR(status.st_mode) ? EISDIR : EINVAL, path);
        return nullptr;
    }
    return std::shared_ptr<VLMediaFileByteSource>(new VLMediaFileByteSource(fd, uint64_t(status.st_size)));
}

VLMediaFileByteSource::~VLMediaFileByteSource() {
    ::close(_fd);
}

VLMediaByteSource::Status VLMediaFileByteSource::length(std::optional<uint64_t>& length) {
    if (_cancelled)
        return Status::Failed;
    length = _length;
    return Status::Ready;
}

VLMediaByteSource::Status VLMediaFileByteSource::read(uint64_t offset, std::span<uint8_t> into,
                                                      size_t& count) {
    if (_cancelled)
        return Status::Failed;
    // The read is capped by the buffer, kReadSize and the bytes left. At or past the end the cap
    // is 0, so pread is skipped and Ready comes with 0 bytes.
    const size_t wanted = size_t(std::min<uint64_t>({into.size(), kReadSize, availableBytesAt(offset)}));
    ssize_t read = 0;
    // Reads interrupted by a signal are tried again.
    do
        read = wanted > 0 ? ::pread(_fd, into.data(), wanted, off_t(offset)) : 0;
    while (read < 0 && errno == EINTR);
    if (read < 0) {
        _error = VLError::make(VLPOSIXErrorDomain, errno,
                               VLDictionary{{VLLocalizedDescriptionKey, std::string(std::strerror(errno))}});
        return Status::Failed;
    }
    count = size_t(read);
    return Status::Ready;
}

VLErrorRef VLMediaFileByteSource::error() const {
    return _cancelled ? VLMediaError::cancelled() : _error;
}

uint64_t VLMediaFileByteSource::availableBytesAt(uint64_t offset) const {
    // For example, a length of 1000 gives 10 bytes at offset 990 and 0 at offset 1200.
    return offset < _length ? _length - offset : 0;
}
