/*
 * Carries out the script-facing write operations: writing or appending a file, making directories,
 * removing entries, renaming and copying. Each entry point follows the same order. It resolves its
 * location arguments to paths under a permission, reserves the change in room against the location
 * root's quota through VLFileReserve, and only then makes its system calls. A failure after the
 * reservation invalidates the root's usage so it is measured again, sets errorInfo and returns an
 * empty value; success returns null. Whole-file writes and copies go through
 * VLFileReplaceContents, while appends go straight into the file.
 */
#include "Core/Runtime/VLFilePaths.h"
#include "Core/Runtime/VLFileSystemManager.h"
#include "Core/Runtime/VLPackageFile.h"
#include "Modules/Storage/VLFileEncoding.h"
#include "Modules/Storage/VLFileErrorInfo.h"
#include "Modules/Storage/VLFileLocation.h"
#include "Modules/Storage/VLFileOperations.h"
#include "Modules/Storage/VLFileTree.h"
#include "Modules/Storage/VLFileWriting.h"
#include "Platform/Foundation/VLFileIO.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// writeFile's data: a string in the encoding of argument 2, bytes as they are, nothing for anything else.
VLData dataArgument(const VLFileArguments& arguments) {
    // Argument 1 holds the data and argument 2 names the encoding of a string, "utf8" when absent.
    const VLValue& data = arguments.value(1);
    if (data.isString())
        return VLFileDataFromString(data.stringValue(), arguments.string(2).value_or("utf8"));
    return data.isData() ? data.dataValue() : VLData();
}

// The writer captures the bytes by reference, so it must be called while they are alive; every
// caller here uses it inside the same VLFileReplaceContents call.
VLFileContentsWriter bytesWriter(const VLData& bytes) {
    return [&bytes](int fd) {
        return VLFileWriteAll(fd, bytes) ? VLFileFailure() : VLFileFailure{errno, "write"};
    };
}

// A failure after bytes were reserved: whatever was or was not written, the root is measured again.
VLValue failAfterReserving(VLFileSystemManager& manager, const std::string& root, VLDictionary dictionary,
                           VLDictionary* errorInfo) {
    // Nothing is given back to the reservation. The root's usage is invalidated instead, because a
    // partial write may already have changed what is on disk.
    manager.invalidateUsageOfLocationRoot(root);
    *errorInfo = std::move(dictionary);
    // An empty value, unlike null, tells the caller to report errorInfo.
    return {};
}

VLValue appendToFile(VLFileSystemManager& manager, const std::string& path, const std::string& location,
                     const VLData& bytes, VLDictionary* errorInfo) {
    const std::string root = VLFileLocationRoot(manager, location);
    struct stat status;
    // stat follows links, and anything not a regular file counts as 0 bytes already there.
    const uint64_t before =
        ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) ? uint64_t(status.st_size) : 0;
    // The reservation is the quota size after the append less the size now. Example: a 100-byte
    // file gaining 50 reserves VLFileQuotaSize(150, name) minus VLFileQuotaSize(100, name). For a
    // missing file, before and the existing size are both 0, so the whole VLFileQuotaSize(50,
    // name) is reserved.
    if (!VLFileReserve(manager,
                       VLFileQuotaSize(before + bytes.size(), VLFileName(path)) - VLFileExistingSize(path),
                       root, "write", location, errorInfo))
        return {};
    // The file is created with mode 0644 when missing. This path is not atomic: bytes land in the
    // real file as they are written.
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return failAfterReserving(manager, root, VLFileErrnoInfo("open", location), errorInfo);
    bool written = VLFileWriteAll(fd, bytes);
    int failure = written ? 0 : errno;
    // A close failure replaces the error only when the write succeeded, so the write's errno is
    // kept when both fail.
    if (::close(fd) != 0 && written) {
        written = false;
        failure = errno;
    }
    if (!written)
        return failAfterReserving(manager, root, VLFileErrorInfo(failure, std::nullopt, "write", location),
                                  errorInfo);
    return VLValue::null();
}

