// The request road of VLNetworkJSBinding: request(), loading by scheme, and the listener's calls.

#include "Modules/Network/VLNetworkJSBinding.h"

#include "Core/Engine/Binding/VLJSBindingContext.h"
#include "Core/Engine/Binding/VLJSBindingFunctions.h"
#include "Core/Engine/JS/VLJSAPILock.h"
#include "Core/Engine/JS/VLJSEngine.h"
#include "Core/Engine/JS/VLJSValueBridge.h"
#include "Core/Engine/Support/VLFileMIMEType.h"
#include "Core/Runtime/VLBlobURLStore.h"
#include "Core/Runtime/VLFileSystemManager.h"
#include "Core/Runtime/VLNetworkPolicy.h"
#include "Core/Runtime/VLRuntime.h"
#include "Modules/Network/VLNetworkError.h"
#include "Modules/Network/VLNetworkRequest.h"
#include "Modules/Network/VLNetworkRequestChecks.h"
#include "Modules/Network/VLNetworkStatusText.h"
#include "Platform/Foundation/VLStringWithFormat.h"
#include "Platform/Network/VLHTTPDataTask.h"
#include "Platform/Network/VLHTTPRequest.h"
#include "Platform/Network/VLHTTPSession.h"

namespace {

// Runs script's network requests: request() turns an options object into a VLNetworkRequest
// record, keyed by a numeric identifier that it returns at once, and routes the request by URL
// scheme. Files are read through the runtime's file system manager and object URLs through its
// blob store, while data: and http(s) URLs go through the HTTP session. For http(s), the runtime's
// network policy is checked first, and optionally a per-connection local-address filter and an
// asynchronous address check that holds the task until it ends. Session callbacks, local
// completions and failures all pass through dispatch, which holds calls while the request is
// paused or earlier calls wait, so the listener sees "response", "data" and "complete" in order.
// finish forgets the record before the "complete" call, and each listener call looks up a method
// by name under one API lock.
std::string stringOption(const VLDictionary& options, std::string_view key, std::string fallback) {
    const VLValue& value = options.get(key);
    return value.isString() ? value.stringValue() : fallback;
}

VLHTTPRequest::CachePolicy cachePolicyFor(const std::string& mode) {
    using Policy = VLHTTPRequest::CachePolicy;
    // For example, "no-cache" bypasses the cache, and an empty or unknown mode such as "default"
    // leaves the choice to the protocol.
    if (mode == "no-store" || mode == "reload" || mode == "no-cache")
        return Policy::reloadIgnoringCacheData;
    if (mode == "force-cache")
        return Policy::returnCacheDataElseLoad;
    if (mode == "only-if-cached")
        return Policy::returnCacheDataDontLoad;
    return Policy::useProtocolCachePolicy;
}

// A string is sent as its UTF-8 bytes, bytes as they are; anything else sends nothing.
std::shared_ptr<const VLData> bodyOption(const VLValue& body) {
    if (body.isString())
        return std::make_shared<const VLData>(body.stringValue().begin(), body.stringValue().end());
    if (body.isData())
        return std::make_shared<const VLData>(body.dataValue());
    return nullptr;
}

VLValue responseValue(long status, const std::string& url, bool redirected,
                      const VLHTTPResponse::Headers& headers) {
    VLArray pairs;
    pairs.reserve(headers.size());
    // Turned into [name, value] pairs, in order and with duplicates kept.
    for (const auto& [name, value] : headers)
        pairs.emplace_back(VLArray{name, value});
    return VLDictionary{{"status", status},
                        {"statusText", VLNetworkStatusText(status)},
                        {"url", url},
                        {"redirected", redirected},
                        {"headers", std::move(pairs)}};
}

// A block at least half full becomes the buffer itself; a piece in a larger block is copied out, so that
// a buffer the collector keeps never holds more than twice its bytes.
JSValueRef arrayBufferOfPiece(JSContextRef ctx, VLNetworkBodyBuffers::Piece& piece) {
    // For example, 100 bytes in a 1000-byte block are copied out, since 100 < 500, while 600 bytes
    // in the same block make the buffer from the block without a copy.
    if (piece.length() < piece.capacity() / 2)
        return VLJSValueFromNSDataNoCopy(ctx, VLData(piece.bytes(), piece.bytes() + piece.length()));
    const size_t length = piece.length(), capacity = piece.capacity();
    // From here the block belongs to the engine's buffer, whose deallocator gives it back with the
    // capacity.
    uint8_t* block = piece.release();
    // The capacity rides in the context pointer.
    auto giveBack = [](void* bytes, void* context) {
        VLNetworkBodyBuffers::giveBack(static_cast<uint8_t*>(bytes), reinterpret_cast<uintptr_t>(context));
    };
    JSObjectRef buffer = JSObjectMakeArrayBufferWithBytesNoCopy(
        ctx, block, length, giveBack, reinterpret_cast<void*>(uintptr_t(capacity)), nullptr);
    if (!buffer)
        VLNetworkBodyBuffers::giveBack(block, capacity);
    return buffer;
}

// The [name, value] pairs of the "headers" option that are pairs of texts.
VLHTTPRequest::Headers requestFields(const VLDictionary& options) {
    VLHTTPRequest::Headers fields;
    for (const VLValue& pair : options.get("headers").arrayValue()) {
        // Entries that are not exactly two strings are skipped without a refusal.
        if (pair.count() == 2 && pair[size_t(0)].isString() && pair[size_t(1)].isString())
            fields.emplace_back(pair[size_t(0)].stringValue(), pair[size_t(1)].stringValue());
    }
    return fields;
}

// The fields of a body read from a file or an object URL.
VLHTTPResponse::Headers localHeaders(size_t length, const std::string& type) {
    // Content-Length always comes from the bytes read; Content-Type only when a type is known.
    VLHTTPResponse::Headers headers{{"Content-Length", std::to_string(length)}};
    if (!type.empty())
        headers.emplace_back("Content-Type", type);
    return headers;
}

} // namespace

