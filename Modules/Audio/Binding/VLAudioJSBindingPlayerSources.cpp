/*
 * Loads a script-given source into an audio player. loadPlayer resets the record's playback state
 * and resolves the string through _resolveSource: http(s) URLs pass the network policy and become
 * media URLs, and other schemes must name a regular file, which is opened as a package file. _load
 * counts the load and follows it with a fence through the main queue. A remote source waits in
 * pendingURL for an address check when the runtime asks for one. Failures arrive later as "error"
 * events with code 4, and each later callback checks loads or pendingURL so that only the player's
 * latest load acts.
 */
#include "Core/Engine/RunLoop/VLQueueSupport.h"
#include "Core/Runtime/VLFileSystemManager.h"
#include "Core/Runtime/VLRemoteResource.h"
#include "Core/Runtime/VLRuntime.h"
#include "Modules/Audio/Binding/VLAudioJSArguments.h"
#include "Modules/Audio/Binding/VLAudioJSBinding.h"
#include "Modules/Audio/Player/VLAudioPlayer.h"
#include "Platform/Foundation/VLFileURL.h"
#include "Platform/Foundation/VLStringWithFormat.h"
#include "Platform/Foundation/VLUnicode.h"

#include <filesystem>

namespace {

// A refused inline source is quoted whole below 65 UTF-16 units, else by its first 64 and "…".
std::string VLAudioQuotedSource(const std::string& source) {
    constexpr size_t kLongest = 64;
    // For example, a 70-unit source is quoted as its first 64 units followed by "…".
    if (VLUTF16Length(source) <= kLongest)
        return source;
    // 64 units never take more than 256 bytes of UTF-8.
    const std::u16string prefix = VLUTF16FromUTF8(std::string_view(source).substr(0, kLongest * 4));
    return VLUTF8FromUTF16(std::u16string_view(prefix).substr(0, kLongest)) + "…";
}

bool VLAudioIsHTTP(const std::string& scheme) {
    return scheme == "http" || scheme == "https";
}

VLValue VLAudioLoadError(const std::string& message) {
    return VLDictionary{{"code", 4}, {"message", message}};
}

// A source refused for a reason of the policy's or the file system manager's.
std::string VLAudioLoadFailure(const std::string& source, const std::string& reason) {
    return VLStringWithFormat("Can't load %@: %@", source, reason);
}

std::string VLAudioMissingFileFailure(const std::string& source) {
    return VLStringWithFormat("Can't load %@: the file doesn't exist", source);
}

} // namespace

// Argument 1 is the source. Every path answers with nullptr, and outcomes reach the script through
// the listener.
JSValueRef VLAudioJSBinding::loadPlayer(JSContextRef ctx, size_t argc, const JSValueRef argv[], JSValueRef*) {
    uint32_t id = 0;
    VLAudioPlayerRecord* record = _player(ctx, argc, argv, &id);
    if (!record)
        return nullptr;
    const std::optional<std::string> source = VLAudioString(ctx, argc, argv, 1);
    // Clearing pendingURL makes the completion of an earlier address check return without acting,
    // because it compares its pending URL.
    record->playing = false;
    record->pausedBySuspension = false;
    record->pendingURL = nullptr;
    // A missing or empty source unloads the player and reports nothing.
    if (!source || source->empty()) {
        _load(id, *record, std::nullopt);
        return nullptr;
    }
    const VLURL given(*source);
    std::shared_ptr<VLPackageFile> packageFile;
    std::string failure;
    const std::optional<VLURL> url = _resolveSource(*source, packageFile, failure);
    // The player is unloaded before the failure is queued, so the error comes from a player with
    // no source.
    if (!url) {
        _load(id, *record, std::nullopt);
        _sendLoadFailure(id, *record, failure);
        return nullptr;
    }
    // Remoteness is judged from the scheme the script gave, not from the resolved URL.
    const bool remote = VLAudioIsHTTP(given.lowercaseScheme());
    if (!remote)
        record->packageFile = packageFile;
    std::shared_ptr<VLRuntime> runtime = _runtime();
    // The player is unloaded now; the real load follows the address check.
    if (remote && runtime && runtime->checksNetworkAddresses()) {
        _load(id, *record, std::nullopt);
        _checkAddressThenLoad(id, *record, given, *url, *source);
        return nullptr;
    }
    _load(id, *record, url, record->packageFile);
    return nullptr;
}