// The room an entry takes once moved to the new name: a file's, or a directory's with its tree.
int64_t movedSize(const std::string& path, std::string_view name) {
    struct stat status;
    // lstat measures a link as itself, not what it leads to, and a missing entry takes no room.
    if (::lstat(path.c_str(), &status) != 0)
        return 0;
    // Only a regular file's bytes count; every other kind takes only the share of its new name,
    // and a directory adds its tree's size.
    const int64_t own = VLFileQuotaSize(S_ISREG(status.st_mode) ? uint64_t(status.st_size) : 0, name);
    return S_ISDIR(status.st_mode) ? own + VLDirectorySize(path) : own;
}

// Picks the syscall name reported in errors from the kind argument; an absent or unknown kind
// reports "rm".
const char* removalSyscall(const std::optional<std::string>& kind) {
    if (kind == "file")
        return "unlink";
    if (kind == "directory")
        return "rmdir";
    return "rm";
}

// What removing an existing entry takes: 0, or the errno with its message when the module has one.
std::pair<int, std::optional<std::string>> removeEntry(const std::string& path, bool isDirectory,
                                                       const std::optional<std::string>& kind,
                                                       bool recursive) {
    // A kind that disagrees with what the entry is fails before anything is removed.
    if (kind == "file" && isDirectory)
        return {EISDIR, std::nullopt};
    if (kind == "directory" && !isDirectory)
        return {ENOTDIR, std::nullopt};
    // Reaching here with a kind means it is "directory", so only an empty directory goes, through
    // rmdir. Without a kind, a directory needs the recursive option.
    if (isDirectory && !recursive) {
        if (kind != "file" && kind != "directory")
            return {EISDIR, "is a directory, use the recursive option to remove it"};
        return {::rmdir(path.c_str()) == 0 ? 0 : errno, std::nullopt};
    }
    if (isDirectory) {
        // VLFileRemoveTree never follows links inside the tree.
        const int failure = VLFileRemoveTree(path);
        return {failure, std::nullopt};
    }
    // Files, links and other non-directories are unlinked whatever the recursive option says.
    return {::unlink(path.c_str()) == 0 ? 0 : errno, std::nullopt};
}

// copyFile of a package file: its proved bytes, written atomically. Errors name the source when the
// reading fails and the destination when the writing does.
VLValue copyPackageFile(VLFileSystemManager& manager, VLPackageFile& file, const std::string& to,
                        const std::string& root, const VLFileArguments& arguments, VLDictionary* errorInfo) {
    VLErrorRef error;
    // On a read failure the error is taken from the VLErrorRef, with EIO as the fallback errno,
    // and named after the source.
    const std::optional<VLData> bytes = file.allDataWithError(&error);
    if (!bytes)
        return failAfterReserving(
            manager, root, VLFileErrorInfoOfError(error, EIO, "copyfile", arguments.path(0)), errorInfo);
    // The package file's bytes replace the destination atomically, and a failure there is named
    // after the destination.
    if (const VLFileFailure failure = VLFileReplaceContents(to, bytesWriter(*bytes)))
        return failAfterReserving(
            manager, root, VLFileErrorInfo(failure.number, std::nullopt, "copyfile", arguments.path(1)),
            errorInfo);
    return VLValue::null();
}

// copyFile of any other file: its data, copied in the kernel into a new file renamed over the
// destination. Errors name the source.
VLValue copyPlainFile(VLFileSystemManager& manager, const std::string& from, const std::string& to,
                      const std::string& root, const VLFileArguments& arguments, VLDictionary* errorInfo) {
    // O_NONBLOCK makes opening a FIFO return at once rather than wait for a writer.
    const int source = ::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    VLFileFailure failure;
    if (source < 0) {
        failure = {errno, "copyfile"};
    } else {
        // The kernel copy runs inside the writer, so the data fills the temporary file. The source
        // is closed whichever way it ends.
        failure = VLFileReplaceContents(to, [source](int fd) {
            return VLFileCopyAll(source, fd) ? VLFileFailure() : VLFileFailure{errno, "copyfile"};
        });
        ::close(source);
    }
    // Both open and copy failures name the source path, argument 0.
    if (failure)
        return failAfterReserving(
            manager, root, VLFileErrorInfo(failure.number, std::nullopt, "copyfile", arguments.path(0)),
            errorInfo);
    return VLValue::null();
}

} // namespace

