/*
 * Implements a launched widget's runtime. create builds the runtime and then calls start, which
 * makes the file system manager, blob store and engine and publishes Velto.apiVersion; start runs
 * only once a shared_ptr owns the runtime, because it needs shared_from_this. Host-steered state
 * (suspension, rendering pauses, volume) is stored atomically or under _lock and announced through
 * postOnMainThread. Script work (parameter updates, garbage collection, the package, the
 * termination notice) goes to the engine's run loop in blocks that hold the runtime weakly and
 * check termination again when they run, so late work does nothing. The drop tokens live apart,
 * under _dropLock.
 */
#include "Core/Runtime/VLRuntime.h"

#include "Core/Engine/Binding/VLEventedJSBindingBase.h"
#include "Core/Engine/Binding/VLJSBindingFunctions.h"
#include "Core/Engine/CoreScope/VLCoreJSBindingContext.h"
#include "Core/Engine/JS/VLEmbeddedScripts.h"
#include "Core/Engine/JS/VLJSEngine.h"
#include "Core/Engine/JS/VLJSGarbageCollection.h"
#include "Core/Engine/JS/VLJSValueBridge.h"
#include "Core/Engine/KeyValue/VLKeyValueCoding.h"
#include "Core/Engine/Log/VLLog.h"
#include "Core/Engine/RunLoop/VLRunLoop.h"
#include "Core/Engine/RunLoop/VLRunLoopThread.h"
#include "Core/Engine/RunLoop/VLUptime.h"
#include "Core/Engine/Support/VLErrors.h"
#include "Core/Runtime/Rendering/VLRenderingLoop.h"
#include "Core/Runtime/VLBlobURLStore.h"
#include "Core/Runtime/VLBundle.h"
#include "Core/Runtime/VLFileSystemManager.h"
#include "Core/Runtime/VLJavaScriptMemory.h"
#include "Core/Runtime/VLNetworkPolicy.h"
#include "Core/Runtime/VLRuntimeJSBindingContext.h"
#include "Core/Runtime/VLRuntimeOwner.h"
#include "Core/Runtime/VLWidgetWindowComponent.h"
#include "Platform/Foundation/VLDelayScheduler.h"
#include "Platform/Foundation/VLGlobalQueue.h"
#include "Platform/Foundation/VLJSONSerialization.h"
#include "Platform/Foundation/VLMainQueue.h"
#include "Platform/Foundation/VLNotificationCenter.h"
#include "Platform/Foundation/VLStringWithFormat.h"
#include "Platform/Foundation/VLUUID.h"
#include "Platform/Foundation/VLUnicode.h"
#include "Platform/WindowServer/VLWSWindow.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The most drop tokens kept; older ones are forgotten.
constexpr size_t kDropTokenLimit = 256;

// The answer to one parameters update: delivered once, on the main queue. Work that never ran (a
// JavaScript thread that ended first) answers false when it lets go of it.
class ParametersReply {
public:
    // Holds the completion until send or destruction; whichever comes first answers, and the other
    // finds nothing left to call.
    explicit ParametersReply(VLRuntime::ParametersCompletion completion)
        : _completion(std::move(completion)) {}
    // The path for every update that never reached applyParameters: an early return, a block
    // destroyed unrun, or a runtime gone by the time the block ran.
    ~ParametersReply() { send(false); }
    ParametersReply(const ParametersReply&) = delete;
    ParametersReply& operator=(const ParametersReply&) = delete;

    // An empty completion means the answer was already given, so a later send (or the destructor)
    // posts nothing.
    void send(bool updated) {
        if (!_completion)
            return;
        VLMainQueue::async([completion = std::move(_completion), updated] { completion(updated); });
        // Clearing after the move leaves the member known to be empty rather than in a moved-from
        // state.
        _completion = nullptr;
    }

private:
    VLRuntime::ParametersCompletion _completion;
};

// A suspension reason as key-value coding reads a signed 64-bit property from a number.
std::optional<int64_t> reasonOf(const VLValue& value) {
    // Integers are taken as they are; other numbers go through VLKeyValueNumber and are truncated
    // toward zero, so 3.9 gives 3 and -2.5 gives -2.
    if (value.isInteger())
        return value.integerValue();
    const std::optional<double> number = VLKeyValueNumber(value);
    // 2^63 itself does not fit.
    if (!number || !(std::fabs(*number) < 9223372036854775808.0))
        return std::nullopt;
    return int64_t(*number);
}

} // namespace

