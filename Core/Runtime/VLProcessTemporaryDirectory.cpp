/*
 * Gives each process a folder of its own under the system temporary directory, keyed by a name.
 * isPrivateFolder creates the shared folder for the name and accepts it only as a real directory
 * of this user with no group or other access; otherwise the "<name>-<uid>" folder is tried. Before
 * the path is returned, removeLeftoversOnce deletes, once per folder per process, every entry
 * whose name is not the identifier of a live process. Both removers recompute the path, so their
 * first call also runs that cleanup.
 */
#include "Core/Runtime/VLProcessTemporaryDirectory.h"

#include "Platform/Foundation/VLPath.h"

#include <cerrno>
#include <charconv>
#include <csignal>
#include <filesystem>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A folder this user alone owns: made when missing, refused when it is a link or another user's.
bool isPrivateFolder(const std::string& path) {
    ::mkdir(path.c_str(), 0700);
    struct stat status;
    // lstat, unlike stat, does not follow links, so a symbolic link at the path fails the
    // directory test. The mkdir result is ignored because an existing folder goes through the same
    // checks.
    if (::lstat(path.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != ::geteuid())
        return false;
    return (status.st_mode & 077) == 0 || ::chmod(path.c_str(), 0700) == 0;
}

bool namesRunningProcess(const std::string& name) {
    pid_t pid = 0;
    auto [end, failure] = std::from_chars(name.data(), name.data() + name.size(), pid);
    if (failure != std::errc() || end != name.data() + name.size() || pid <= 0)
        return false;
    // Signal 0 only probes. EPERM means the process exists under another user, so only ESRCH
    // counts as gone. Names like "abc", "42x" or "0" return false, and their entries are removed.
    return ::kill(pid, 0) == 0 || errno != ESRCH;
}

// What processes that ended left behind; failures are ignored.
void removeLeftovers(const std::string& folder) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (!namesRunningProcess(entry.path().filename().string()))
            std::filesystem::remove_all(entry.path(), error);
    }
}

// Each folder is cleaned once per process.
void removeLeftoversOnce(const std::string& folder) {
    static std::mutex lock;
    // Never freed, so the set stays usable while static objects are destroyed at exit.
    static std::set<std::string>* cleaned = new std::set<std::string>();
    std::lock_guard guard(lock);
    if (cleaned->insert(folder).second)
        removeLeftovers(folder);
}

} // namespace

std::string VLProcessTemporaryDirectory(std::string_view name) {
    const std::string base = VLPathByAppendingComponent(VLSystemTemporaryDirectory(), name);
    std::string folder = base;
    if (!isPrivateFolder(folder)) {
        folder = base + "-" + std::to_string(::geteuid());
        if (!isPrivateFolder(folder))
            return {};
    }
    removeLeftoversOnce(folder);
    return VLPathByAppendingComponent(folder, std::to_string(::getpid()));
}

void VLRemoveEmptyProcessTemporaryDirectory(std::string_view name) {
    const std::string folder = VLProcessTemporaryDirectory(name);
    if (!folder.empty())
        ::rmdir(folder.c_str()); // fails, as it should, unless empty
}

void VLRemoveProcessTemporaryDirectory(std::string_view name) {
    const std::string folder = VLProcessTemporaryDirectory(name);
    std::error_code error;
    if (!folder.empty())
        std::filesystem::remove_all(folder, error);
}
