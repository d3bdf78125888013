/*
 * Receives an HTTP session's task events and passes them to VLNetworkJSBinding through _hop. Body
 * bytes are held per task in a Body entry: normally packed into pieces passed on when full or once
 * kGatheringTime has passed since the last one, but once gatherWholeBody has asked for a task,
 * everything from then on goes into one piece, up to kMaximumGatheredBytes, passed on at
 * completion. Those requests live in a set under _wholeLock, with an atomic count letting the data
 * path skip the lock when there are none.
 */
#include "Modules/Network/VLNetworkSessionDelegate.h"

#include "Core/Runtime/VLRuntime.h"
#include "Modules/Network/VLNetworkBodyBuffers.h"
#include "Platform/Foundation/VLGlobalQueue.h"
#include "Platform/Network/VLHTTPDataTask.h"

#include <algorithm>
#include <new>

void VLNetworkSessionDelegate::willPerformRedirection(VLHTTPDataTask&, const VLHTTPResponse&,
                                                      const VLURL& location,
                                                      std::function<void(bool follow)> decide) {
    std::shared_ptr<VLRuntime> runtime = _runtime.lock();
    if (!runtime || runtime->isTerminated() || runtime->networkDenialForURL(location)) {
        decide(false);
        return;
    }
    if (!runtime->checksNetworkAddresses()) {
        decide(true);
        return;
    }
    // Name resolution runs on the global queue and decide is called from there; an empty host is
    // passed when the location has none.
    VLGlobalQueue::async([host = location.host().value_or(""), decide = std::move(decide)] {
        decide(!VLRuntime::hostResolvesToLocalNetwork(host));
    });
}

bool VLNetworkSessionDelegate::didReceiveResponse(VLHTTPDataTask& task, const VLHTTPResponse& response) {
    _bodies[task.taskIdentifier()].expectedLength = response.expectedContentLength();
    _hop.now([taskIdentifier = task.taskIdentifier(), response](VLNetworkJSBinding& binding) mutable {
        binding.taskDidReceiveResponse(taskIdentifier, std::move(response));
    });
    return true;
}

void VLNetworkSessionDelegate::didReceiveData(VLHTTPDataTask& task, std::span<const uint8_t> data) {
    Body& body = _bodies[task.taskIdentifier()];
    // Asked at each chunk until a whole-body request is taken; after that body.whole skips the
    // look.
    if (!body.whole && takesWholeBody(task.taskIdentifier()))
        startGathering(task, body);
    body.received += data.size();
    // When gather gives up, these same bytes fall through to the piece path below.
    if (body.whole && gather(task, body, data))
        return;
    while (!data.empty()) {
        if (!body.piece)
            body.piece = std::make_shared<VLNetworkBodyBuffers::Piece>(body.capacity);
        // append answers how many bytes fit; a full piece is passed on and the rest goes into a
        // new one.
        data = data.subspan(body.piece->append(data));
        if (body.piece->isFull())
            passOn(task, body);
    }
}

void VLNetworkSessionDelegate::didReceiveAvailableData(VLHTTPDataTask& task) {
    const auto found = _bodies.find(task.taskIdentifier());
    // A whole body waits for its end.
    if (found == _bodies.end() || found->second.whole || !found->second.piece)
        return;
    Body& body = found->second;
    // With the last pass at time t, a partial piece waits until t plus kGatheringTime, and the
    // task is asked to call again then.
    const VLHTTPDataTask::Clock::time_point due = body.passedOn + kGatheringTime;
    if (VLHTTPDataTask::Clock::now() >= due)
        passOn(task, body);
    else
        task.callAvailableDataAgainAt(due);
}

void VLNetworkSessionDelegate::passOnHeld(VLHTTPDataTask& task) {
    if (const auto found = _bodies.find(task.taskIdentifier()); found != _bodies.end())
        passOn(task, found->second);
}

void VLNetworkSessionDelegate::passOn(VLHTTPDataTask& task, Body& body) {
    if (!body.piece)
        return;
    // A gathered piece's bytes left the window as they came.
    const size_t inFlight = body.whole ? 0 : body.piece->length();
    // The prefix tells the binding how many leading zero bytes of a gathered piece stand for
    // earlier pieces.
    const size_t prefix = body.whole ? body.prefix : 0;
    // After a gathered piece packing restarts at the block size; otherwise nextCapacity picks the
    // next size from the piece just filled.
    body.capacity = body.whole
                        ? VLNetworkBodyBuffers::kBlockSize
                        : VLNetworkBodyBuffers::nextCapacity(body.piece->capacity(), body.piece->length());
    body.passedOn = VLHTTPDataTask::Clock::now();
    _hop.now([task = task.shared_from_this(), piece = std::move(body.piece), inFlight, prefix](
                 VLNetworkJSBinding& binding) { binding.taskDidReceiveData(task, piece, inFlight, prefix); });
}