// The constructor is private so that every runtime is owned by a shared_ptr before start uses
// shared_from_this and weak_from_this.
std::shared_ptr<VLRuntime> VLRuntime::create(std::shared_ptr<VLBundle> bundle) {
    std::shared_ptr<VLRuntime> runtime(new VLRuntime(std::move(bundle)));
    runtime->start();
    return runtime;
}

// Each runtime gets a fresh UUID string as its identity; the host area starts as VLRectNull until
// the launcher sets one.
VLRuntime::VLRuntime(std::shared_ptr<VLBundle> bundle)
    : _identity(VLUUID().UUIDString()), _bundle(std::move(bundle)), _hostArea(VLRectNull) {}

VLRuntime::~VLRuntime() {
    // The attachments hold GL objects of contexts made on the JavaScript thread, which may still be
    // current there and so can be entered nowhere else: they go on that thread, ahead of the engine's
    // leftovers (or here, once it has ended).
    if (_engine)
        _engine->runLoop()->thread()->post(
            [attachments = _attachments.takeAll()]() mutable { attachments.clear(); });
}

// The file system manager holds the runtime weakly; the runtime binding context is injected after
// the core one and holds the runtime strongly. defineProperty without writable or configurable
// makes Velto.apiVersion read-only to scripts; the evaluation's outcome is ignored.
void VLRuntime::start() {
    _fileSystemManager = VLFileSystemManager::create(weak_from_this());
    _blobURLStore = std::make_shared<VLBlobURLStore>();
    _engine = VLJSEngine::create(std::make_shared<VLCoreJSBindingContext>());
    _engine->injectBindingContext(std::make_shared<VLRuntimeJSBindingContext>(shared_from_this()));
    _engine->evaluateScript(
        VLStringWithFormat("Object.defineProperty(Velto, 'apiVersion', { value: %ld, enumerable: true });",
                           VLRuntimeAPIVersion),
        "api-version.js", VLJSEngine::EvaluationCompletion());
}

std::string VLRuntime::bundlePath() const {
    return _bundle->bundlePath();
}

VLValue VLRuntime::packageDigests() const {
    std::lock_guard lock(_settingsLock);
    // A runtime without digests gives an empty VLValue, which readers take as "read package files
    // unchecked".
    return _packageDigests ? VLValue(*_packageDigests) : VLValue();
}

void VLRuntime::setPackageDigests(std::optional<VLDictionary> digests) {
    setLocked(_packageDigests, std::move(digests));
}

// Suspension and pausing.

void VLRuntime::setSuspended(bool suspended) {
    // exchange stores and compares in one step, so two callers setting the same value cannot both
    // go on. A terminated runtime stores nothing.
    if (isTerminated() || _suspended.exchange(suspended) == suspended)
        return;
    updateLoop();
    // The engine tells its scripts' own objects (the timers); the notice is for the modules.
    _engine->setSuspended(suspended);
    postOnMainThread(VLRuntimeSuspendedDidChangeNotification);
}

void VLRuntime::setSuspensionReason(int64_t reason) {
    // The reason is stored even after termination; only the notice depends on being suspended and
    // not terminated.
    if (_suspensionReason.exchange(reason) == reason)
        return;
    if (isSuspended() && !isTerminated())
        postOnMainThread(VLRuntimeSuspendedDidChangeNotification);
}

void VLRuntime::setRenderingPaused(bool paused) {
    // Unlike suspension, this only changes the loop and playback flag; no notice and no engine
    // call.
    if (isTerminated() || _renderingPaused.exchange(paused) == paused)
        return;
    updateLoop();
}

void VLRuntime::updateLoop() {
    // Either flag pauses: suspended with rendering unpaused still pauses. This call makes the
    // rendering loop if none exists yet.
    const bool paused = _suspended.load() || _renderingPaused.load();
    _playbackPaused.store(paused);
    if (paused)
        renderingLoop()->pause();
    else
        renderingLoop()->resume();
}

bool VLRuntime::setValueForKey(std::string_view key, const VLValue& value) {
    // 2.0 or 2 stores 2; a string or a number outside the signed 64-bit range returns false and
    // leaves the reason as it was.
    if (key == "suspensionReason") {
        const std::optional<int64_t> reason = reasonOf(value);
        if (reason)
            setSuspensionReason(*reason);
        return reason.has_value();
    }
    if (key == "renderingPaused") {
        // Any nonzero number pauses (0.5 counts as true); booleans pass as numbers through
        // VLKeyValueNumber.
        const std::optional<double> paused = VLKeyValueNumber(value);
        if (paused)
            setRenderingPaused(*paused != 0);
        return paused.has_value();
    }
    return false;
}

