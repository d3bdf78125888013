#include "Modules/Network/VLNetworkSessionDelegate.h"

#include "Core/Runtime/VLRuntime.h"
#include "Modules/Network/VLNetworkBodyBuffers.h"
#include "Platform/Foundation/VLGlobalQueue.h"
#include "Platform/Network/VLHTTPDataTask.h"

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
    VLGlobalQueue::async([host = location.host().value_or(""), decide = std::move(decide)] {
        decide(!VLRuntime::hostResolvesToLocalNetwork(host));
    });
}

bool VLNetworkSessionDelegate::didReceiveResponse(VLHTTPDataTask& task, const VLHTTPResponse& response) {
    _hop.now([taskIdentifier = task.taskIdentifier(), response](VLNetworkJSBinding& binding) mutable {
        binding.taskDidReceiveResponse(taskIdentifier, std::move(response));
    });
    return true;
}

void VLNetworkSessionDelegate::didReceiveData(VLHTTPDataTask& task, std::span<const uint8_t> data) {
    Body& body = _bodies[task.taskIdentifier()];
    while (!data.empty()) {
        if (!body.piece)
            body.piece = std::make_shared<VLNetworkBodyBuffers::Piece>(body.capacity);
        data = data.subspan(body.piece->append(data));
        if (body.piece->isFull())
            passOn(task, body);
    }
}

void VLNetworkSessionDelegate::didReceiveAvailableData(VLHTTPDataTask& task) {
    passOn(task);
}

void VLNetworkSessionDelegate::passOn(VLHTTPDataTask& task) {
    if (const auto found = _bodies.find(task.taskIdentifier()); found != _bodies.end())
        passOn(task, found->second);
}

void VLNetworkSessionDelegate::passOn(VLHTTPDataTask& task, Body& body) {
    if (!body.piece)
        return;
    body.capacity = VLNetworkBodyBuffers::nextCapacity(body.piece->capacity(), body.piece->length());
    _hop.now([task = task.shared_from_this(), piece = std::move(body.piece)](VLNetworkJSBinding& binding) {
        binding.taskDidReceiveData(task, piece);
    });
}

void VLNetworkSessionDelegate::didComplete(VLHTTPDataTask& task, const VLErrorRef& error) {
    passOn(task);
    _bodies.erase(task.taskIdentifier());
    _hop.now([taskIdentifier = task.taskIdentifier(), error](VLNetworkJSBinding& binding) {
        binding.taskDidComplete(taskIdentifier, error);
    });
}
