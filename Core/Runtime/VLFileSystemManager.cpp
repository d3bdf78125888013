/*
 * Turns the locations scripts use into absolute paths inside a root and reads the files for one
 * runtime. fileAtURL and fileAtPath pick the root: the package root read-only, a sandbox root from
 * rootOfHost with every access, blob URLs through the owner's store, app files only when the owner
 * allows them. fileInRoot then walks ".." against a stack so the text cannot climb above that
 * root. Reads try packageFileAtPath first, which checks a path lying in the package by its stored
 * form and, with digests, opens it as a checked file; other paths are read plainly. Quota
 * reservations go to a process-wide table keyed by root, measured from disk on first use.
 */
#include "Core/Runtime/VLFileSystemManager.h"

#include "Core/Engine/RunLoop/VLRunLoop.h"
#include "Core/Engine/Support/VLErrors.h"
#include "Core/Engine/Support/VLProduct.h"
#include "Core/Runtime/VLBlobURLStore.h"
#include "Core/Runtime/VLCheckedFile.h"
#include "Core/Runtime/VLProcessTemporaryDirectory.h"
#include "Platform/Foundation/VLFileIO.h"
#include "Platform/Foundation/VLPath.h"
#include "Platform/Foundation/VLURL.h"
#include "Platform/Foundation/VLUnicode.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <limits>
#include <unordered_map>
#include <vector>

namespace {

namespace fs = std::filesystem;

VLErrorRef fileError(int64_t code, std::string_view format, std::string_view argument) {
    return VLMakeError(VLPOSIXErrorDomain, code, format, argument);
}

// Returns an empty VLFile; the error is written only when the caller passed a place for it.
VLFile failure(VLErrorRef* error, int64_t code, std::string_view format, std::string_view argument) {
    if (error)
        *error = fileError(code, format, argument);
    return {};
}

// Root path → bytes used, for every runtime of the process: runtimes with one data path share it.
class LocationUsage {
public:
    static LocationUsage& shared() {
        // Allocated once and never deleted, so the table stays usable while static objects are
        // being destroyed.
        static LocationUsage* usage = new LocationUsage();
        return *usage;
    }

    bool reserve(int64_t bytes, const std::string& root, uint64_t quota) {
        // A quota above the int64_t range is clamped to its maximum.
        const int64_t limit = int64_t(std::min<uint64_t>(quota, std::numeric_limits<int64_t>::max()));
        std::lock_guard guard(_lock);
        auto found = _used.find(root);
        // The first reservation for a root measures its tree from disk, under the lock; later ones
        // use the count kept here.
        const int64_t used = found != _used.end() ? found->second : VLDirectorySize(root);
        // Compared as room left, so that neither side can overflow.
        const bool fits = bytes <= 0 || (used <= limit && bytes <= limit - used);
        // On success the count never drops below 0 when more is given back than was counted; on
        // refusal the measured count is still stored, so the tree is not measured again.
        _used[root] = fits ? std::max<int64_t>(used + bytes, 0) : used;
        return fits;
    }

    void invalidate(const std::string& root) {
        std::lock_guard guard(_lock);
        // The next reserve for this root measures the tree again.
        _used.erase(root);
    }

private:
    std::mutex _lock;
    std::unordered_map<std::string, int64_t> _used;
};

bool startsWithDirectory(std::string_view path, std::string_view directory) {
    // Example under "/a": "/a/b" is inside, while "/a", "/a/" and "/ab" are not, because the path
    // must go on past a separator.
    return !directory.empty() && path.size() > directory.size() + 1 && path.starts_with(directory) &&
           (directory == "/" || path[directory.size()] == '/');
}

std::string_view afterDirectory(std::string_view path, std::string_view directory) {
    // Example: "/a/b" after "/a" gives "b".
    return path.substr(directory == "/" ? 1 : directory.size() + 1);
}

} // namespace

