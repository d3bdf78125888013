#pragma once

#include "Platform/Foundation/VLError.h"
#include "Platform/Network/VLHTTPRequest.h"
#include "Platform/Network/VLHTTPResponse.h"

#include <curl/curl.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

class VLHTTPSession;
class VLHTTPSessionDelegate;

// One request of an HTTP session and its transfer, redirects included. Made suspended: resume() starts
// it, suspend() holds it (no more of the body is handed on until the next resume()), cancel() ends it,
// each from any thread. The identifier and the request never change; everything else belongs to the
// session's thread, except the count of body bytes not yet consumed (atomic).
class VLHTTPDataTask final : public std::enable_shared_from_this<VLHTTPDataTask> {
public:
    using Clock = std::chrono::steady_clock;

    // Redirects followed before the next one fails the task.
    static constexpr int kMaximumRedirects = 16;

    ~VLHTTPDataTask();
    VLHTTPDataTask(const VLHTTPDataTask&) = delete;
    VLHTTPDataTask& operator=(const VLHTTPDataTask&) = delete;

    uint64_t taskIdentifier() const { return _identifier; }
    const VLHTTPRequest& originalRequest() const { return _request; }
    // The URL being fetched: the request's, then each followed redirect's. Session thread.
    const VLURL& currentURL() const { return _currentURL; }

    // Starts the task, or takes back a suspend(). Does nothing while it runs.
    void resume();
    // Holds the task until the next resume(): a task not started yet stays so, a running transfer
    // stops reading before the next piece of its body (on the session's thread, the very next one).
    // Does nothing while it is held.
    void suspend();
    // Ends the task as cancelled unless it has completed; no data is handed on after this returns
    // (a piece being handed on during the call goes to its end).
    void cancel();
    // Held: never resumed, or suspended since the last resume(). Any thread.
    bool isSuspended() const { return _suspended.load(); }
    // Body bytes handed to the delegate and not consumed yet, and whether the transfer waits for room.
    uint64_t unconsumedBodyBytes() const { return _unconsumedBytes.load(); }
    bool waitsForRoom() const { return _waitsForRoom.load(); }
    // Gives back body bytes that the delegate was handed, for a request with a maximum of unconsumed
    // bytes; a transfer that waited for room goes on once half the maximum is free.
    void consumeBody(size_t byteCount);
    // For a delegate that keeps pieces back at the end of a pass: didReceiveAvailableData comes again by
    // that time even when nothing more arrives, unless the task ends first. The earliest time asked for
    // holds until the next call. Session thread.
    void callAvailableDataAgainAt(Clock::time_point time);

private:
    friend class VLHTTPSession;

    VLHTTPDataTask(std::weak_ptr<VLHTTPSession> session, uint64_t identifier, VLHTTPRequest request);

    // Session thread.
    std::shared_ptr<VLHTTPSessionDelegate> delegate() const;
    void resumeNow();
    void start();
    void startLocal();
    void cancelNow();
    void startHop();
    void beginTransfer(const std::optional<std::vector<VLNetworkAddress>>& addresses);
    bool configureTransfer(const std::optional<std::vector<VLNetworkAddress>>& addresses);
    void configureMethod();
    curl_slist* makeHeaderList() const;
    void transferDidEnd(CURLcode result);
    void redirect();
    void followRedirect(const VLURL& location);
    void complete(const VLErrorRef& error);
    void releaseHandle();
    bool headerLine(std::string_view line);
    bool headersEnded();
    VLErrorRef errorFor(CURLcode result) const;
    // Whether a piece of the body of that length may be handed on now; counts it when so.
    bool admitBody(size_t length);
    bool hasRoomFor(size_t length) const;
    // Takes up the body again after a hold ended, if nothing else holds it.
    void continueBody();
    // Keeps a piece that may not be handed on now; false when that would hold too much.
    bool holdBody(std::span<const uint8_t> piece);
    // Hands on the pieces held while there is room.
    void handOnHeldBody();
    void windowDidOpen();
    void pumpLocalBody();
    // Tells the delegate that what arrived in this pass of the session is handed on, or that the time it
    // asked for has come.
    void endDataPass();
    // When the delegate asked to be told again; nothing when it did not.
    std::optional<Clock::time_point> availableDataCallTime() const { return _availableDataCall; }

    static size_t onHeader(char* bytes, size_t size, size_t count, void* task);
    static size_t onData(char* bytes, size_t size, size_t count, void* task);
    static curl_socket_t onOpenSocket(void* task, curlsocktype purpose, curl_sockaddr* address);

    const std::weak_ptr<VLHTTPSession> _session;
    const uint64_t _identifier;
    const VLHTTPRequest _request;
    std::atomic<bool> _cancelled{false};
    std::atomic<bool> _suspended{true};
    // Body bytes handed on and not yet consumed, and whether the transfer waits for room: any thread.
    std::atomic<uint64_t> _unconsumedBytes{0};
    std::atomic<bool> _waitsForRoom{false};

    // Session thread.
    bool _started = false;
    bool _running = false;
    bool _completed = false;
    VLURL _currentURL;
    // What the current hop sends: a redirect may turn the request into a GET without a body.
    std::string _method;
    std::shared_ptr<const VLData> _body;
    bool _dropsBodyHeaders = false;
    CURL* _handle = nullptr;
    bool _inTransfer = false;
    // The session while it runs a transfer of the task, which it outlives (its thread calls the task).
    VLHTTPSession* _transferSession = nullptr;
    // The transfer was paused: by the write callback, which left libcurl the piece, or after a pass
    // that left pieces in _heldBody.
    bool _transferPaused = false;
    // libcurl decodes the body (a Content-Encoding that the session asked it to decode).
    bool _decodesBody = false;
    // Pieces of a decoded body that came while the body was held: libcurl is not asked to keep them,
    // since it keeps at most 64 MiB of a paused transfer and one read can decode to more. The transfer
    // is paused after the pass that brought them, and goes on once they are handed on.
    std::deque<VLData> _heldBody;
    size_t _heldBytes = 0;
    // A transfer that ended well while pieces were held completes once they are handed on.
    bool _endsOnceHeldBodyIsOut = false;
    // Pieces were handed on since the session's last pass.
    bool _receivedInPass = false;
    std::optional<Clock::time_point> _availableDataCall;
    curl_slist* _headerList = nullptr;
    curl_slist* _resolveList = nullptr;
    int _redirects = 0;
    // The head being received; a block of 1xx heads is skipped.
    long _statusCode = 0;
    VLHTTPResponse::Headers _headers;
    size_t _headerBytes = 0;
    // The head or the body was refused and the transfer ended for it; _errorBuffer says why.
    bool _refused = false;
    bool _responseDelivered = false;
    std::optional<VLHTTPResponse> _redirectResponse;
    std::optional<VLURL> _redirectLocation;
    char _errorBuffer[CURL_ERROR_SIZE] = {};
    // A data: URL's body and how much of it was handed on.
    bool _isLocal = false;
    VLData _localBody;
    size_t _localOffset = 0;
};
