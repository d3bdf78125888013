#pragma once

#include "Modules/Network/VLNetworkBodyBuffers.h"
#include "Modules/Network/VLNetworkJSBinding.h"
#include "Platform/Network/VLHTTPDataTask.h"
#include "Platform/Network/VLHTTPSessionDelegate.h"

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <set>

class VLRuntime;

// The delegate of the Network binding's session: it judges redirects by the runtime's network policy
// and hands responses, data (gathered, below) and ends to the binding on its JavaScript thread. Holds the
// binding and the runtime weakly. Every method runs on the session's thread, but gatherWholeBody().
class VLNetworkSessionDelegate final : public VLHTTPSessionDelegate {
public:
    // The most of a body gathered whole: what a script reads whole at most.
    static constexpr size_t kMaximumGatheredBytes = 256 * 1024 * 1024;
    // How long a body that streams gathers before a piece that is not full goes on: far below what a
    // script could tell, and long enough for a fast body to fill its blocks rather than send a hop to the
    // JavaScript thread for each pass of the session.
    static constexpr std::chrono::milliseconds kGatheringTime{2};

    VLNetworkSessionDelegate(VLNetworkJSBinding::Hop hop, std::weak_ptr<VLRuntime> runtime)
        : _hop(std::move(hop)), _runtime(std::move(runtime)) {}

    // Refused when the runtime is gone or terminated, when the policy denies the new URL, or when the
    // runtime checks addresses and the new host resolves into the local network (judged away from the
    // session's thread); otherwise followed.
    void willPerformRedirection(VLHTTPDataTask& task, const VLHTTPResponse& response, const VLURL& location,
                                std::function<void(bool follow)> decide) override;
    bool didReceiveResponse(VLHTTPDataTask& task, const VLHTTPResponse& response) override;
    // Gathers the pieces of a body into the blocks of VLNetworkBodyBuffers, passed on when full, or when
    // the session has handed on what had arrived and kGatheringTime has passed since the body's last
    // piece went (at once for a body that comes in bursts further apart; by then for one that streams):
    // one hop and one ArrayBuffer for many of libcurl's pieces. Each body's blocks grow and shrink with
    // what its pieces bring.
    void didReceiveData(VLHTTPDataTask& task, std::span<const uint8_t> data) override;
    void didReceiveAvailableData(VLHTTPDataTask& task) override;
    void didComplete(VLHTTPDataTask& task, const VLErrorRef& error) override;

    // The rest of the task's body goes to a reader that takes it whole: it gathers in one piece, sized
    // by the announced length, passed on at the end (or once it holds kMaximumGatheredBytes), which
    // spares the reader joining the pieces. The piece begins with room for the bytes passed on before,
    // which the reader fills in. Its bytes leave the task's window as they come, since nothing reads
    // them before the end. Any thread; the task has had its response.
    void gatherWholeBody(uint64_t taskIdentifier);

private:
    // A task's piece being gathered, and the capacity its next piece takes; the length the response
    // announced (-1: none) and the bytes received, and whether the piece takes the whole rest of the body
    // after room for the bytes before it.
    struct Body {
        std::shared_ptr<VLNetworkBodyBuffers::Piece> piece;
        size_t capacity = VLNetworkBodyBuffers::kSmallestBlockSize;
        int64_t expectedLength = -1;
        uint64_t received = 0;
        bool whole = false;
        size_t prefix = 0;
        // When the last piece went on.
        VLHTTPDataTask::Clock::time_point passedOn;
    };

    // Passes on what the task's body holds.
    void passOnHeld(VLHTTPDataTask& task);
    void passOn(VLHTTPDataTask& task, Body& body);
    // Whether the reader asked for the task's body whole since the last look.
    bool takesWholeBody(uint64_t taskIdentifier);
    void startGathering(VLHTTPDataTask& task, Body& body);
    // False when the piece cannot grow for the bytes: they go on as pieces of their own.
    bool gather(VLHTTPDataTask& task, Body& body, std::span<const uint8_t> data);

    const VLNetworkJSBinding::Hop _hop;
    const std::weak_ptr<VLRuntime> _runtime;
    // The session's thread: each task's body being gathered.
    std::map<uint64_t, Body> _bodies;
    std::mutex _wholeLock; // guards the set below; any thread
    // Tasks whose readers asked for whole bodies, until the session's thread has looked.
    std::set<uint64_t> _wholeRequests;
    // The set's size, written under the lock by any thread: the session's thread reads it without the lock
    // on each piece and takes the lock only when a request waits, which few bodies have.
    std::atomic<size_t> _wholeRequestCount{0};
};