std::shared_ptr<VLFileSystemManager> VLFileSystemManager::create(std::weak_ptr<VLFileSystemOwner> owner) {
    // The constructor is private so every manager lives in a shared_ptr, which weak_from_this in
    // async and sync needs.
    return std::shared_ptr<VLFileSystemManager>(new VLFileSystemManager(std::move(owner)));
}

VLFileSystemManager::VLFileSystemManager(std::weak_ptr<VLFileSystemOwner> owner)
    : _owner(std::move(owner)), _packageRoot(_owner.lock() ? _owner.lock()->bundlePath() : std::string()) {}

VLFileSystemManager::~VLFileSystemManager() {
    // Again here: the removal posted at termination may not have run.
    std::lock_guard guard(_lock);
    // Only a directory whose path was named is removed; errors are ignored.
    if (_temporaryDirectory && !_temporaryDirectory->empty()) {
        std::error_code error;
        fs::remove_all(*_temporaryDirectory, error);
    }
}

std::shared_ptr<VLRunLoop> VLFileSystemManager::runLoop() {
    std::lock_guard guard(_runLoopLock);
    // The file thread starts on the first call that needs it.
    if (!_runLoop)
        _runLoop =
            VLRunLoop::create(VLRunLoopThread::create(std::string(kVLReverseDomainPrefix) + ".filesystem"));
    return _runLoop;
}

void VLFileSystemManager::async(Block block) {
    // Captures the manager weakly, so queued work does not keep it alive; a block that runs after
    // the manager is destroyed is dropped.
    runLoop()->thread()->post([weak = weak_from_this(), block = std::move(block)] {
        if (auto manager = weak.lock())
            block(*manager);
    });
}

void VLFileSystemManager::sync(Block block) {
    // The block is captured by reference, which holds only because performBlockSync waits until
    // the block has run or been dropped.
    runLoop()->performBlockSync([weak = weak_from_this(), &block] {
        if (auto manager = weak.lock())
            block(*manager);
    });
}

std::string VLFileSystemManager::temporaryDirectory() {
    std::lock_guard guard(_lock);
    // Named once; when it cannot be named nothing is stored, so the next call tries again.
    if (!_temporaryDirectory) {
        auto owner = this->owner();
        std::string processDirectory = VLProcessTemporaryDirectory("Velto-runtimes");
        // No owner, no process temporary directory, or an empty identity: empty, and no sandbox
        // root can be had under it.
        if (!owner || processDirectory.empty() || owner->identity().empty())
            return {};
        _temporaryDirectory = VLPathByAppendingComponent(processDirectory, owner->identity());
    }
    return *_temporaryDirectory;
}

std::string VLFileSystemManager::dataDirectory() {
    auto owner = this->owner();
    // The owner's data path is used as it is; otherwise "Data" inside the temporary directory, or
    // empty.
    std::string dataPath = owner ? owner->dataPath() : std::string();
    if (!dataPath.empty())
        return dataPath;
    std::string temporary = temporaryDirectory();
    return temporary.empty() ? std::string() : VLPathByAppendingComponent(temporary, "Data");
}

std::optional<std::string> VLFileSystemManager::localStoragePath() const {
    auto owner = this->owner();
    if (!owner || owner->dataPath().empty())
        return std::nullopt;
    return VLPathByAppendingComponent(owner->dataPath(), "LocalStorage.plist");
}

std::optional<std::string> VLFileSystemManager::syncStoragePath() const {
    auto owner = this->owner();
    if (!owner || owner->dataPath().empty())
        return std::nullopt;
    return VLPathByAppendingComponent(owner->dataPath(), "SyncStorage.plist");
}