// The checks run in order: no runtime, http(s) policy, refused data and blob schemes, the file
// lookup, then the package refusal. Every refusal fills failure and returns nothing.
std::optional<VLURL> VLAudioJSBinding::_resolveSource(const std::string& source,
                                                      std::shared_ptr<VLPackageFile>& packageFile,
                                                      std::string& failure) const {
    const VLURL url(source);
    const std::string scheme = url.lowercaseScheme();
    std::shared_ptr<VLRuntime> runtime = _runtime();
    if (!runtime) {
        failure = VLAudioMissingFileFailure(source);
        return std::nullopt;
    }
    if (VLAudioIsHTTP(scheme)) {
        if (std::optional<std::string> denial = runtime->networkDenialForURL(url)) {
            failure = VLAudioLoadFailure(source, *denial);
            return std::nullopt;
        }
        return VLRemoteResource::mediaURLForURL(url, VLRemoteResource::checkForRuntime(runtime));
    }
    if (scheme == "data" || scheme == "blob") {
        failure = VLStringWithFormat("Can't load %@: only package files and http(s) URLs are supported",
                                     VLAudioQuotedSource(source));
        return std::nullopt;
    }
    VLFileSystemManager& files = *runtime->fileSystemManager();
    const VLFile file = files.fileAtURL(url);
    std::error_code error;
    // The error_code overload turns file system errors into "doesn't exist" instead of throwing.
    if (!file.path || file.path->empty() || !std::filesystem::is_regular_file(*file.path, error)) {
        failure = VLAudioMissingFileFailure(source);
        return std::nullopt;
    }
    VLErrorRef refusal;
    packageFile = files.packageFileAtPath(*file.path, &refusal);
    if (refusal) {
        failure = VLAudioLoadFailure(source, refusal->localizedDescription());
        return std::nullopt;
    }
    return VLFileURLWithPath(*file.path);
}

void VLAudioJSBinding::_load(uint32_t id, VLAudioPlayerRecord& record, const std::optional<VLURL>& url,
                             std::shared_ptr<VLPackageFile> packageFile) {
    // The load number lets later callbacks tell whether the load they belong to is still the
    // latest.
    const uint64_t load = ++record.loads;
    record.hasSource = url.has_value();
    // Work is held only while a real source loads; an unload ends any earlier hold by replacing
    // it.
    record.loading = url ? _beginWork(false) : nullptr;
    // A load stops the sound: the player waits for the next play.
    record.sounding = nullptr;
    record.seeking = nullptr;
    record.player->loadURL(url, std::move(packageFile));
    // The fence follows the load through the main queue, behind whatever the player sent before it.
    VLExecuteOnMainQueue([hop = _hop(), id, load] {
        hop.now([id, load](VLAudioJSBinding& binding) {
            const auto found = binding._players.find(id);
            // fencedLoads only moves forward, so a fence that arrives late cannot lower it.
            if (found != binding._players.end() && found->second->fencedLoads < load)
                found->second->fencedLoads = load;
        });
    });
}

void VLAudioJSBinding::_checkAddressThenLoad(uint32_t id, VLAudioPlayerRecord& record, const VLURL& given,
                                             const VLURL& url, const std::string& source) {
    std::shared_ptr<VLRuntime> runtime = _runtime();
    // The shared pointer's identity marks this check; a newer load replaces it or clears
    // pendingURL.
    auto pending = std::make_shared<const VLURL>(url);
    record.pendingURL = pending;
    record.hasSource = true;
    record.loading = _beginWork(false);
    // The completion comes on the JavaScript thread; only the latest load of the player acts on it.
    runtime->checkNetworkAddressOfURL(given, [hop = _hop(), id, pending,
                                              source](const std::optional<std::string>& denial) {
        hop.now([id, pending, source, denial](VLAudioJSBinding& binding) {
            const auto found = binding._players.find(id);
            if (found == binding._players.end() || found->second->pendingURL != pending)
                return;
            VLAudioPlayerRecord& record = *found->second;
            record.pendingURL = nullptr;
            if (!denial) {
                // An allowed address starts the ordinary load, which takes over the work held
                // since the check began.
                binding._load(id, record, *pending);
                return;
            }
            // A denied address ends the work begun for the check and reports the error to the
            // listener.
            record.hasSource = false;
            record.endWork();
            binding._callListener(record.listener, "event",
                                  VLArray{"error", VLAudioLoadError(VLAudioLoadFailure(source, *denial))});
        });
    });
}

// The loads count captured now makes the event drop if another load starts first; the held work
// keeps the run open until the callback has run.
void VLAudioJSBinding::_sendLoadFailure(uint32_t id, const VLAudioPlayerRecord& record,
                                        const std::string& message) {
    // Never inside loadPlayer; a tool running the widget waits for it.
    _performOnJSThreadLater([id, load = record.loads, message,
                             work = _beginWork(false)](VLAudioJSBinding& binding) {
        const auto found = binding._players.find(id);
        if (found == binding._players.end() || found->second->loads != load)
            return;
        binding._callListener(found->second->listener, "event", VLArray{"error", VLAudioLoadError(message)});
    });
}
