/*
 * Carries out the read operations a script reaches: access, exists, stat, reading a whole file and
 * listing a directory. Each resolves the script's path with VLFileResolve for reading, under the
 * step name its failures report. On failure it returns an empty VLValue and fills errorInfo.
 * Reading a file takes the package's own bytes from the manager when the path is one of the
 * package's files, and otherwise reads the plain file here. A string second argument turns the
 * bytes into text in that encoding.
 */
#include "Core/Runtime/VLFileSystemManager.h"
#include "Core/Runtime/VLPackageFile.h"
#include "Modules/Storage/VLFileEncoding.h"
#include "Modules/Storage/VLFileErrorInfo.h"
#include "Modules/Storage/VLFileLocation.h"
#include "Modules/Storage/VLFileOperations.h"
#include "Modules/Storage/VLFileTree.h"
#include "Platform/Foundation/VLFileIO.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The largest file read whole: what a script's buffer can hold. A larger one could not be handed over
// and is refused as a buffer that cannot be had.
constexpr uint64_t kMaximumReadLength = (uint64_t(1) << 32) - 1;

// Seconds and nanoseconds become milliseconds as a double: tv_sec 2 and tv_nsec 500000000 give
// 2500.
double milliseconds(const statx_timestamp& time) {
    return double(time.tv_sec) * 1000 + double(time.tv_nsec) / 1000000;
}

// Puts a stat time into the statx shape so that the fallback fills the same fields; nanoseconds
// stay below one billion, so uint32_t holds them.
statx_timestamp timestampOf(const timespec& time) {
    statx_timestamp timestamp{};
    timestamp.tv_sec = time.tv_sec;
    timestamp.tv_nsec = uint32_t(time.tv_nsec);
    return timestamp;
}

// stat() with the birth time where the file system keeps one; without, the birth time is the change
// time. A kernel without statx answers through stat.
bool statWithBirthTime(const std::string& path, struct statx* status) {
    // Flags of 0 follow a final symbolic link, as stat() does; stx_mask tells whether the file
    // system returned the birth time that was asked for.
    if (::statx(AT_FDCWD, path.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, status) == 0) {
        if (!(status->stx_mask & STATX_BTIME))
            status->stx_btime = status->stx_ctime;
        return true;
    }
    struct stat plain;
    // Only ENOSYS falls back; any other statx failure, or a failing stat, returns false with errno
    // left for the caller's VLFileErrnoInfo.
    if (errno != ENOSYS || ::stat(path.c_str(), &plain) != 0)
        return false;
    *status = {};
    status->stx_size = uint64_t(plain.st_size);
    status->stx_mode = uint16_t(plain.st_mode);
    status->stx_atime = timestampOf(plain.st_atim);
    status->stx_mtime = timestampOf(plain.st_mtim);
    status->stx_ctime = timestampOf(plain.st_ctim);
    status->stx_btime = status->stx_ctime;
    return true;
}

// The size presizes the buffer; the reader's failure code comes out through failure, with EFBIG
// turned into ENOMEM.
std::optional<VLData> readOpenFile(int fd, uint64_t size, int* failure) {
    std::optional<VLData> data;
    *failure = VLReadWholeOpenFile(fd, size, kMaximumReadLength, data);
    // Past what a script's buffer holds, the buffer cannot be had.
    if (*failure == EFBIG)
        *failure = ENOMEM;
    return data;
}

// The bytes of a file that is not the package's: opened without blocking on a FIFO, presized to the
// file and read in chunks. Only a regular file: a device would be read without end.
std::optional<VLData> readPlainFile(const std::string& path, const std::string& location,
                                    VLDictionary* errorInfo) {
    // O_CLOEXEC keeps the descriptor out of any child process started meanwhile.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        *errorInfo = VLFileErrnoInfo("open", location);
        return std::nullopt;
    }
    struct stat status;
    std::optional<VLData> data;
    int failure = 0;
    // Names the failing call in the error info: "fstat" only when fstat fails, "read" for the
    // refusals of the file's type and for read failures.
    const char* step = "read";
    if (::fstat(fd, &status) != 0) {
        failure = errno;
        step = "fstat";
    } else if (S_ISDIR(status.st_mode)) {
        failure = EISDIR;
    } else if (!S_ISREG(status.st_mode)) {
        failure = EINVAL;
    } else {
        // A negative st_size is clamped to zero before conversion, so it cannot wrap to a huge
        // unsigned size.
        data = readOpenFile(fd, uint64_t(std::max<off_t>(status.st_size, 0)), &failure);
    }
    ::close(fd);
    // When data is empty, failure was set on every path above.
    if (!data)
        *errorInfo = VLFileErrorInfo(failure, std::nullopt, step, location);
    return data;
}

} // namespace