uint32_t VLRuntime::preferredFramesPerSecond() const {
    return renderingLoop()->preferredFPS();
}

void VLRuntime::setPreferredFramesPerSecond(uint64_t framesPerSecond) {
    // The cast keeps only the low 32 bits: 4294967356 becomes 60.
    renderingLoop()->setPreferredFPS(uint32_t(framesPerSecond));
}

std::shared_ptr<VLRenderingLoop> VLRuntime::renderingLoop() const {
    // Fast path without the lock; the second load under _lock makes sure two racing callers create
    // only one loop.
    if (std::shared_ptr<VLRenderingLoop> loop = _renderingLoop.load())
        return loop;
    std::lock_guard lock(_lock);
    std::shared_ptr<VLRenderingLoop> loop = _renderingLoop.load();
    if (!loop) {
        // The loop's work source holds the engine weakly, so the loop does not keep the engine
        // alive; once the engine is gone it gets no pending work.
        loop = VLRenderingLoop::create(_engine->runLoop(), [weakEngine = std::weak_ptr<VLJSEngine>(_engine)] {
            const std::shared_ptr<VLJSEngine> engine = weakEngine.lock();
            return engine ? engine->beginPendingWork() : nullptr;
        });
        _renderingLoop.store(loop);
    }
    return loop;
}

// Volume.

float VLRuntime::volume() const {
    std::lock_guard lock(_lock);
    return _volume;
}

bool VLRuntime::isMuted() const {
    std::lock_guard lock(_lock);
    return _muted;
}

bool VLRuntime::isMutedByUser() const {
    std::lock_guard lock(_lock);
    return _mutedByUser;
}

float VLRuntime::outputVolume() const {
    std::lock_guard lock(_lock);
    // Either muting flag wins over the volume: volume 0.8 with _mutedByUser set gives 0.
    return _muted || _mutedByUser ? 0.0f : _volume;
}

void VLRuntime::setVolume(float volume) {
    // NaN becomes 1; other values are clamped, so 1.7 gives 1 and -0.2 gives 0.
    setVolumeState(_volume, std::isnan(volume) ? 1.0f : std::clamp(volume, 0.0f, 1.0f));
}

void VLRuntime::setMuted(bool muted) {
    setVolumeState(_muted, muted);
}

void VLRuntime::setMutedByUser(bool muted) {
    setVolumeState(_mutedByUser, muted);
}

template <typename T>
void VLRuntime::setVolumeState(T& field, T value) {
    {
        std::lock_guard lock(_lock);
        // An unchanged value returns inside the lock and posts nothing. Termination is not
        // checked, so changes still post afterwards.
        if (field == value)
            return;
        field = value;
    }
    // Posted after the lock is released, so synchronous observers run without the runtime lock
    // held.
    postOnMainThread(VLRuntimeVolumeDidChangeNotification);
}

void VLRuntime::postOnMainThread(const char* name) {
    // On the main thread the notice goes out synchronously with this as object; from elsewhere it
    // is queued and dropped if the runtime is released first.
    if (VLMainQueue::isCurrent()) {
        VLNotificationCenter::defaultCenter().post(name, this);
        return;
    }
    VLMainQueue::async([weakSelf = weak_from_this(), name] {
        if (std::shared_ptr<VLRuntime> self = weakSelf.lock())
            VLNotificationCenter::defaultCenter().post(name, self.get());
    });
}

// Garbage collection.

void VLRuntime::setNeedsGarbageCollection() {
    {
        std::lock_guard lock(_lock);
        // The pending mark merges requests: three calls within the second before the collection
        // yield one collection.
        if (_terminated || _garbageCollectionPending)
            return;
        _garbageCollectionPending = true;
    }
    // The one-second delay runs in the JavaScript thread's context and only hands over to
    // collectGarbage, which queues the work on the run loop.
    VLDelayScheduler::shared()->after(1.0, _engine->runLoop()->thread()->context(),
                                      [weakSelf = weak_from_this()] {
                                          if (std::shared_ptr<VLRuntime> self = weakSelf.lock())
                                              self->collectGarbage();
                                      });
}

