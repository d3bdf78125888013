/*
 * Fetches remote resources under a per-runtime URL check. A whole body comes through the shared
 * session, within a size limit and a time limit, either asynchronously or by blocking a thread
 * other than the session's. For media, the real URL is registered under a fresh media-scheme URL
 * in a process-wide table. Looking up that URL later gives a loader, and from it a media item
 * reading through a VLRemoteMediaByteSource.
 */
#include "Core/Runtime/VLRemoteResource.h"

#include "Core/Engine/Support/VLProduct.h"
#include "Core/Runtime/VLNetworkPolicy.h"
#include "Core/Runtime/VLRemoteError.h"
#include "Core/Runtime/VLRemoteMediaByteSource.h"
#include "Core/Runtime/VLRemoteMediaLoader.h"
#include "Core/Runtime/VLRemoteMediaSource.h"
#include "Core/Runtime/VLRemoteSession.h"
#include "Core/Runtime/VLRuntime.h"
#include "Platform/Foundation/VLDelayScheduler.h"
#include "Platform/Foundation/VLDispatchQueue.h"
#include "Platform/Foundation/VLGlobalQueue.h"
#include "Platform/Foundation/VLHugePages.h"
#include "Platform/Foundation/VLStringWithFormat.h"
#include "Platform/Foundation/VLUUID.h"
#include "Platform/Media/VLMediaItem.h"
#include "Platform/Network/VLHTTPDataTask.h"

#include <unistd.h>

#include <condition_variable>
#include <map>
#include <mutex>

namespace {

// How long a download may take, arriving bytes or not.
constexpr double kDownloadTimeLimit = 120.0;
// Media URLs kept at most; the table starts over when full.
constexpr size_t kMediaSourceLimit = 256;

// The media URLs of the process; any thread, under the mutex. Never destroyed.
struct MediaSources {
    std::mutex lock;
    // Keyed by the media URL's absolute string; each value holds the real URL and its check.
    std::map<std::string, VLRemoteMediaSource> sources;

    static MediaSources& shared() {
        // Never freed, so lookups stay usable while static objects are destroyed at exit.
        static MediaSources* table = new MediaSources();
        return *table;
    }
};

// Where download time-outs fire. Never destroyed.
const std::shared_ptr<VLDispatchQueue>& timeoutQueue() {
    // Created on first use and never freed, like the table above.
    static const std::shared_ptr<VLDispatchQueue>* queue = new std::shared_ptr<VLDispatchQueue>(
        VLDispatchQueue::create(VLStringWithFormat("%@.remote-timeout", kVLReverseDomainPrefix)));
    return *queue;
}

} // namespace

VLRemoteCheck VLRemoteResource::checkForRuntime(const std::shared_ptr<VLRuntime>& runtime) {
    // The checks hold the runtime weakly, so they do not keep it alive; each refuses once the
    // runtime is gone or terminated.
    std::weak_ptr<VLRuntime> weakRuntime = runtime;
    VLRemoteCheck::URLCheck check = [weakRuntime](const VLURL& url) -> std::optional<std::string> {
        std::shared_ptr<VLRuntime> runtime = weakRuntime.lock();
        if (!runtime || runtime->isTerminated())
            return VLStringWithFormat("the content stopped");
        const std::string scheme = url.lowercaseScheme();
        if (scheme != "http" && scheme != "https")
            return VLStringWithFormat("only http and https URLs can be reached");
        if (std::optional<std::string> denial = runtime->networkDenialForURL(url))
            return denial;
        // The host name is judged here. When address checks are on, the second check below judges
        // each address handed to it as well.
        if (runtime->checksNetworkAddresses() &&
            VLRuntime::hostResolvesToLocalNetwork(url.host().value_or("")))
            return VLLocalNetworkAddressDenial(url);
        return std::nullopt;
    };
    // With no runtime or no address checking, only the URL check is installed.
    if (!runtime || !runtime->checksNetworkAddresses())
        return VLRemoteCheck(std::move(check));
    VLRemoteCheck::AddressCheck addressCheck =
        [weakRuntime](const VLURL& url, const VLNetworkAddress& address) -> std::optional<std::string> {
        std::shared_ptr<VLRuntime> runtime = weakRuntime.lock();
        if (!runtime || runtime->isTerminated())
            return VLStringWithFormat("the content stopped");
        if (VLNetworkAddressIsLocal(address))
            return VLLocalNetworkAddressDenial(url);
        return std::nullopt;
    };
    return VLRemoteCheck(std::move(check), std::move(addressCheck));
}