VLValue VLFileWriteFile(VLFileSystemManager& manager, const VLFileArguments& arguments,
                        VLDictionary* errorInfo) {
    const std::string location = arguments.path();
    // The "open" name is what errors from resolving this path report.
    const std::optional<std::string> path =
        VLFileResolve(manager, location, VLFilePermissionWrite, "open", errorInfo);
    if (!path)
        return {};
    const VLData bytes = dataArgument(arguments);
    // Argument 3 set means append instead of replace.
    if (arguments.boolean(3))
        return appendToFile(manager, *path, location, bytes, errorInfo);
    const std::string root = VLFileLocationRoot(manager, location);
    // The reservation can be negative: replacing a 100-byte file with 40 bytes reserves
    // VLFileQuotaSize(40, name) minus VLFileQuotaSize(100, name).
    if (!VLFileReserve(manager, VLFileQuotaSize(bytes.size(), VLFileName(*path)) - VLFileExistingSize(*path),
                       root, "write", location, errorInfo))
        return {};
    // A directory target fails with EISDIR before any temporary file is made; VLFileIsDirectory
    // follows links.
    const VLFileFailure failure = VLFileIsDirectory(*path) ? VLFileFailure{EISDIR, "open"}
                                                           : VLFileReplaceContents(*path, bytesWriter(bytes));
    if (failure)
        return failAfterReserving(
            manager, root, VLFileErrorInfo(failure.number, std::nullopt, failure.step, location), errorInfo);
    return VLValue::null();
}

VLValue VLFileMkdir(VLFileSystemManager& manager, const VLFileArguments& arguments, VLDictionary* errorInfo) {
    const std::string location = arguments.path();
    const std::optional<std::string> path =
        VLFileResolve(manager, location, VLFilePermissionWrite, "mkdir", errorInfo);
    if (!path)
        return {};
    const std::string root = VLFileLocationRoot(manager, location);
    const bool recursive = arguments.boolean(1);
    // The reservation covers only the directories that do not exist yet, parents included when
    // recursive.
    if (!VLFileReserve(manager, VLFileMissingDirectoriesSize(*path, recursive, root), root, "mkdir", location,
                       errorInfo))
        return {};
    // A failed recursive make may already have made some parents, so the root is measured again.
    if (const int failure = VLFileMakeDirectory(*path, recursive, root)) {
        manager.invalidateUsageOfLocationRoot(root);
        *errorInfo = VLFileErrorInfo(failure, std::nullopt, "mkdir", location);
        return {};
    }
    return VLValue::null();
}

VLValue VLFileRemove(VLFileSystemManager& manager, const VLFileArguments& arguments,
                     VLDictionary* errorInfo) {
    const std::string location = arguments.path();
    const std::optional<std::string> kind = arguments.string(1);
    const char* syscall = removalSyscall(kind);
    const std::optional<std::string> path =
        VLFileResolve(manager, location, VLFilePermissionRemove, syscall, errorInfo, VLFileLastLink::Itself);
    if (!path)
        return {};
    // Removal only frees room, so there is no reservation; usage is invalidated up front, and any
    // outcome is measured again.
    manager.invalidateUsageOfLocationRoot(VLFileLocationRoot(manager, location));
    struct stat status;
    if (::lstat(path->c_str(), &status) != 0) {
        // A missing entry with argument 3 set counts as success.
        if (errno == ENOENT && arguments.boolean(3))
            return VLValue::null();
        *errorInfo = VLFileErrnoInfo(syscall, location);
        return {};
    }
    // Argument 2 is the recursive option.
    auto [failure, message] = removeEntry(*path, S_ISDIR(status.st_mode), kind, arguments.boolean(2));
    if (failure) {
        *errorInfo = VLFileErrorInfo(failure, std::move(message), syscall, location);
        return {};
    }
    return VLValue::null();
}