void VLRuntime::collectGarbage() {
    _engine->runLoop()->performBlock([weakSelf = weak_from_this()] {
        std::shared_ptr<VLRuntime> self = weakSelf.lock();
        if (!self)
            return;
        {
            std::lock_guard lock(self->_lock);
            // The mark is cleared before the termination test, so it never stays set once the
            // block has run.
            self->_garbageCollectionPending = false;
            if (self->_terminated)
                return;
        }
        // Without a JavaScript context nothing is collected and the count stays as it was.
        if (VLJSContext* context = self->_engine->context()) {
            VLJSCollectGarbageNow(context->globalContext());
            ++self->_garbageCollectionCount;
        }
    });
}

// Parameters.

std::optional<std::string> VLRuntime::launchOptionsCall(std::string_view member, const VLValue& value) {
    // The value is serialized to JSON, then that JSON text is serialized again as a string
    // fragment, giving a quoted literal: {"a":1} becomes "{\"a\":1}", which the script hands to
    // JSON.parse.
    const std::optional<std::string> json = VLJSONSerialization::dataWithJSONObject(value);
    if (!json)
        return std::nullopt;
    VLJSONWritingOptions fragment;
    fragment.fragmentsAllowed = true;
    const std::optional<std::string> text = VLJSONSerialization::dataWithJSONObject(VLValue(*json), fragment);
    // Every member other than "update" calls the launch-options script itself with the global
    // object and the parse expression.
    if (member != "update")
        return VLEmbeddedScriptCall("Runtime/launch-options", "", {"this", "JSON.parse(" + *text + ")"});
    // The update is a script of its own, which installs through the publishing function, so that a launch
    // parses only what it runs.
    const std::optional<std::string_view> publish = VLEmbeddedScript("Runtime/launch-options");
    if (!publish)
        return std::nullopt;
    // The publishing script is passed as a parenthesized expression; the newline keeps a line
    // comment at the script's end from hiding the closing parenthesis.
    return VLEmbeddedScriptCall("Runtime/launch-options-update", "",
                                {"(" + std::string(*publish) + "\n)", "this", *text});
}

void VLRuntime::updateParameters(const VLValue& parameters, ParametersCompletion completion) {
    // Made first so that each early return below drops the only reference and the destructor
    // answers false.
    auto reply = std::make_shared<ParametersReply>(std::move(completion));
    std::optional<std::string> call = launchOptionsCall("update", parameters);
    if (!call || isTerminated() || !_engine->runLoop()->isRunning())
        return; // the reply answers false as it goes
    // The block keeps the reply: if the run loop discards the block unrun, or the runtime is gone
    // or terminated when it runs, releasing the reply answers false.
    _engine->runLoop()->performBlock([weakSelf = weak_from_this(), call = std::move(*call), reply] {
        std::shared_ptr<VLRuntime> self = weakSelf.lock();
        if (self && !self->isTerminated() && self->_engine->context())
            reply->send(self->applyParameters(call));
    });
}

bool VLRuntime::applyParameters(const std::string& call) {
    // Runs on the JavaScript thread with a live context, as updateParameters checks before
    // calling.
    JSGlobalContextRef ctx = _engine->context()->globalContext();
    JSValueRef velto = VLGetJSObjectProperty(ctx, JSContextGetGlobalObject(ctx), "Velto");
    if (!velto || !JSValueIsObject(ctx, velto))
        return false;
    JSValueRef system = VLGetJSObjectProperty(ctx, JSValueToObject(ctx, velto, nullptr), "system");
    auto* binding = VLJSBindingGetObjectOfClass<VLEventedJSBindingBase>(ctx, system);
    // Without a listener for "parameterschange" the script is not evaluated at all and the answer
    // is false.
    if (!binding || !binding->hasHandlersForType("parameterschange"))
        return false;

    bool updated = false;
    // On the JavaScript thread the evaluation runs at once.
    _engine->evaluateScript(call, "launch-options.js",
                            [&](JSValueRef result, const std::optional<VLJSException>& exception) {
                                if (!result) {
                                    VLLogError("VLRuntime", "update parameters failed: %@",
                                               exception ? exception->message() : std::string());
                                    return;
                                }
                                // Any successful evaluation counts as applied; the event fires
                                // only when the result is an object.
                                updated = true;
                                if (JSValueIsObject(ctx, result))
                                    binding->triggerEvent("parameterschange", 1, &result);
                            });
    return updated;
}

// Network policy.

