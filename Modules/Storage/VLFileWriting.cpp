/*
 * Writes files atomically for the file module: a temporary file made with mkostemp beside the
 * target is filled by the caller's writer, set to mode 0644, closed and renamed over the target,
 * and it is removed on any failure. Copies between descriptors use copy_file_range and fall back
 * to read and write when the kernel refuses at the start. The remaining helpers give the quota
 * room of an existing regular file and a path's last component.
 */
#include "Modules/Storage/VLFileWriting.h"

#include "Core/Runtime/VLFilePaths.h"
#include "Platform/Foundation/VLFileIO.h"
#include "Platform/Foundation/VLPath.h"
#include "Platform/Foundation/VLStringWithFormat.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// 1 MiB, both for each copy_file_range request and for the fallback buffer.
constexpr size_t kCopyChunk = 1 << 20;

// The template's share of a name: ".", "." and six X.
constexpr size_t kTemplateOverhead = 8;

// The name of the new file beside the target. A long target name is cut, at a character boundary, so
// that the new file can be made wherever the target can.
std::string temporaryPathFor(const std::string& path) {
    std::string_view name = VLLastPathComponent(path);
    // Only names that fit NAME_MAX but not with the template's eight bytes are cut. Example with
    // NAME_MAX 255: a 250-byte name is cut to 247 bytes, or fewer when a character spans the cut.
    // Names already over NAME_MAX are left as they are.
    if (name.size() <= NAME_MAX && name.size() + kTemplateOverhead > NAME_MAX) {
        size_t length = NAME_MAX - kTemplateOverhead;
        // name[length] is the first byte dropped. While it is a UTF-8 continuation byte, the cut
        // moves back so that no character is split.
        while (length > 0 && (static_cast<unsigned char>(name[length]) & 0xC0) == 0x80)
            --length;
        name = name.substr(0, length);
    }
    const size_t slash = path.rfind('/');
    // The directory keeps its trailing slash; a bare name gives a temporary file relative to the
    // working directory.
    const std::string directory = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    return directory + VLStringWithFormat(".%@.XXXXXX", name);
}

bool copyByReadAndWrite(int from, int to) {
    std::vector<uint8_t> buffer(kCopyChunk);
    while (true) {
        const ssize_t count = ::read(from, buffer.data(), buffer.size());
        // A read interrupted by a signal is retried.
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return false;
        // 0 is the end of the source.
        if (count == 0)
            return true;
        if (!VLFileWriteAll(to, std::span(buffer.data(), size_t(count))))
            return false;
    }
}

} // namespace

bool VLFileCopyAll(int from, int to) {
    // Set once any bytes have moved, so the read-and-write fallback runs only while nothing has
    // been copied yet.
    bool copied = false;
    while (true) {
        const ssize_t count = ::copy_file_range(from, nullptr, to, nullptr, kCopyChunk, 0);
        if (count > 0) {
            copied = true;
            continue;
        }
        // 0 means the source is exhausted.
        if (count == 0)
            return true;
        if (errno == EINTR)
            continue;
        // File systems (and kernels) that cannot copy in the kernel say so on the first call.
        if (!copied && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP))
            return copyByReadAndWrite(from, to);
        return false;
    }
}

int64_t VLFileExistingSize(const std::string& path) {
    struct stat status;
    // stat follows links, and a missing entry or a non-regular file takes 0.
    if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return 0;
    return VLFileQuotaSize(uint64_t(status.st_size), VLFileName(path));
}

std::string_view VLFileName(std::string_view path) {
    const size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

VLFileFailure VLFileReplaceContents(const std::string& path, const VLFileContentsWriter& writer) {
    std::string temporary = temporaryPathFor(path);
    // mkostemp replaces the X in temporary in place, so the string then holds the real name used
    // below.
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return {errno, "open"};
    VLFileFailure failure = writer(fd);
    // Files from mkostemp are made with mode 0600, so the final mode is set before the rename.
    if (!failure && ::fchmod(fd, 0644) != 0)
        failure = {errno, "write"};
    // The descriptor is always closed; a close error counts only when nothing failed earlier.
    if (::close(fd) != 0 && !failure)
        failure = {errno, "write"};
    if (!failure && ::rename(temporary.c_str(), path.c_str()) != 0)
        failure = {errno, "rename"};
    // Any failure, the rename's included, removes the temporary file, leaving the target as it
    // was.
    if (failure)
        ::unlink(temporary.c_str());
    return failure;
}