std::optional<std::string> VLFileSystemManager::rootOfHost(std::string_view name, int32_t* permission) {
    std::string root;
    bool intermediates = true;
    if (name == "usr") {
        std::string data = dataDirectory();
        if (data.empty())
            return std::nullopt;
        root = VLPathByAppendingComponent(data, "Files");
        auto owner = this->owner();
        // A data path of the host's is used as it is; only one in the temporary directory is made.
        intermediates = !owner || owner->dataPath().empty();
    } else if (name == "temp") {
        std::string temporary = temporaryDirectory();
        if (temporary.empty())
            return std::nullopt;
        root = VLPathByAppendingComponent(temporary, "Temp");
    } else {
        return std::nullopt;
    }
    std::error_code error;
    // No root is made after termination, so the posted deletion is not undone; anything at the
    // path that is not a directory is removed first. Creation errors are ignored and the path is
    // returned anyway.
    if (!_terminated && !fs::is_directory(root, error)) {
        fs::remove(root, error);
        if (intermediates)
            fs::create_directories(root, error);
        else
            fs::create_directory(root, error);
    }
    if (permission)
        *permission = VLFilePermissionAll;
    return root;
}

VLFile VLFileSystemManager::fileInRoot(const std::string& root, int32_t permission, std::string_view path,
                                       std::string_view original, VLErrorRef* error) {
    // Checked on the path itself before the root, so invalid text is reported as such even without
    // a root.
    if (!VLFilePathIsRepresentable(path))
        return failure(error, 22, "Invalid characters in the path: %@", original);
    if (root.empty())
        return failure(error, 22, "Unsupported location: %@", original);
    // Example: "x/../y" leaves [y] and gives root/y; "a/../../b" pops a, then meets ".." on an
    // empty stack and fails with 13.
    std::vector<std::string_view> stack;
    for (std::string_view component : VLPathComponents(path)) {
        if (component != "..") {
            stack.push_back(component);
        } else if (stack.empty()) {
            return failure(error, 13, "Outside of the sandbox: %@", original);
        } else {
            stack.pop_back();
        }
    }
    std::string result = root;
    for (std::string_view component : stack)
        result = VLPathByAppendingComponent(result, component);
    return {permission, std::move(result)};
}

VLFile VLFileSystemManager::fileAtBlobURL(const VLURL& url, VLErrorRef* error) {
    auto owner = this->owner();
    std::shared_ptr<VLBlobURLStore> store = owner ? owner->blobURLStore() : nullptr;
    // Only a URL registered in the owner's blob store resolves, and only for reading.
    std::optional<std::string> path = store ? store->filePathForURL(url.absoluteString()) : std::nullopt;
    if (!path)
        return failure(error, 2, "Blob URL not found: %@", url.absoluteString());
    return {VLFilePermissionRead, std::move(path)};
}

VLFile VLFileSystemManager::fileAtAppFileURL(const VLURL& url, VLErrorRef* error) {
    auto owner = this->owner();
    std::string path = url.path();
    std::error_code existence;
    // Only absolute paths: a relative one would be read against whatever the working directory is.
    if (owner && owner->allowsAppFiles() && path.starts_with('/') && VLFilePathIsRepresentable(path) &&
        fs::exists(path, existence))
        return {VLFilePermissionRead, std::move(path)};
    return failure(error, 2, "File not found: %@", url.absoluteString());
}

VLFile VLFileSystemManager::fileAtURL(const VLURL& url, VLErrorRef* error) {
    // Schemes are compared in lower case, so "BLOB:" is handled like "blob:".
    const std::string scheme = url.lowercaseScheme();
    if (scheme == "blob")
        return fileAtBlobURL(url, error);
    if (scheme == "appfile")
        return fileAtAppFileURL(url, error);
    if (scheme == kVLFileSystemSandboxScheme) {
        // A URL without a host looks up "", which no root matches, so it fails with 22.
        std::optional<std::string> root = rootOfHost(url.host().value_or(""));
        if (!root)
            return failure(error, 22, "Unsupported host: %@", url.absoluteString());
        return fileInRoot(*root, VLFilePermissionAll, url.path(), url.absoluteString(), error);
    }
    // A location without a scheme is package-relative and read-only.
    if (!url.scheme())
        return fileInRoot(_packageRoot, VLFilePermissionRead, url.path(), url.absoluteString(), error);
    return failure(error, 22, "Unsupported scheme: %@", url.absoluteString());
}