// Arguments are the options object and the listener object. Bad arguments or a terminated binding
// give null; otherwise the identifier is returned, even when the request fails.
JSValueRef VLNetworkJSBinding::request(JSContextRef ctx, size_t argc, const JSValueRef argv[], JSValueRef*) {
    if (argc < 2 || !JSValueIsObject(ctx, argv[0]) || !JSValueIsObject(ctx, argv[1]) || isTerminated())
        return JSValueMakeNull(ctx);
    const VLValue options = VLJSValueToNSObject(ctx, argv[0]);
    if (!options.isDictionary())
        return JSValueMakeNull(ctx);
    const VLDictionary& fields = options.dictionaryValue();
    const std::string text = stringOption(fields, "url", "");
    const std::string method = stringOption(fields, "method", "GET");
    const double identifier = nextIdentifier();
    std::shared_ptr<VLJSBindingContext> bindingContext = this->bindingContext();
    std::shared_ptr<VLJSEngine> engine = bindingContext ? bindingContext->engine() : nullptr;
    // The record is stored before any check, so fail() and the loaders can find the request by its
    // identifier.
    const auto [entry, added] = _requests.emplace(
        identifier, std::make_unique<VLNetworkRequest>(VLJSProtectedValue(ctx, argv[1]), VLNetworkURL(text),
                                                       stringOption(fields, "redirect", "follow"),
                                                       engine ? engine->beginPendingWork() : nullptr));
    const std::optional<VLURL>& url = entry->second->URL;
    const JSValueRef result = JSValueMakeNumber(ctx, identifier);
    // fail reports on a later turn, so script holds the identifier before "complete" arrives.
    if (!url) {
        fail(identifier, VLStringWithFormat("Invalid URL: %@", text));
        return result;
    }
    // Checked here whatever the script layer did: a method or a field could add lines to the head.
    if (const std::optional<std::string> refusal = VLNetworkRequestRefusal(method, requestFields(fields))) {
        fail(identifier, *refusal);
        return result;
    }
    const std::string scheme = url->lowercaseScheme();
    if (scheme.empty() || scheme == kVLFileSystemSandboxScheme) {
        loadFile(identifier, *url, method);
    } else if (scheme == "blob") {
        loadObjectURL(identifier, *url, method);
    } else if (scheme == "data") {
        // Data in the URL itself reaches no network: no policy applies.
        loadThroughSession(identifier, *url, sessionRequest(*url, method, fields, identifier, false));
    } else if (scheme == "http" || scheme == "https") {
        const std::shared_ptr<VLRuntime> runtime = this->runtime();
        const std::optional<std::string> denial =
            runtime ? runtime->networkDenialForURL(*url) : VLStringWithFormat("The runtime is gone");
        if (denial)
            fail(identifier, VLNetworkDenialMessage(*url, *denial));
        else
            loadThroughSession(
                identifier, *url,
                sessionRequest(*url, method, fields, identifier, runtime->checksNetworkAddresses()));
    } else {
        fail(identifier,
             VLStringWithFormat("URL scheme \"%@\" is not supported", url->scheme().value_or("")));
    }
    return result;
}