std::shared_ptr<VLRemoteDownload>
VLRemoteResource::downloadDataWithContentsOfURL(const VLURL& url, VLRemoteCheck check, uint64_t maximumLength,
                                                VLRemoteDownload::Completion completion) {
    auto download = std::make_shared<VLRemoteDownload>(std::move(completion));
    // The blocks run on the session's thread, one at a time: the buffer and the stored error need no lock.
    auto buffer = std::make_shared<VLData>();
    auto storedError = std::make_shared<VLErrorRef>();
    auto task = std::make_shared<VLRemoteTask>();
    task->check = std::move(check);
    // A status outside 200..299 or an announced length over maximumLength is stored and answered
    // with false. The completion then reports the stored error in place of the session's own.
    task->response = [url, maximumLength, storedError, buffer](const VLHTTPResponse& response) {
        const long status = response.statusCode();
        if (status < 200 || status > 299) {
            *storedError = VLMakeRemoteError(url, VLStringWithFormat("the server answered %ld", status));
            return false;
        }
        const int64_t expected = response.expectedContentLength();
        // Example: with a maximum of 1,000,000, a Content-Length of 2,000,000 fails before any
        // body arrives. An unknown length of -1 passes and is left to the chunk check.
        if (expected >= 0 && uint64_t(expected) > maximumLength) {
            *storedError = VLMakeRemoteError(url, "it's too large");
            return false;
        }
        // One allocation for an announced body, instead of a copy at each doubling.
        if (expected > 0)
            VLReserveInHugePages(*buffer, size_t(expected));
        return true;
    };
    task->data = [url, maximumLength, buffer, storedError,
                  weakDownload = std::weak_ptr(download)](std::span<const uint8_t> chunk) {
        // Once an error is stored, later chunks are ignored.
        if (*storedError)
            return;
        // The second test catches the sum wrapping around past the largest size_t.
        if (buffer->size() + chunk.size() <= maximumLength &&
            buffer->size() + chunk.size() >= buffer->size()) {
            buffer->insert(buffer->end(), chunk.begin(), chunk.end());
            return;
        }
        *storedError = VLMakeRemoteError(url, "it's too large");
        // The buffer is released at once, and the download is failed now rather than when the task
        // ends.
        buffer->clear();
        buffer->shrink_to_fit();
        if (std::shared_ptr<VLRemoteDownload> download = weakDownload.lock())
            download->fail(*storedError);
    };
    // The completion holds the download strongly until the task ends; a stored error wins over the
    // task's own.
    task->completion = [download, buffer, storedError](const VLErrorRef& error) {
        const VLErrorRef failure = *storedError ? *storedError : error;
        if (failure)
            download->finish(std::nullopt, failure);
        else
            download->finish(std::move(*buffer), nullptr);
    };
    download->setSessionTask(VLRemoteSession::shared()->start(VLHTTPRequest(url), std::move(task)));
    // The timer holds the download weakly, so a finished download is not kept alive for the whole
    // 120 seconds.
    VLDelayScheduler::shared()->after(
        kDownloadTimeLimit, timeoutQueue(), [url, weakDownload = std::weak_ptr(download)] {
            if (std::shared_ptr<VLRemoteDownload> download = weakDownload.lock())
                download->fail(VLMakeRemoteError(url, "it took too long"));
        });
    return download;
}

std::optional<VLData> VLRemoteResource::dataWithContentsOfURL(const VLURL& url, VLRemoteCheck check,
                                                              uint64_t maximumLength, VLErrorRef* error) {
    // The download's blocks run on the session's thread, so waiting there would block the thread
    // that must deliver the result.
    if (VLRemoteSession::shared()->isCurrent()) {
        if (error)
            *error = VLMakeRemoteError(url, "it can't be waited for on the download thread");
        return std::nullopt;
    }
    std::mutex lock;
    std::condition_variable finished;
    bool done = false;
    std::optional<VLData> result;
    VLErrorRef failure;
    // The completion captures these locals by reference, which holds only because the wait below
    // cannot return before the completion has run.
    std::shared_ptr<VLRemoteDownload> download =
        downloadDataWithContentsOfURL(url, std::move(check), maximumLength,
                                      [&](std::optional<VLData> data, const VLErrorRef& downloadError) {
                                          std::lock_guard guard(lock);
                                          result = std::move(data);
                                          failure = downloadError;
                                          done = true;
                                          finished.notify_all();
                                      });
    std::unique_lock guard(lock);
    // The predicate covers a completion that runs before the wait starts, and spurious wakeups.
    finished.wait(guard, [&] { return done; });
    if (error)
        *error = failure;
    return result;
}

VLURL VLRemoteResource::mediaURLForURL(const VLURL& url, VLRemoteCheck check) {
    const std::string extension = url.pathExtension();
    const std::string name = extension.empty() ? "media" : "media." + extension;
    // Each call makes a new host from a fresh identifier, so one remote URL registered twice gets
    // two entries. The extension is kept: "clip.mp4" gives a name of "media.mp4".
    VLURL mediaURL(VLStringWithFormat("%@://%@/%@", VLRemoteMediaScheme, VLUUID().UUIDString(), name));
    MediaSources& table = MediaSources::shared();
    std::lock_guard lock(table.lock);
    // When the table holds 256 entries, all of them are dropped, so media URLs handed out earlier
    // stop resolving and mediaLoaderForMediaURL returns null for them.
    if (table.sources.size() >= kMediaSourceLimit)
        table.sources.clear();
    table.sources.insert_or_assign(mediaURL.absoluteString(), VLRemoteMediaSource{url, std::move(check)});
    return mediaURL;
}

std::shared_ptr<VLRemoteMediaLoader> VLRemoteResource::mediaLoaderForMediaURL(const VLURL& mediaURL) {
    MediaSources& table = MediaSources::shared();
    std::lock_guard lock(table.lock);
    const auto found = table.sources.find(mediaURL.absoluteString());
    if (found == table.sources.end())
        return nullptr;
    // Each lookup makes a new loader with the stored URL and check; the entry stays in the table.
    return VLRemoteMediaLoader::create(found->second.URL, found->second.check);
}

std::shared_ptr<VLMediaItem> VLRemoteResource::playerItemWithMediaURL(const VLURL& mediaURL) {
    std::shared_ptr<VLRemoteMediaLoader> loader = mediaLoaderForMediaURL(mediaURL);
    if (!loader)
        return nullptr;
    // An unknown media URL gives no loader and so no item.
    return VLMediaItem::create(VLRemoteMediaByteSource::create(std::move(loader)));
}
