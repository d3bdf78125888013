#include "Platform/Foundation/VLAtomicFileWriting.h"

#include <dirent.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <fcntl.h>
#include <string_view>

namespace {

// What mkostemp puts in place of the X's: six ASCII letters or digits.
constexpr std::string_view kTemporarySuffix = ".XXXXXX";

bool isTemporaryName(std::string_view name, std::string_view file) {
    if (name.size() != file.size() + kTemporarySuffix.size() || !name.starts_with(file) ||
        name[file.size()] != '.')
        return false;
    const std::string_view letters = name.substr(file.size() + 1);
    return std::all_of(letters.begin(), letters.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
}

// Why what stands at the path may not be replaced by a file: 0 when it may, or when nothing is there.
int VLAtomicFileReplacementRefusal(const std::string& path, VLSymbolicLinkWriting links) {
    struct stat status;
    if (::lstat(path.c_str(), &status) != 0)
        return errno == ENOENT ? 0 : errno;
    if (S_ISREG(status.st_mode))
        return 0;
    if (S_ISLNK(status.st_mode))
        return links == VLSymbolicLinkWriting::Refuse ? ELOOP : 0;
    return S_ISDIR(status.st_mode) ? EISDIR : EINVAL;
}

} // namespace

bool VLWriteFileAtomicallyWith(const std::string& path, const std::function<bool(int fd)>& write,
                               VLSymbolicLinkWriting links) {
    if (int refusal = VLAtomicFileReplacementRefusal(path, links)) {
        errno = refusal;
        return false;
    }
    std::string temporary = path + std::string(kTemporarySuffix);
    int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    // Released with the descriptor, by close or by the process's death.
    ::flock(fd, LOCK_EX | LOCK_NB);
    bool written = write(fd) && ::fsync(fd) == 0;
    int failure = written ? 0 : errno;
    if (::close(fd) != 0 && written) {
        written = false;
        failure = errno;
    }
    if (written && ::rename(temporary.c_str(), path.c_str()) == 0)
        return true;
    if (written)
        failure = errno;
    ::unlink(temporary.c_str());
    errno = failure;
    return false;
}

void VLRemoveStaleAtomicWriteTemporaries(const std::string& path) {
    const size_t slash = path.rfind('/');
    const std::string directory = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    const int directoryFD = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directoryFD < 0)
        return;
    DIR* entries = ::fdopendir(directoryFD);
    if (!entries) {
        ::close(directoryFD);
        return;
    }
    while (const dirent* entry = ::readdir(entries)) {
        if (!isTemporaryName(entry->d_name, file))
            continue;
        const int fd = ::openat(directoryFD, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat status;
        // A regular file that no writer holds: one that died, since a live one keeps its lock.
        if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlinkat(directoryFD, entry->d_name, 0);
        ::close(fd);
    }
    ::closedir(entries);
}