// Loading

void VLNetworkJSBinding::loadFile(double identifier, const VLURL& url, const std::string& method) {
    // Any other method fails without touching the file system.
    if (method != "GET" && method != "HEAD") {
        fail(identifier, VLStringWithFormat("Only GET and HEAD can read files, not %@", method));
        return;
    }
    const std::shared_ptr<VLRuntime> runtime = this->runtime();
    const std::shared_ptr<VLFileSystemManager> manager = runtime ? runtime->fileSystemManager() : nullptr;
    if (!manager) {
        fail(identifier, VLStringWithFormat("The runtime is gone"));
        return;
    }
    // A file that can't be read is missing: a 404, whatever the reason.
    manager->async([hop = hop(), identifier, url, head = method == "HEAD"](VLFileSystemManager& manager) {
        VLErrorRef error;
        const VLFile file = manager.fileAtURL(url, &error);
        std::optional<VLData> data = file.path && !error ? manager.contentsAtURL(url) : std::nullopt;
        const std::string type = data ? VLFileMIMETypeWithAbsolutePath(*file.path) : "";
        // mutable, so that the data can be moved into completeLocally.
        hop.later([identifier, data = std::move(data), type, head](VLNetworkJSBinding& binding) mutable {
            if (!data) {
                binding.completeLocally(identifier, 404, {}, std::nullopt);
                return;
            }
            VLHTTPResponse::Headers headers = localHeaders(data->size(), type);
            // A HEAD request still gets the file's Content-Length, but no body.
            binding.completeLocally(identifier, 200, std::move(headers),
                                    head ? std::nullopt : std::optional(std::move(*data)));
        });
    });
}

void VLNetworkJSBinding::loadObjectURL(double identifier, const VLURL& url, const std::string& method) {
    // Only GET may read an object URL; any other method fails here.
    if (method != "GET") {
        fail(identifier, VLStringWithFormat("Only GET can read blob URLs, not %@", method));
        return;
    }
    const std::shared_ptr<VLRuntime> runtime = this->runtime();
    const std::shared_ptr<VLBlobURLStore> store = runtime ? runtime->blobURLStore() : nullptr;
    std::optional<std::string> type;
    // The store fills type when it knows one; an unknown URL or a missing store gives no data.
    std::shared_ptr<const VLData> data = store ? store->dataForURL(url.absoluteString(), &type) : nullptr;
    if (!data) {
        fail(identifier, VLStringWithFormat("Blob URL not found: %@", url.absoluteString()));
        return;
    }
    // Completed on a later turn, like a file, so script holds the identifier first.
    hop().later([identifier, data = std::move(data), type = type.value_or("")](VLNetworkJSBinding& binding) {
        binding.completeLocally(identifier, 200, localHeaders(data->size(), type), *data);
    });
}