VLFile VLFileSystemManager::fileAtPath(std::string_view location, VLErrorRef* error) {
    const std::string prefix = std::string(kVLFileSystemSandboxScheme) + "://";
    // The scheme prefix is matched in any case, the host below only in lower case.
    if (VLASCIILowercaseString(location.substr(0, prefix.size())) == prefix) {
        std::string_view rest = location.substr(prefix.size());
        size_t slash = rest.find('/');
        std::string_view name = rest.substr(0, slash);
        std::optional<std::string> root;
        // Compared as written: only "usr" and "temp" in lower case.
        if (name == "usr" || name == "temp")
            root = rootOfHost(name);
        if (!root)
            return failure(error, 22, "Unsupported location: %@", location);
        std::string_view path = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
        return fileInRoot(*root, VLFilePermissionAll, path, location, error);
    }
    size_t colon = location.find(':');
    if (colon != std::string_view::npos && colon < location.find('/'))
        return failure(error, 22, "Unsupported location: %@", location);
    return fileInRoot(_packageRoot, VLFilePermissionRead, location, location, error);
}

bool VLFileSystemManager::fileExistsAtURL(const VLURL& url, bool* isDirectory) {
    VLFile file = fileAtURL(url);
    std::error_code error;
    // fs::status follows links, so a link reports what its target is.
    fs::file_status status = file.path ? fs::status(*file.path, error) : fs::file_status();
    if (!file.path || !fs::exists(status))
        return false;
    if (isDirectory)
        *isDirectory = fs::is_directory(status);
    return true;
}

std::optional<VLData> VLFileSystemManager::contentsAtURL(const VLURL& url, VLErrorRef* error) {
    VLErrorRef failure;
    VLFile file = fileAtURL(url, &failure);
    std::optional<VLData> contents;
    if (file.path)
        contents = contentsOfFileAtPath(*file.path, &failure);
    // A path that resolved but gave no contents becomes 2 "File not found" with the URL when there
    // is no error or the error is already 2; other errors, like EFBIG, are kept. A resolution
    // failure keeps its own message.
    if (!contents && file.path && (!failure || failure->code() == 2))
        failure = fileError(2, "File not found: %@", url.absoluteString());
    if (error)
        *error = contents ? nullptr : failure;
    return contents;
}

std::optional<VLData> VLFileSystemManager::contentsOfFileAtPath(const std::string& path, VLErrorRef* error,
                                                                uint64_t maximumLength) {
    VLErrorRef packageError;
    std::shared_ptr<VLPackageFile> packageFile = packageFileAtPath(path, &packageError);
    // A package file within the limit is read through its checks; a longer one becomes EFBIG
    // below.
    if (packageFile && packageFile->length() <= maximumLength)
        return packageFile->allDataWithError(error);
    int number = packageFile ? EFBIG : 0;
    std::optional<VLData> contents;
    // A plain read only happens for a path that is not a package file and caused no package error.
    if (!packageFile && !packageError)
        contents = VLContentsOfFile(path, &number, maximumLength);
    // Without contents, an error is built only when the caller asked for one.
    if (contents || !error)
        return contents;
    if (packageError)
        *error = packageError;
    else if (number == EFBIG)
        *error = fileError(number, "the file is larger than %@ bytes", std::to_string(maximumLength));
    else if (number == ENOMEM)
        *error = VLMakeError(VLPOSIXErrorDomain, number, "there is no memory for the file");
    else
        *error = VLMakeError(VLPOSIXErrorDomain, number, "can't read the file");
    return contents;
}

std::optional<std::string> VLFileSystemManager::lexicalPackageRelativePath(const std::string& path) const {
    // Both sides are standardized first, and a root that is not absolute matches nothing.
    const std::string root = VLStandardizedPath(_packageRoot);
    const std::string standardized = VLStandardizedPath(path);
    if (!root.starts_with('/') || !startsWithDirectory(standardized, root))
        return std::nullopt;
    return std::string(afterDirectory(standardized, root));
}

