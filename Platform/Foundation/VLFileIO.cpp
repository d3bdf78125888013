/*
 * Wraps POSIX reads and writes so that interrupted calls are retried and short transfers carry on
 * until done. VLContentsOfFile opens and checks the file, then VLReadWholeOpenFile gathers it
 * through a stack buffer into one reserved VLData. VLWriteFileAtomically hands VLFileWriteAll to
 * the atomic-writing helper as the step that fills the temporary file.
 */
#include "Platform/Foundation/VLFileIO.h"

#include "Platform/Foundation/VLAtomicFileWriting.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <new>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

bool VLFileWriteAll(int fd, std::span<const uint8_t> bytes) {
    while (!bytes.empty()) {
        ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            return false;
        if (written == 0) {
            errno = EIO; // a file that takes nothing would be retried for ever
            return false;
        }
        // write may take fewer bytes than asked, so the loop drops what was written and goes on
        // with the rest.
        bytes = bytes.subspan(size_t(written));
    }
    return true;
}

ssize_t VLReadAt(int fd, void* buffer, size_t count, uint64_t offset) {
    ssize_t result;
    do {
        result = ::pread(fd, buffer, count, off_t(offset));
    } while (result < 0 && errno == EINTR);
    return result;
}

bool VLReadFullyAt(int fd, void* buffer, size_t count, uint64_t offset) {
    auto* bytes = static_cast<uint8_t*>(buffer);
    while (count > 0) {
        ssize_t read = VLReadAt(fd, bytes, count, offset);
        // A result of 0 means the file ended before count bytes arrived, so a file that is too
        // short also gives false.
        if (read <= 0)
            return false;
        bytes += read;
        count -= size_t(read);
        offset += uint64_t(read);
    }
    return true;
}

int VLReadWholeOpenFile(int fd, uint64_t length, uint64_t maximumLength, std::optional<VLData>& contents) {
    if (length > maximumLength)
        return EFBIG;
    try {
        VLData data;
        data.reserve(static_cast<size_t>(length));
        uint8_t chunk[32768];
        while (true) {
            // Reading at data.size() continues right after the bytes gathered so far. It goes on
            // past length until pread returns 0, so a file that grew while being read is taken
            // whole.
            ssize_t read = VLReadAt(fd, chunk, sizeof chunk, data.size());
            if (read < 0)
                return errno;
            if (read == 0)
                break;
            // Checked before inserting, so the buffer never holds more than maximumLength bytes.
            if (data.size() + uint64_t(read) > maximumLength)
                return EFBIG;
            data.insert(data.end(), chunk, chunk + read);
        }
        contents = std::move(data);
        return 0;
    } catch (const std::bad_alloc&) {
        return ENOMEM;
    } catch (const std::length_error&) {
        return EFBIG;
    }
}

std::optional<VLData> VLContentsOfFile(const std::string& path, int* error, uint64_t maximumLength) {
    int failure = 0;
    std::optional<VLData> contents;
    // Non-blocking, so that a FIFO put where a file was expected fails instead of hanging the reader.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat status;
    if (fd < 0)
        failure = errno;
    else if (::fstat(fd, &status) != 0)
        failure = errno;
    else if (S_ISDIR(status.st_mode))
        failure = EISDIR;
    else if (!S_ISREG(status.st_mode))
        failure = EINVAL; // a device such as /dev/zero would never end
    else
        failure =
            VLReadWholeOpenFile(fd, uint64_t(std::max<off_t>(status.st_size, 0)), maximumLength, contents);
    // Closed on every outcome once open succeeded, read failures included.
    if (fd >= 0)
        ::close(fd);
    if (error)
        *error = failure;
    return contents;
}

bool VLWriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes,
                           VLSymbolicLinkWriting links) {
    // The lambda captures the span, not a copy of the bytes, so the caller's bytes are what get
    // written.
    return VLWriteFileAtomicallyWith(
        path, [bytes](int fd) { return VLFileWriteAll(fd, bytes); }, links);
}