VLHTTPRequest VLNetworkJSBinding::sessionRequest(const VLURL& url, const std::string& method,
                                                 const VLDictionary& options, double identifier,
                                                 bool checksAddresses) {
    VLHTTPRequest request(url);
    request.method = method;
    for (const auto& [name, value] : requestFields(options))
        request.setHeader(name, value);
    request.body = bodyOption(options.get("body"));
    // Modes "manual" and "error" both stop following; deliverResponse turns a redirect into a
    // failure under "error".
    request.followsRedirects = stringOption(options, "redirect", "follow") == "follow";
    request.cachePolicy = cachePolicyFor(stringOption(options, "cache", ""));
    // The limit works with consumeBody in taskDidReceiveData: bytes stay counted until the
    // listener has had them.
    request.maximumUnconsumedBodyBytes = kMaximumBodyBytesInFlight;
    if (checksAddresses) {
        // Every connection, of every hop: a name that answers differently the second time still
        // cannot lead into the local network.
        request.connectionFilter = [hop = hop(), identifier](const VLURL& url,
                                                             const VLNetworkAddress& address) {
            // Public addresses pass at once, with no call back to the binding.
            if (!VLNetworkAddressIsLocal(address))
                return true;
            // The denial is recorded on the request and the connection refused; taskDidComplete
            // then reports the recorded denial in place of the session's error.
            hop.now([identifier, denial = VLNetworkDenialMessage(url, VLLocalNetworkAddressDenial(url))](
                        VLNetworkJSBinding& binding) { binding.requestWasDenied(identifier, denial); });
            return false;
        };
    }
    return request;
}

void VLNetworkJSBinding::loadThroughSession(double identifier, const VLURL& url, VLHTTPRequest request) {
    VLNetworkRequest* record = requestWithIdentifier(identifier);
    // A request that has already finished or failed starts no task.
    if (!record)
        return;
    const bool checksAddress = bool(request.connectionFilter);
    std::shared_ptr<VLHTTPDataTask> task = session()->dataTaskWithRequest(std::move(request));
    record->task = task;
    // Session callbacks carry only the task's id, and this map leads them back to the request.
    _requestIdsByTask[task->taskIdentifier()] = identifier;
    const std::shared_ptr<VLRuntime> runtime = this->runtime();
    // Without a filter, or once the runtime is gone, nothing waits on the address check.
    if (!checksAddress || !runtime) {
        task->resume();
        return;
    }
    // The task is created but not resumed until addressCheckDidEnd.
    record->checkingAddress = true;
    // The weak reference keeps a pending check from keeping the binding alive; a terminated
    // binding ignores the result.
    runtime->checkNetworkAddressOfURL(url, [weakSelf = std::weak_ptr(sharedFromThis()), identifier,
                                            task](const std::optional<std::string>& denial) {
        std::shared_ptr<VLNetworkJSBinding> self = weakSelf.lock();
        if (self && !self->isTerminated())
            self->addressCheckDidEnd(identifier, task, denial);
    });
}

void VLNetworkJSBinding::addressCheckDidEnd(double identifier, const std::shared_ptr<VLHTTPDataTask>& task,
                                            const std::optional<std::string>& denial) {
    VLNetworkRequest* request = requestWithIdentifier(identifier);
    // A result for a request that has ended or now holds another task is stale and ignored.
    if (!request || request->task != task)
        return;
    request->checkingAddress = false;
    if (denial) {
        cancelTask(*request);
        fail(identifier, VLNetworkDenialMessage(*request->URL, *denial));
        return;
    }
    // A pause that came during the check holds: the script's resume starts the task.
    if (!request->paused)
        task->resume();
}

void VLNetworkJSBinding::requestWasDenied(double identifier, std::string denial) {
    VLNetworkRequest* request = requestWithIdentifier(identifier);
    // The first denial is kept; later ones, from further hops, are ignored.
    if (request && !request->denial)
        request->denial = std::move(denial);
}

// What the session reports

void VLNetworkJSBinding::taskDidReceiveResponse(uint64_t taskIdentifier, VLHTTPResponse response) {
    // A task that no request knows of is ignored.
    if (const std::optional<double> identifier = requestIdentifierForTask(taskIdentifier)) {
        dispatch(*identifier, [this, identifier = *identifier, response = std::move(response)] {
            deliverResponse(identifier, response);
        });
    }
}