std::optional<std::string> VLRuntime::networkDenialForURL(const VLURL& url) const {
    // The observer hears every decision, allowed ones too, with an empty denial.
    std::optional<std::string> denial =
        VLNetworkDenialForURL(url, allowsNetworkAccess(), allowedNetworkHosts());
    if (const NetworkRequestObserver observer = networkRequestObserver())
        observer(url.absoluteString(), denial);
    return denial;
}

bool VLRuntime::checksNetworkAddresses() const {
    return allowsNetworkAccess() && allowedNetworkHosts().has_value();
}

void VLRuntime::checkNetworkAddressOfURL(const VLURL& url, NetworkAddressCompletion completion) {
    // Resolution may block, so it runs on a global queue; termination is checked after resolving
    // and again on the JavaScript thread, and the completion is dropped if either check fails.
    VLGlobalQueue::async([weakSelf = weak_from_this(), url, completion = std::move(completion)]() mutable {
        const bool local = hostResolvesToLocalNetwork(url.host().value_or(""));
        std::shared_ptr<VLRuntime> self = weakSelf.lock();
        if (!self || self->isTerminated())
            return;
        std::optional<std::string> denial;
        // A host that does not resolve into the local network leaves the denial empty.
        if (local)
            denial = VLLocalNetworkAddressDenial(url);
        self->_engine->runLoop()->performBlock(
            [weakSelf = std::move(weakSelf), denial = std::move(denial), completion = std::move(completion)] {
                std::shared_ptr<VLRuntime> self = weakSelf.lock();
                if (self && !self->isTerminated())
                    completion(denial);
            });
    });
}

bool VLRuntime::hostResolvesToLocalNetwork(std::string_view host) {
    return VLHostResolvesToLocalNetwork(host);
}

// Performance.

VLPerformanceObserverToken
VLRuntime::addPerformanceObserverWithHandler(VLPerformanceMonitor::Handler handler) {
    // The monitor is made on first registration and kept for the runtime's life.
    if (!_performanceMonitor)
        _performanceMonitor = VLPerformanceMonitor::create(shared_from_this());
    return _performanceMonitor->addObserverWithHandler(std::move(handler));
}

void VLRuntime::removePerformanceObserver(const VLPerformanceObserverToken& token) {
    if (_performanceMonitor)
        _performanceMonitor->removeObserver(token);
}

bool VLRuntime::canMeasureJavaScriptMemory() {
    return VLCanMeasureJavaScriptMemory();
}

uint64_t VLRuntime::javaScriptThreadIdentifier() const {
    return _engine->runLoop()->thread()->threadIdentifier();
}

double VLRuntime::javaScriptBusyDuration() const {
    const uint64_t busySince = _engine->runLoop()->thread()->busySince();
    const uint64_t now = VLUptimeNanoseconds();
    // 0 while the thread waits or when the clock reads earlier than busySince; busySince 1e9 ns
    // with now 3.5e9 ns gives 2.5 s.
    return busySince == 0 || busySince >= now ? 0 : double(now - busySince) / 1e9;
}

double VLRuntime::javaScriptCPUTime() const {
    // Microseconds to seconds: 1500000 gives 1.5.
    return double(_engine->runLoop()->thread()->cpuTimeMicroseconds()) / 1e6;
}

// Windows.

std::shared_ptr<VLRuntime> VLRuntime::runtimeOwningWindow(const VLWSWindow& window) {
    // Only a window whose delegate is a VLRuntimeOwner yields a runtime; any other delegate, or
    // none, gives null.
    const auto owner = std::dynamic_pointer_cast<VLRuntimeOwner>(window.delegate());
    return owner ? owner->runtime() : nullptr;
}

void VLRuntime::moveWidgetWindowToPlace(VLPoint place) {
    if (std::shared_ptr<VLWidgetWindowComponent> component = widgetWindowComponent())
        component->moveWidgetToPlace(place);
}

// The package.

