/*
 * Directory helpers for the storage operations: listing a directory's names, making a directory
 * and, when asked, its missing parents within a root, sizing the directories a make would add
 * against the quota, and removing a tree. Removal walks with descriptors relative to each opened
 * directory and never follows symbolic links, so a link inside the tree is unlinked rather than
 * entered. Making parents and sizing them both climb with hasParentInside, so neither goes to the
 * root or above it.
 */
#include "Modules/Storage/VLFileTree.h"

#include "Core/Runtime/VLFilePaths.h"
#include "Modules/Storage/VLFileWriting.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The parent, when it lies strictly inside the root.
bool hasParentInside(const std::string& path, const std::string& root, std::string* parent) {
    // With root "/data": "/data/a/b" gives "/data/a" inside; "/data/a" gives "/data", not longer
    // than the root, so false; "/database/x" gives "/database", whose sixth character is 'b', so a
    // mere prefix is refused.
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash == 0)
        return false;
    *parent = path.substr(0, slash);
    return parent->size() > root.size() && parent->starts_with(root) &&
           (root.ends_with('/') || (*parent)[root.size()] == '/');
}

} // namespace

int VLFileNamesInDirectory(int fd, std::vector<std::string>& names) {
    // fdopendir takes over the descriptor it gets and closedir closes it, so a copy is used and
    // the caller's fd stays open.
    const int copy = ::dup(fd);
    DIR* directory = copy >= 0 ? ::fdopendir(copy) : nullptr;
    if (!directory) {
        const int failure = errno;
        if (copy >= 0)
            ::close(copy);
        return failure;
    }
    // readdir returns null both at the end and on error; only an errno changed from zero tells an
    // error.
    errno = 0;
    while (const dirent* entry = ::readdir(directory)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..")
            names.emplace_back(name);
    }
    // Read before closedir can overwrite it.
    const int failure = errno;
    ::closedir(directory);
    return failure;
}

namespace {

// Empties the directory open as fd; every entry is opened relative to it without following links.
int emptyDirectory(int fd) {
    // Read whole before anything is removed.
    std::vector<std::string> names;
    if (const int failure = VLFileNamesInDirectory(fd, names))
        return failure;
    for (const std::string& name : names) {
        struct stat status;
        if (::fstatat(fd, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
            // An entry removed meanwhile is skipped.
            if (errno == ENOENT)
                continue;
            return errno;
        }
        if (S_ISDIR(status.st_mode)) {
            // O_NOFOLLOW makes the open fail rather than enter a link that took the entry's place
            // after fstatat.
            const int child = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (child < 0)
                return errno;
            // One descriptor stays open for each level of depth while the recursion goes down.
            const int failure = emptyDirectory(child);
            ::close(child);
            if (failure)
                return failure;
        }
        // A directory is removed only after it was emptied; an entry already gone counts as
        // removed.
        if (::unlinkat(fd, name.c_str(), S_ISDIR(status.st_mode) ? AT_REMOVEDIR : 0) != 0 && errno != ENOENT)
            return errno;
    }
    return 0;
}

} // namespace

int VLFileMakeDirectory(const std::string& path, bool recursive, const std::string& root) {
    if (::mkdir(path.c_str(), 0755) == 0)
        return 0;
    const int failure = errno;
    if (!recursive)
        return failure;
    // EEXIST counts as success only when a directory, or a link to one, is there; a file stays
    // EEXIST.
    if (failure == EEXIST)
        return VLFileIsDirectory(path) ? 0 : EEXIST;
    if (failure != ENOENT)
        return failure;
    std::string parent;
    // A parent at or above the root is never made; the path reports ENOENT.
    if (!hasParentInside(path, root, &parent))
        return ENOENT;
    if (const int parentFailure = VLFileMakeDirectory(parent, true, root))
        return parentFailure;
    // Tried again once the parents exist; EEXIST from a creation made meanwhile is success when it
    // left a directory.
    if (::mkdir(path.c_str(), 0755) == 0)
        return 0;
    const int again = errno;
    return again == EEXIST && VLFileIsDirectory(path) ? 0 : again;
}

int64_t VLFileMissingDirectoriesSize(const std::string& path, bool recursive, const std::string& root) {
    int64_t size = 0;
    std::string directory = path, parent;
    struct stat status;
    // Climbs while lstat reports ENOENT: with root "/r" and only "/r" present, "/r/a/b" counts b
    // and a, then stops, since "/r" is no parent inside the root.
    while (::lstat(directory.c_str(), &status) != 0 && errno == ENOENT) {
        size += VLFileQuotaSize(0, VLFileName(directory));
        if (!recursive || !hasParentInside(directory, root, &parent))
            break;
        directory = parent;
    }
    return size;
}

int VLFileRemoveTree(const std::string& path) {
    // O_NOFOLLOW fails a link to a directory with ELOOP, so the link itself is unlinked and its
    // target is kept; a file fails with ENOTDIR.
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        // A link or a file: removed itself.
        if (errno != ENOTDIR && errno != ELOOP)
            return errno;
        return ::unlink(path.c_str()) == 0 ? 0 : errno;
    }
    const int failure = emptyDirectory(fd);
    ::close(fd);
    if (failure)
        return failure;
    return ::rmdir(path.c_str()) == 0 ? 0 : errno;
}

bool VLFileIsDirectory(const std::string& path) {
    struct stat status;
    // stat follows links, so a link to a directory counts as a directory.
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}