void VLNetworkJSBinding::taskDidReceiveData(const std::shared_ptr<VLHTTPDataTask>& task,
                                            std::shared_ptr<VLNetworkBodyBuffers::Piece> piece,
                                            size_t inFlight, size_t prefix) {
    const std::optional<double> identifier = requestIdentifierForTask(task->taskIdentifier());
    if (!identifier) {
        // No listener will have these bytes, so they are released at once.
        task->consumeBody(inFlight);
        return;
    }
    // The bytes count as on their way until the listener has had them.
    dispatch(*identifier, [this, identifier = *identifier, task, piece = std::move(piece), inFlight, prefix] {
        // The offset goes to the listener as a second argument only when it is above zero.
        deliverData(
            identifier, [&](JSContextRef ctx) { return arrayBufferOfPiece(ctx, *piece); }, prefix);
        task->consumeBody(inFlight);
    });
}

void VLNetworkJSBinding::taskDidComplete(uint64_t taskIdentifier, const VLErrorRef& error) {
    const std::optional<double> identifier = requestIdentifierForTask(taskIdentifier);
    if (!identifier)
        return;
    VLValue failure;
    if (error) {
        const VLNetworkRequest* request = requestWithIdentifier(*identifier);
        // A denial recorded by the connection filter replaces the session's error text; if the
        // text is empty, a generic message is used.
        std::string message = request->denial ? *request->denial : error->localizedDescription();
        if (message.empty())
            message = VLStringWithFormat("Network request failed");
        failure = VLNetworkError("TypeError", message);
    }
    // Without an error, failure stays an empty value, and "complete" reports success.
    dispatch(*identifier, [this, identifier = *identifier, failure] { finish(identifier, failure); });
}

// Listener calls

void VLNetworkJSBinding::fail(double identifier, std::string message) {
    // Deferred to a later turn, so that a failure found inside request() still reaches script
    // after request() has returned.
    hop().later([identifier, message = std::move(message)](VLNetworkJSBinding& binding) {
        binding.failNow(identifier, message);
    });
}

void VLNetworkJSBinding::failNow(double identifier, const std::string& message) {
    // Routed through dispatch, so the failure waits behind any calls already held.
    dispatch(identifier,
             [this, identifier, message] { finish(identifier, VLNetworkError("TypeError", message)); });
}

void VLNetworkJSBinding::dispatch(double identifier, std::function<void()> call) {
    VLNetworkRequest* request = requestWithIdentifier(identifier);
    if (!request)
        return;
    // Once a call is held, later ones queue behind it even after a resume, which keeps their
    // order. For example, if a response is held while the request is paused and data then arrives,
    // runHeldCalls runs the response first and then the data.
    if (request->paused || !request->heldCalls.empty())
        request->heldCalls.push_back(std::move(call));
    else
        call();
}

void VLNetworkJSBinding::runHeldCalls(double identifier) {
    for (;;) {
        // The request is looked up again on every turn, because a call may finish it or pause it.
        VLNetworkRequest* request = requestWithIdentifier(identifier);
        if (!request || request->paused || request->heldCalls.empty())
            return;
        std::function<void()> call = std::move(request->heldCalls.front());
        request->heldCalls.pop_front();
        call();
    }
}

void VLNetworkJSBinding::completeLocally(double identifier, long status, VLHTTPResponse::Headers headers,
                                         std::optional<VLData> body) {
    // Three dispatches in order give "response", then "data" only for a non-empty body, then
    // "complete".
    dispatch(identifier, [this, identifier, status, headers = std::move(headers)] {
        if (VLNetworkRequest* request = requestWithIdentifier(identifier)) {
            callListener(request->listener, "response", [&](JSContextRef ctx) {
                return VLJSValueFromNSObject(
                    ctx, responseValue(status, request->URL->absoluteString(), false, headers));
            });
        }
    });
    if (body && !body->empty()) {
        // The shared pointer keeps the closure copyable for std::function, while the bytes move
        // into the engine's buffer once.
        dispatch(identifier, [this, identifier, body = std::make_shared<VLData>(std::move(*body))] {
            deliverData(identifier,
                        [&](JSContextRef ctx) { return VLJSValueFromNSDataNoCopy(ctx, std::move(*body)); });
        });
    }
    dispatch(identifier, [this, identifier] { finish(identifier, VLValue()); });
}

