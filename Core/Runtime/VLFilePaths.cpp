/*
 * Helpers for paths on disk: checking that a path can name a file, finding the path the kernel
 * records for an open file through /proc/self/fd, and counting the room entries take against a
 * data quota, one entry or a whole tree.
 */
#include "Core/Runtime/VLFilePaths.h"

#include "Platform/Foundation/VLUnicode.h"

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <limits.h>
#include <unistd.h>

bool VLFilePathIsRepresentable(std::string_view path) {
    // A NUL inside the path would cut it short at c_str, so such a path is refused.
    return path.find('\0') == std::string_view::npos && VLIsValidUTF8(path);
}

std::optional<std::string> VLStoredPath(const std::string& path) {
    // Non-blocking, so that a FIFO cannot hang the caller.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    char stored[PATH_MAX];
    // readlink does not add a terminator; the returned length delimits the string.
    ssize_t length = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), stored, sizeof stored);
    ::close(fd);
    // A length that fills the buffer may be truncated, so it is refused like a failure.
    if (length <= 0 || size_t(length) >= sizeof stored)
        return std::nullopt;
    return std::string(stored, size_t(length));
}

int64_t VLFileQuotaSize(uint64_t bytes, std::string_view name) {
    // Whole blocks rounded up: 0 bytes gives 1, 4096 gives 1, 4097 gives 2; 4097 bytes named
    // "a.txt" take 8192 + 5 = 8197.
    const uint64_t blocks =
        std::max<uint64_t>(bytes / kVLFileQuotaBlockSize + (bytes % kVLFileQuotaBlockSize != 0), 1);
    return int64_t(blocks * kVLFileQuotaBlockSize + name.size());
}

int64_t VLDirectorySize(const std::string& path) {
    namespace fs = std::filesystem;
    int64_t size = 0;
    std::error_code error;
    // Unreadable subdirectories are skipped rather than ending the walk.
    fs::recursive_directory_iterator entries(path, fs::directory_options::skip_permission_denied, error);
    // The first iteration error ends the walk, and the total so far is returned.
    for (; !error && entries != fs::recursive_directory_iterator(); entries.increment(error)) {
        std::error_code itemError;
        // symlink_status does not follow links: a link counts as one block plus its name, never as
        // its target.
        const bool regular = entries->symlink_status(itemError).type() == fs::file_type::regular;
        const uintmax_t bytes = regular ? entries->file_size(itemError) : 0;
        // An entry whose status or size cannot be read adds nothing.
        if (!itemError)
            size += VLFileQuotaSize(bytes, entries->path().filename().native());
    }
    return size;
}