VLValue VLFileRename(VLFileSystemManager& manager, const VLFileArguments& arguments,
                     VLDictionary* errorInfo) {
    const std::string from = arguments.path(0), to = arguments.path(1);
    const std::optional<std::string> fromPath =
        VLFileResolve(manager, from, VLFilePermissionWrite | VLFilePermissionRemove, "rename", errorInfo,
                      VLFileLastLink::Itself);
    // The destination is resolved only when the source was, so errorInfo keeps the first failure,
    // and a missing toPath covers both.
    const std::optional<std::string> toPath =
        fromPath
            ? VLFileResolve(manager, to, VLFilePermissionWrite, "rename", errorInfo, VLFileLastLink::Itself)
            : std::nullopt;
    if (!toPath)
        return {};
    const std::string fromRoot = VLFileLocationRoot(manager, from), toRoot = VLFileLocationRoot(manager, to);
    struct stat status;
    // Whether the destination exists is recorded before the rename changes it.
    const bool replaces = ::lstat(toPath->c_str(), &status) == 0;
    // Within one root only the name's length changes.
    const int64_t taken = fromRoot != toRoot
                              ? movedSize(*fromPath, VLFileName(*toPath))
                              : int64_t(VLFileName(*toPath).size()) - int64_t(VLFileName(*fromPath).size());
    // Only the destination root is charged, and errors name the source.
    if (!VLFileReserve(manager, taken - VLFileExistingSize(*toPath), toRoot, "rename", from, errorInfo))
        return {};
    const bool renamed = ::rename(fromPath->c_str(), toPath->c_str()) == 0;
    const int failure = renamed ? 0 : errno;
    // A failure, a move between roots, or a replaced entry can leave real usage different from the
    // reservation, so both roots are measured again.
    if (!renamed || fromRoot != toRoot || replaces) {
        manager.invalidateUsageOfLocationRoot(fromRoot);
        manager.invalidateUsageOfLocationRoot(toRoot);
    }
    if (!renamed) {
        *errorInfo = VLFileErrorInfo(failure, std::nullopt, "rename", from);
        return {};
    }
    return VLValue::null();
}

VLValue VLFileCopyFile(VLFileSystemManager& manager, const VLFileArguments& arguments,
                       VLDictionary* errorInfo) {
    const std::string from = arguments.path(0), to = arguments.path(1);
    const std::optional<std::string> fromPath =
        VLFileResolve(manager, from, VLFilePermissionRead, "copyfile", errorInfo);
    const std::optional<std::string> toPath =
        fromPath ? VLFileResolve(manager, to, VLFilePermissionWrite, "copyfile", errorInfo) : std::nullopt;
    if (!toPath)
        return {};
    struct stat status;
    // stat follows links. A directory source fails with EISDIR, and this comes before the
    // reservation, so there is nothing to invalidate.
    const int sourceFailure = ::stat(fromPath->c_str(), &status) != 0 ? errno
                              : S_ISDIR(status.st_mode)               ? EISDIR
                                                                      : 0;
    if (sourceFailure) {
        *errorInfo = VLFileErrorInfo(sourceFailure, std::nullopt, "copyfile", from);
        return {};
    }
    const std::string root = VLFileLocationRoot(manager, to);
    // The reservation is the source's size as the destination's name, less what a regular file at
    // the destination takes now.
    if (!VLFileReserve(manager,
                       VLFileQuotaSize(uint64_t(status.st_size), VLFileName(*toPath)) -
                           VLFileExistingSize(*toPath),
                       root, "copyfile", to, errorInfo))
        return {};
    VLErrorRef error;
    // Package files are tried first. An error without a package file is a failure, and neither
    // means an ordinary file.
    if (std::shared_ptr<VLPackageFile> packageFile = manager.packageFileAtPath(*fromPath, &error))
        return copyPackageFile(manager, *packageFile, *toPath, root, arguments, errorInfo);
    if (error)
        return failAfterReserving(manager, root, VLFileErrorInfoOfError(error, EIO, "copyfile", from),
                                  errorInfo);
    return copyPlainFile(manager, *fromPath, *toPath, root, arguments, errorInfo);
}