void VLNetworkJSBinding::deliverResponse(double identifier, const VLHTTPResponse& response) {
    VLNetworkRequest* request = requestWithIdentifier(identifier);
    if (!request)
        return;
    // A response that isn't HTTP, such as one for a data: URL, reports 200.
    long status = 200;
    VLHTTPResponse::Headers headers;
    if (response.isHTTP()) {
        status = response.statusCode();
        headers = response.headers();
        // Only a 3xx with a Location field fails, and only in mode "error"; the task is cancelled
        // before the listener hears of it.
        if (status >= 300 && status <= 399 && response.valueForHeader("Location") &&
            request->redirect == "error") {
            cancelTask(*request);
            finish(identifier, VLNetworkError("TypeError",
                                              VLStringWithFormat("The response redirected, but the request's "
                                                                 "redirect mode is \"error\"")));
            return;
        }
    } else if (response.contentType()) {
        // The whole media type, parameters and all, as fetch answers for a data: URL.
        headers.emplace_back("Content-Type", *response.contentType());
    } else if (response.MIMEType()) {
        const std::optional<std::string>& charset = response.textEncodingName();
        // For example, "text/plain" with charset "utf-8" gives "text/plain;charset=utf-8".
        headers.emplace_back("Content-Type", *response.MIMEType() + (charset ? ";charset=" + *charset : ""));
    }
    callListener(request->listener, "response", [&](JSContextRef ctx) {
        const std::string& asked = request->URL ? request->URL->absoluteString() : "";
        // An empty final URL falls back to the one asked for. "redirected" is true whenever the
        // two differ.
        const std::string& url =
            response.url().absoluteString().empty() ? asked : response.url().absoluteString();
        return VLJSValueFromNSObject(ctx, responseValue(status, url, url != asked, headers));
    });
}

void VLNetworkJSBinding::deliverData(double identifier,
                                     const std::function<JSValueRef(JSContextRef ctx)>& makeBuffer,
                                     size_t prefix) {
    VLNetworkRequest* request = requestWithIdentifier(identifier);
    if (!request)
        return;
    callListenerWithArguments(request->listener, "data", [&](JSContextRef ctx) {
        std::vector<JSValueRef> arguments{makeBuffer(ctx)};
        // The offset goes to the listener as a second argument only when it is above zero.
        if (prefix > 0)
            arguments.push_back(JSValueMakeNumber(ctx, double(prefix)));
        return arguments;
    });
}

void VLNetworkJSBinding::finish(double identifier, const VLValue& error) {
    VLNetworkRequest* request = requestWithIdentifier(identifier);
    if (!request)
        return;
    // The listener is moved out before the record is erased, so it lives through the "complete"
    // call; anything the listener does then finds no request.
    const VLJSProtectedValue listener = std::move(request->listener);
    forgetRequest(identifier);
    callListener(listener, "complete", [&](JSContextRef ctx) { return VLJSValueFromNSObject(ctx, error); });
}

void VLNetworkJSBinding::callListener(const VLJSProtectedValue& listener, const char* name,
                                      const std::function<JSValueRef(JSContextRef ctx)>& makeArgument) {
    callListenerWithArguments(listener, name,
                              [&](JSContextRef ctx) { return std::vector<JSValueRef>{makeArgument(ctx)}; });
}

// The call may abort the request or close the connection, which lets go of the listener's protection;
// the object stays alive on the stack meanwhile, so the references are read first and used alone.
void VLNetworkJSBinding::callListenerWithArguments(
    const VLJSProtectedValue& listener, const char* name,
    const std::function<std::vector<JSValueRef>(JSContextRef ctx)>& makeArguments) {
    JSContextRef ctx = listener.context();
    // Held over the lookup, the arguments and the call, which would each take it anew: a busy
    // connection calls in here once per message.
    const VLJSAPILock lock(ctx);
    JSObjectRef object = listener.object();
    // The method is looked up by name on every call. If it is missing, no arguments are made and
    // no call takes place.
    JSObjectRef function = object ? VLJSFunctionFromProperty(ctx, object, name) : nullptr;
    if (!function)
        return;
    const std::vector<JSValueRef> arguments = makeArguments(ctx);
    JSValueRef exception = nullptr;
    // The listener object is passed as this, and an exception goes to the binding's handler.
    JSObjectCallAsFunction(ctx, function, object, arguments.size(), arguments.data(), &exception);
    if (exception)
        VLJSBindingHandleJSException(this, exception);
}