std::optional<VLFileSystemManager::StoredLocation>
VLFileSystemManager::storedPackageLocation(const std::string& path) const {
    // The text check comes first, so a path is opened to read its stored form only when it lies in
    // the package by text.
    if (!lexicalPackageRelativePath(path))
        return std::nullopt;
    // Both are resolved through the disk, so links in the root or the path are compared as the
    // file system stores them.
    std::optional<std::string> storedRoot = VLStoredPath(VLStandardizedPath(_packageRoot));
    std::optional<std::string> storedPath = VLStoredPath(path);
    if (!storedRoot || !storedPath || !startsWithDirectory(*storedPath, *storedRoot))
        return std::nullopt;
    std::string relative(afterDirectory(*storedPath, *storedRoot));
    return StoredLocation{std::move(*storedPath), std::move(relative)};
}

std::optional<std::string> VLFileSystemManager::_packageRelativePath(const std::string& path) {
    std::optional<StoredLocation> location = storedPackageLocation(path);
    return location ? std::optional<std::string>(location->relativePath) : std::nullopt;
}

std::shared_ptr<VLPackageFile> VLFileSystemManager::packageFileAtPath(const std::string& path,
                                                                      VLErrorRef* error) {
    std::optional<std::string> lexical = lexicalPackageRelativePath(path);
    if (!lexical)
        return nullptr;
    auto owner = this->owner();
    // A manager that outlived its runtime refuses package files rather than read them unchecked.
    const VLValue digests = owner ? owner->packageDigests() : VLValue(VLDictionary());
    // Inside the package by its text, it must be inside by what the disk stores too: a link out of the
    // package is never read, digests or not. Without digests, a path that opens nothing is left to the
    // caller, which reports it missing.
    std::optional<StoredLocation> location = storedPackageLocation(path);
    // Inside the package on disk but no digests: a plain file, read by the caller.
    if (location && digests.isNil())
        return nullptr;
    // No digests and nothing opens: left to the caller, which reports it missing.
    if (!location && digests.isNil() && !VLStoredPath(path))
        return nullptr;
    // A path that leads out of the package by its links has no location, finds no digest, and
    // fails below.
    const VLValue& digest = location ? digests[location->relativePath] : VLValue::nil();
    if (!digest.isData()) {
        if (error)
            *error =
                fileError(2, "Not a file of the package: %@", location ? location->relativePath : *lexical);
        return nullptr;
    }
    // The stored path, so that what is opened is what was resolved.
    return VLCheckedFile::create(location->storedPath, digest.dataValue(), error);
}

bool VLFileSystemManager::reserveBytes(int64_t bytes, const std::string& root) {
    auto owner = this->owner();
    const uint64_t quota = owner ? owner->dataQuota() : 0;
    // Without a quota or a root every reservation succeeds and nothing is counted.
    if (quota == 0 || root.empty())
        return true;
    return LocationUsage::shared().reserve(bytes, root, quota);
}

void VLFileSystemManager::invalidateUsageOfLocationRoot(const std::string& root) {
    LocationUsage::shared().invalidate(root);
}

void VLFileSystemManager::runtimeDidTerminate() {
    // Set before the path is read, so rootOfHost running at the same time stops making roots.
    _terminated = true;
    // A root is made only after its path was asked for, and no root is made once terminated.
    std::string directory;
    {
        std::lock_guard guard(_lock);
        // Copied under the lock; the removal is posted without holding it.
        if (_temporaryDirectory)
            directory = *_temporaryDirectory;
    }
    if (directory.empty())
        return;
    // Captures only the path, not the manager, so the removal runs even if the manager is
    // destroyed first.
    runLoop()->thread()->post([directory] {
        std::error_code error;
        fs::remove_all(directory, error);
    });
}