void VLRuntime::loadPackage(LoadCompletion completion) {
    // Every failure here is domain 202 and reported on the calling thread before any evaluation.
    const std::optional<std::string> path = _bundle->pathForResource("index.js", std::nullopt);
    if (!path) {
        completion(VLMakeError(VLRuntimeErrorDomain, 202, "The package has no index.js"));
        return;
    }
    VLErrorRef readError;
    // The read is capped at kMaximumScriptLength bytes and goes through the file system manager,
    // which applies the package digests.
    const std::optional<VLData> contents =
        _fileSystemManager->contentsOfFileAtPath(*path, &readError, kMaximumScriptLength);
    if (!contents) {
        completion(VLMakeError(VLRuntimeErrorDomain, 202, "Can't read index.js: %@",
                               readError ? readError->localizedDescription() : std::string()));
        return;
    }
    std::string script(contents->begin(), contents->end());
    if (!VLIsValidUTF8(script)) {
        // The Cocoa error only supplies the wording of the reason.
        const VLErrorRef cause =
            VLError::make(VLCocoaErrorDomain, 261, {{VLLocalizedDescriptionKey, "it isn't UTF-8"}});
        completion(
            VLMakeError(VLRuntimeErrorDomain, 202, "Can't read index.js: %@", cause->localizedDescription()));
        return;
    }
    // An empty script succeeds without being evaluated.
    if (script.empty()) {
        completion(nullptr);
        return;
    }
    // The script's outcome is reported on the JavaScript thread.
    _engine->evaluateScript(
        std::move(script), "index.js",
        [completion = std::move(completion)](JSValueRef result,
                                             const std::optional<VLJSException>& exception) {
            if (result)
                completion(nullptr);
            else // the message is the script's own text, never a format
                completion(VLMakeErrorWithMessage(VLRuntimeErrorDomain, 202,
                                                  exception ? exception->message() : std::string()));
        });
}

// Drop tokens.

std::vector<std::string> VLRuntime::registerDroppedFileURLs(const std::vector<VLURL>& urls) {
    std::vector<std::string> tokens;
    tokens.reserve(urls.size());
    std::lock_guard lock(_dropLock);
    for (const VLURL& url : urls) {
        // Each URL gets a fresh UUID token, recorded in the map and in arrival order in the deque.
        std::string token = VLUUID().UUIDString();
        _droppedFiles.insert_or_assign(token, url);
        _droppedFileTokens.push_back(token);
        tokens.push_back(std::move(token));
    }
    // Trims the oldest tokens: 250 held plus 10 new gives 260, so the first 4 are forgotten. With
    // more than 256 URLs at once, the earliest returned tokens are already forgotten.
    while (_droppedFileTokens.size() > kDropTokenLimit) {
        _droppedFiles.erase(_droppedFileTokens.front());
        _droppedFileTokens.pop_front();
    }
    return tokens;
}

std::optional<VLURL> VLRuntime::fileURLForDropToken(std::string_view token) const {
    std::lock_guard lock(_dropLock);
    const auto found = _droppedFiles.find(token);
    return found == _droppedFiles.end() ? std::nullopt : std::optional<VLURL>(found->second);
}

void VLRuntime::forgetDropToken(std::string_view token) {
    std::lock_guard lock(_dropLock);
    const auto found = _droppedFiles.find(token);
    if (found == _droppedFiles.end())
        return;
    // The deque entry goes first, while found->first is still valid; erasing the map entry would
    // end that key's life.
    _droppedFileTokens.erase(std::find(_droppedFileTokens.begin(), _droppedFileTokens.end(), found->first));
    _droppedFiles.erase(found);
}

// Termination.

bool VLRuntime::isTerminated() const {
    std::lock_guard lock(_lock);
    return _terminated;
}

// The flag is set once under the lock; a second call returns here and repeats none of the steps
// below.
void VLRuntime::terminate() {
    {
        std::lock_guard lock(_lock);
        if (_terminated)
            return;
        _terminated = true;
    }
    // Only a loop that exists: termination makes none.
    if (std::shared_ptr<VLRenderingLoop> loop = _renderingLoop.load()) {
        loop->stop();
        loop->removeAllPorts();
    }
    // Blob files and the temporary directory go on the calling thread, before the
    // JavaScript-thread work below.
    _blobURLStore->removeAll();
    _fileSystemManager->runtimeDidTerminate();
    // The block keeps the engine: a runtime let go right after its termination still has its modules
    // told now (its sound stops, its sockets close), not once its objects happen to be collected.
    _engine->runLoop()->performBlock([engine = _engine] {
        // An engine without a context posts no termination notice.
        VLJSContext* context = engine->context();
        if (!context)
            return;
        engine->terminateBindingContexts();
        VLNotificationCenter::defaultCenter().post(VLRuntimeWillTerminateNotification, nullptr,
                                                   {{VLRuntimeGlobalContextKey, context->globalContext()}});
    });
}