void VLNetworkSessionDelegate::didComplete(VLHTTPDataTask& task, const VLErrorRef& error) {
    // Held bytes go on before the completion call is queued.
    passOnHeld(task);
    _bodies.erase(task.taskIdentifier());
    if (_wholeRequestCount.load(std::memory_order_relaxed) > 0) {
        std::lock_guard guard(_wholeLock);
        _wholeRequests.erase(task.taskIdentifier());
        // A request that came after its task's end stays no longer than the last body.
        if (_bodies.empty())
            _wholeRequests.clear();
        _wholeRequestCount.store(_wholeRequests.size(), std::memory_order_relaxed);
    }
    _hop.now([taskIdentifier = task.taskIdentifier(), error](VLNetworkJSBinding& binding) {
        binding.taskDidComplete(taskIdentifier, error);
    });
}

void VLNetworkSessionDelegate::gatherWholeBody(uint64_t taskIdentifier) {
    std::lock_guard guard(_wholeLock);
    _wholeRequests.insert(taskIdentifier);
    _wholeRequestCount.store(_wholeRequests.size(), std::memory_order_relaxed);
}

bool VLNetworkSessionDelegate::takesWholeBody(uint64_t taskIdentifier) {
    // A request missed here is seen at the next piece, as one made just after the look would be.
    if (_wholeRequestCount.load(std::memory_order_relaxed) == 0)
        return false;
    std::lock_guard guard(_wholeLock);
    // A request is taken once; later chunks of the task keep gathering through body.whole.
    const bool taken = _wholeRequests.erase(taskIdentifier) > 0;
    _wholeRequestCount.store(_wholeRequests.size(), std::memory_order_relaxed);
    return taken;
}

void VLNetworkSessionDelegate::startGathering(VLHTTPDataTask& task, Body& body) {
    // What came before goes on first, in its own piece.
    passOn(task, body);
    body.whole = true;
    // received does not yet count the current chunk: with 3000 bytes before and a 1000-byte chunk,
    // prefix is 3000 and the gathered piece starts with 3000 zero bytes, then the chunk.
    body.prefix = size_t(body.received);
}

bool VLNetworkSessionDelegate::gather(VLHTTPDataTask& task, Body& body, std::span<const uint8_t> data) {
    // Without a piece, the gathered length is the prefix, since a new piece starts with that many
    // zeros.
    const size_t length = body.piece ? body.piece->length() : body.prefix;
    if (length + data.size() > kMaximumGatheredBytes) {
        // Too large to read whole: the reader fails it once the pieces tell it so.
        passOn(task, body);
        body.whole = false;
        return false;
    }
    try {
        if (!body.piece) {
            // The rest of an announced body after room for what came before: its pages are touched only as it
            // comes.
            const uint64_t announced =
                body.expectedLength > 0 && uint64_t(body.expectedLength) > body.received
                    ? uint64_t(body.expectedLength) - body.received + data.size()
                    : 0;
            body.piece = std::make_shared<VLNetworkBodyBuffers::Piece>(size_t(std::clamp<uint64_t>(
                body.prefix + announced, body.prefix + std::max(data.size(), body.capacity),
                kMaximumGatheredBytes)));
            // Room for what came before, cleared: the reader fills it in.
            body.piece->appendZeros(body.prefix);
        } else if (body.piece->capacity() - length < data.size()) {
            // Doubles, or grows just enough when doubling falls short, capped at the maximum: a 64
            // KiB piece holding 60 KiB with an 8 KiB chunk grows to 128 KiB when the maximum is
            // larger.
            body.piece->grow(
                std::min(std::max(body.piece->capacity() * 2, length + data.size()), kMaximumGatheredBytes));
        }
    } catch (const std::bad_alloc&) {
        // Out of memory ends gathering the same way as a body that is too large.
        passOn(task, body);
        body.whole = false;
        return false;
    }
    body.piece->append(data);
    // Counted as consumed now, which is why passOn reports nothing in flight for a gathered piece.
    task.consumeBody(data.size());
    return true;
}