// The system call checks only that the path exists (F_OK); read permission goes only to
// VLFileResolve. Success is null, not nil, so callers tell it from failure with isNil.
VLValue VLFileAccess(VLFileSystemManager& manager, const VLFileArguments& arguments,
                     VLDictionary* errorInfo) {
    const std::string location = arguments.path();
    const std::optional<std::string> path =
        VLFileResolve(manager, location, VLFilePermissionRead, "access", errorInfo);
    if (!path)
        return {};
    if (::access(path->c_str(), F_OK) != 0) {
        *errorInfo = VLFileErrnoInfo("access", location);
        return {};
    }
    return VLValue::null();
}

// Errors land in a local dictionary and are dropped, so exists answers only true or false and
// never reports an error.
VLValue VLFileExists(VLFileSystemManager& manager, const VLFileArguments& arguments, VLDictionary*) {
    VLDictionary ignored;
    return !VLFileAccess(manager, arguments, &ignored).isNil();
}

VLValue VLFileStat(VLFileSystemManager& manager, const VLFileArguments& arguments, VLDictionary* errorInfo) {
    const std::string location = arguments.path();
    const std::optional<std::string> path =
        VLFileResolve(manager, location, VLFilePermissionRead, "stat", errorInfo);
    if (!path)
        return {};
    // statWithBirthTime follows a final link, so the figures are those of the link's target.
    struct statx status;
    if (!statWithBirthTime(*path, &status)) {
        *errorInfo = VLFileErrnoInfo("stat", location);
        return {};
    }
    // isFile and isDirectory go out as 1 or 0, not as booleans.
    return VLDictionary{
        {"size", uint64_t(status.stx_size)},          {"mode", int(status.stx_mode)},
        {"isFile", S_ISREG(status.stx_mode) ? 1 : 0}, {"isDirectory", S_ISDIR(status.stx_mode) ? 1 : 0},
        {"atimeMs", milliseconds(status.stx_atime)},  {"mtimeMs", milliseconds(status.stx_mtime)},
        {"ctimeMs", milliseconds(status.stx_ctime)},  {"birthtimeMs", milliseconds(status.stx_btime)},
    };
}

VLValue VLFileReadFile(VLFileSystemManager& manager, const VLFileArguments& arguments,
                       VLDictionary* errorInfo) {
    const std::string location = arguments.path();
    const std::optional<std::string> path =
        VLFileResolve(manager, location, VLFilePermissionRead, "open", errorInfo);
    if (!path)
        return {};
    std::optional<VLData> data;
    VLErrorRef error;
    // A package file comes back with no error; null with an error means the package file failed to
    // open; null with no error means the path is not the package's and is read plainly.
    if (std::shared_ptr<VLPackageFile> packageFile = manager.packageFileAtPath(*path, &error)) {
        // Files of the package are handed out only once their digests check out.
        data = packageFile->allDataWithError(&error);
        if (!data)
            *errorInfo = VLFileErrorInfoOfError(error, EIO, "read", location);
    } else if (error) {
        *errorInfo = VLFileErrorInfoOfError(error, EIO, "open", location);
    } else {
        data = readPlainFile(*path, location, errorInfo);
    }
    if (!data)
        return {};
    // With no second string argument the raw bytes go back as data.
    if (std::optional<std::string> encoding = arguments.string(1))
        return VLFileStringFromData(*data, *encoding);
    return VLValue(std::move(*data));
}

VLValue VLFileReadDir(VLFileSystemManager& manager, const VLFileArguments& arguments,
                      VLDictionary* errorInfo) {
    const std::string location = arguments.path();
    const std::optional<std::string> path =
        VLFileResolve(manager, location, VLFilePermissionRead, "scandir", errorInfo);
    if (!path)
        return {};
    // O_DIRECTORY makes a path that is not a directory fail here with ENOTDIR.
    const int fd = ::open(path->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    std::vector<std::string> names;
    // errno is read right after open, before close can change it.
    const int failure = fd < 0 ? errno : VLFileNamesInDirectory(fd, names);
    if (fd >= 0)
        ::close(fd);
    if (failure) {
        *errorInfo = VLFileErrorInfo(failure, std::nullopt, "scandir", location);
        return {};
    }
    // By their bytes.
    std::sort(names.begin(), names.end());
    // Names are moved into the array rather than copied.
    return VLArray(std::make_move_iterator(names.begin()), std::make_move_iterator(names.end()));
}
