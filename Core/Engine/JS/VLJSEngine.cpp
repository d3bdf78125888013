/*
 * Runs a JavaScriptCore context on its own run-loop thread and routes every public call onto it:
 * performWithEngine queues a block, performWithEngineSync waits for one, and both skip the block
 * once the engine is gone. start queues the context set-up (DOMException, rejection tracking,
 * postMessage) and then binds the core scope, so later calls run behind both. Script exceptions,
 * unhandled rejections and natively made errors all end in fireOnError, which writes the report to
 * the script console, the log and the exception handler. Pending-work counters shared with any
 * thread let waitUntilIdle block until no work is counted and the JavaScript thread confirms it
 * just before sleeping. The destructor hands the context and its protected values to the
 * JavaScript thread to release in order.
 */
#include "Core/Engine/JS/VLJSEngine.h"

#include "Core/Engine/Binding/VLJSBindingContext.h"
#include "Core/Engine/JS/VLEmbeddedScripts.h"
#include "Core/Engine/JS/VLJSConsole.h"
#include "Core/Engine/JS/VLJSDOMException.h"
#include "Core/Engine/JS/VLJSEngineObserver.h"
#include "Core/Engine/JS/VLJSString.h"
#include "Core/Engine/JS/VLJSValueBridge.h"
#include "Core/Engine/Log/VLLog.h"
#include "Core/Engine/RunLoop/VLRunLoop.h"
#include "Core/Engine/RunLoop/VLRunLoopObserver.h"
#include "Core/Engine/RunLoop/VLRunLoopThread.h"
#include "Core/Engine/Support/VLProduct.h"
#include "Core/Engine/Support/VLScopeExit.h"
#include "Platform/Foundation/VLHeapSettings.h"
#include "Platform/Foundation/VLStringWithFormat.h"
#include "Platform/Foundation/VLUserDefaults.h"

#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <exception>
#include <new>
#include <utility>
#include <vector>

namespace {

// How long waitUntilIdle pauses before asking again when it could not post its check for lack of
// memory.
constexpr auto kIdleCheckRetryDelay = std::chrono::milliseconds(10);

// JavaScriptCore's private entry point; looked up at run time, never linked.
using VLSetUnhandledRejectionCallback = void (*)(JSGlobalContextRef ctx, JSObjectRef function,
                                                 JSValueRef* exception);

VLSetUnhandledRejectionCallback unhandledRejectionCallbackSetter() {
    // Looked up once, with thread-safe static initialization; nullptr when the running engine
    // lacks the symbol.
    static const auto setter = reinterpret_cast<VLSetUnhandledRejectionCallback>(
        dlsym(RTLD_DEFAULT, "JSGlobalContextSetUnhandledRejectionCallback"));
    return setter;
}

double millisecondsSince1970() {
    using namespace std::chrono;
    // Wall-clock time, for _timeOrigin; now() instead measures from the clock's own nanoseconds.
    return duration<double, std::milli>(system_clock::now().time_since_epoch()).count();
}

std::optional<std::string> nonEmpty(const std::string& text) {
    // An empty call stack is reported as no call stack.
    return text.empty() ? std::nullopt : std::optional<std::string>(text);
}

JSValueRef argumentAt(size_t index, size_t argumentCount, const JSValueRef arguments[]) {
    // A missing argument is nullptr rather than undefined; each caller decides what nullptr means.
    return index < argumentCount ? arguments[index] : nullptr;
}

// Reports, console output and script messages must survive memory exhaustion: what cannot be made (no
// memory, no thread) is dropped, never thrown through JavaScriptCore's frames, which would end the
// process.
template <typename Block>
void dropOnFailure(Block&& block) noexcept {
    try {
        // Only exceptions derived from std::exception are dropped.
        block();
    } catch (const std::exception&) {
        // Dropped.
    }
}

// What the engine releases on its JavaScript thread when it goes: the binding contexts are unbound
// while the context exists, the values go next and the context last.
struct VLJSEngineLeftovers {
    std::unique_ptr<VLJSContext> context;
    std::map<std::string, std::shared_ptr<VLJSBindingContext>> bindingContexts;
    std::map<std::string, std::shared_ptr<VLJSEngineScriptMessageHandler>> scriptMessageHandlers;
    std::unordered_map<std::string, VLJSProtectedValue> functions;
    VLJSProtectedValue promiseConstructor;
    VLJSProtectedValue rejectionReporter;
    bool givesBackFreedMemory = false;

    // The binding contexts are unbound whether or not memory is given back.
    ~VLJSEngineLeftovers() {
        for (const auto& [scopeName, bindingContext] : bindingContexts)
            bindingContext->unbindJSContext();
        // Otherwise the members go by ordinary destruction, which runs in reverse declaration
        // order and so also ends with the context.
        if (!givesBackFreedMemory)
            return;
        // In the order the members would go; the context last, since it takes the script heap with it.
        rejectionReporter = {};
        promiseConstructor = {};
        functions.clear();
        scriptMessageHandlers.clear();
        bindingContexts.clear();
        context.reset();
        // Only after the context and everything it kept alive are released, so that the freed
        // script heap can be returned.
        VLHeapSettings::giveBackFreedMemory();
    }
};

} // namespace

std::shared_ptr<VLJSEngine> VLJSEngine::create(std::shared_ptr<VLJSBindingContext> coreScope,
                                               RejectionTracking tracking) {
    // start runs only after the shared_ptr owns the engine: performWithEngine captures
    // weak_from_this, which is empty inside the constructor.
    std::shared_ptr<VLJSEngine> engine(new VLJSEngine(tracking));
    engine->start(std::move(coreScope));
    return engine;
}

VLJSEngine::VLJSEngine(RejectionTracking tracking)
    : _clock(VLClock::shared()), _uptimeOrigin(_clock->nanoseconds()), _timeOrigin(millisecondsSince1970()),
      _rejectionTracking(tracking), _pendingWork(std::make_shared<PendingWorkState>()),
      _runLoop(VLRunLoop::create(
          VLRunLoopThread::create(VLStringWithFormat("%s.jsengine", kVLReverseDomainPrefix)))) {}

void VLJSEngine::start(std::shared_ptr<VLJSBindingContext> coreScope) {
    // Made now, while there is memory to spare: a report under memory pressure must not be the one that
    // has to start the log service and its thread.
    dropOnFailure([] {
        for (const char* tag : {"VLJSEngine", "VLJSConsoleLog"})
            VLLogLoggerFor(VLLogScope, tag);
    });
    // Queued first, so every block posted later finds _context already made.
    performWithEngine([](VLJSEngine& engine) { engine.setUpContext(); });
    // Behind the set-up, so that the core prelude runs right after it.
    injectBindingContext(std::move(coreScope));
}

VLJSEngine::~VLJSEngine() {
    // Held by shared_ptr so that the posted block owns a copy wherever it ends up released.
    auto leftovers = std::make_shared<VLJSEngineLeftovers>();
    leftovers->context = std::move(_context);
    leftovers->bindingContexts = std::move(_bindingContexts);
    leftovers->scriptMessageHandlers = std::move(_scriptMessageHandlerMap);
    leftovers->functions = std::move(_jsFunctionMap);
    leftovers->promiseConstructor = std::move(_promiseConstructor);
    leftovers->rejectionReporter = std::move(_rejectionReporter);
    // A terminated engine never runs again: none of its threads will reuse what it freed.
    leftovers->givesBackFreedMemory = _terminated;
    // Queued even on the JavaScript thread itself: the last reference may go inside a native function
    // that a script called, and the context must outlive that script. A block that the ending thread
    // drops releases the leftovers there too.
    _runLoop->thread()->post([leftovers]() mutable { leftovers.reset(); });
}

double VLJSEngine::now() const {
    // Milliseconds since construction: a clock reading of 5,000,000,000 ns at construction and
    // 5,002,500,000 ns now gives 2.5.
    return double(_clock->nanoseconds() - _uptimeOrigin) / 1e6;
}

std::string VLJSEngine::name() const {
    // _lock guards the name and the console handler, which are read and written from any thread.
    std::lock_guard lock(_lock);
    return _name;
}

void VLJSEngine::setName(std::string name) {
    {
        std::lock_guard lock(_lock);
        // Copied here because the name is moved into the block below.
        _name = name;
    }
    performWithEngine([name = std::move(name)](VLJSEngine& engine) {
        if (engine._context)
            engine._context->setName(name);
        // Only the JavaScript thread is renamed, and only for a non-empty name; an empty name
        // leaves the thread's previous name.
        if (auto thread = VLRunLoopThread::current(); thread && !name.empty())
            thread->updateThreadName("Velto JS: " + name);
    });
}

void VLJSEngine::injectBindingContext(std::shared_ptr<VLJSBindingContext> bindingContext) {
    performWithEngine([bindingContext = std::move(bindingContext)](VLJSEngine& engine) {
        // Without a context the binding context is neither bound nor recorded.
        if (!engine._context)
            return;
        bindingContext->bindJSContext(
            engine._context->globalContext(), engine.shared_from_this(),
            [weakEngine = engine.weak_from_this()](JSContextRef, JSValueRef exception) {
                if (auto engine = weakEngine.lock())
                    engine->handleJSException(exception);
            });
        // A second binding context with the same scope name replaces the first in the map; the
        // first is not unbound here.
        engine._bindingContexts[bindingContext->scopeName()] = bindingContext;
    });
}

std::vector<std::shared_ptr<VLJSBindingContext>> VLJSEngine::bindingContexts() {
    std::vector<std::shared_ptr<VLJSBindingContext>> result;
    // Blocks the caller until the JavaScript thread has run the block; if the engine is gone by
    // then, the result is empty.
    performWithEngineSync([&](VLJSEngine& engine) {
        for (const auto& [scopeName, bindingContext] : engine._bindingContexts)
            result.push_back(bindingContext);
    });
    return result;
}

std::shared_ptr<VLJSBindingContext> VLJSEngine::bindingContextForScope(std::string_view scopeName) {
    std::shared_ptr<VLJSBindingContext> result;
    performWithEngineSync([&](VLJSEngine& engine) {
        if (const auto found = engine._bindingContexts.find(std::string(scopeName));
            found != engine._bindingContexts.end())
            result = found->second;
    });
    return result;
}

void VLJSEngine::addScriptMessageHandler(std::shared_ptr<VLJSEngineScriptMessageHandler> handler,
                                         std::string name) {
    performWithEngine([handler = std::move(handler), name = std::move(name)](VLJSEngine& engine) {
        // Adding under an existing name replaces that handler.
        engine._scriptMessageHandlerMap[name] = handler;
    });
}

void VLJSEngine::removeScriptMessageHandlerForName(std::string name) {
    performWithEngine(
        [name = std::move(name)](VLJSEngine& engine) { engine._scriptMessageHandlerMap.erase(name); });
}

void VLJSEngine::setSuspended(bool suspended) {
    // Stored before posting, so whichever queued block runs reads the latest value.
    _suspended.store(suspended);
    performWithEngine([](VLJSEngine& engine) { engine.tellSuspension(); });
}

// Changes from several threads may arrive in any order: the observers hear the latest state, once.
void VLJSEngine::tellSuspension() {
    // Example: suspended then resumed from two threads before either block runs; both blocks read
    // false, which equals _observersSuspended, so observers hear nothing at all.
    const bool suspended = _suspended.load();
    if (suspended == _observersSuspended)
        return;
    _observersSuspended = suspended;
    forEachObserver(
        [suspended](VLJSEngineObserver& observer) { observer.jsEngineSuspendedDidChange(suspended); });
}

void VLJSEngine::addObserver(std::weak_ptr<VLJSEngineObserver> observer) {
    // Expired observers are pruned whenever one is added.
    std::erase_if(_observers, [](const auto& candidate) { return candidate.expired(); });
    _observers.push_back(std::move(observer));
}

void VLJSEngine::terminateBindingContexts() {
    // Read by the destructor to decide whether freed memory is given back.
    _terminated = true;
    for (const auto& [scopeName, bindingContext] : _bindingContexts)
        bindingContext->setTerminated(true);
    forEachObserver([](VLJSEngineObserver& observer) { observer.jsEngineWillTerminate(); });
}

// A snapshot: an observer may add others while it is told.
void VLJSEngine::forEachObserver(const std::function<void(VLJSEngineObserver&)>& block) {
    const std::vector<std::weak_ptr<VLJSEngineObserver>> observers = _observers;
    for (const std::weak_ptr<VLJSEngineObserver>& weakObserver : observers) {
        if (std::shared_ptr<VLJSEngineObserver> observer = weakObserver.lock())
            block(*observer);
    }
}

VLJSEngine::ConsoleHandler VLJSEngine::consoleHandler() const {
    std::lock_guard lock(_lock);
    return _consoleHandler;
}

void VLJSEngine::setConsoleHandler(ConsoleHandler handler) {
    // Taken before the handler is moved away.
    const bool installs = handler != nullptr;
    {
        std::lock_guard lock(_lock);
        _consoleHandler = std::move(handler);
    }
    // Only installing posts work; clearing the handler stops output because forwardConsoleOutput
    // reads the handler on every call. Installation happens once per engine.
    if (installs)
        performWithEngine([](VLJSEngine& engine) { engine.installConsoleForwarding(); });
}

VLJSEngine::ExceptionHandler VLJSEngine::exceptionHandler() const {
    // A lock of its own, separate from _lock.
    std::lock_guard lock(_exceptionHandlerLock);
    return _exceptionHandler;
}

void VLJSEngine::setExceptionHandler(ExceptionHandler handler) {
    std::lock_guard lock(_exceptionHandlerLock);
    _exceptionHandler = std::move(handler);
}

VLValue VLJSEngine::evaluateScript(std::string_view script, std::string_view sourceURL,
                                   std::optional<VLJSException>* exception) {
    VLValue result;
    performWithEngineSync([&](VLJSEngine& engine) {
        // With no context or a thrown exception, result stays an empty VLValue.
        if (JSValueRef value = engine.evaluate(script, sourceURL, exception))
            result = VLJSValueToObject(engine._context->globalContext(), value);
    });
    return result;
}

void VLJSEngine::evaluateScript(std::string script, std::string sourceURL, EvaluationCompletion completion) {
    performWithEngine([script = std::move(script), sourceURL = std::move(sourceURL),
                       completion = std::move(completion)](VLJSEngine& engine) {
        std::optional<VLJSException> exception;
        JSValueRef result = engine.evaluate(script, sourceURL, &exception);
        if (completion)
            completion(result, exception);
    });
}

std::optional<VLValue> VLJSEngine::callJSMethod(std::string_view name, const VLArray& arguments) {
    std::optional<VLValue> result;
    performWithEngineSync([&](VLJSEngine& engine) {
        bool found = false;
        // found tells a missing function (the result stays nullopt) from a call that returned
        // nothing (an empty VLValue).
        JSValueRef value = engine.call(std::string(name), arguments, &found);
        if (found)
            result = value ? VLJSValueToObject(engine._context->globalContext(), value) : VLValue();
    });
    return result;
}

void VLJSEngine::callJSMethod(std::string name, VLArray arguments, CallCompletion completion) {
    performWithEngine([name = std::move(name), arguments = std::move(arguments),
                       completion = std::move(completion)](VLJSEngine& engine) {
        JSValueRef result = engine.call(name, arguments);
        if (completion)
            completion(result);
    });
}

VLJSEngine::PendingWork VLJSEngine::beginPendingWork() {
    return beginPendingWork(false);
}

VLJSEngine::PendingWork VLJSEngine::beginLastingWork() {
    return beginPendingWork(true);
}

VLJSEngine::PendingWork VLJSEngine::beginPendingWork(bool lasting) {
    // The state is shared, so a PendingWork may outlive the engine and still lower the counts.
    std::shared_ptr<PendingWorkState> state = _pendingWork;
    {
        std::lock_guard lock(state->mutex);
        ++state->count;
        // A bool adds one or zero, so lastingCount counts only lasting work.
        state->lastingCount += lasting;
    }
    return PendingWork(nullptr, [state, lasting](void*) {
        std::lock_guard lock(state->mutex);
        --state->count;
        state->lastingCount -= lasting;
        // A settling waiter wakes when nothing but lasting work is left, any other when nothing is.
        if (state->count == state->lastingCount)
            state->changed.notify_all();
    });
}

bool VLJSEngine::waitUntilIdle(std::chrono::steady_clock::time_point deadline, bool settling) {
    const std::shared_ptr<PendingWorkState> state = _pendingWork;
    std::unique_lock lock(state->mutex);
    for (;;) {
        // False once the deadline passes with work still counted.
        if (!state->changed.wait_until(lock, deadline, [&] { return state->idle(settling); }))
            return false;
        // Nothing is pending: the JavaScript thread confirms it once what is queued there has run.
        const uint64_t check = ++state->lastCheckAsked;
        // Unlocked while posting, since answering the check takes the same mutex.
        lock.unlock();
        bool posted = false;
        try {
            posted = _runLoop->thread()->post(
                [state, check, settling] { answerIdleCheck(state, check, settling); });
        } catch (const std::bad_alloc&) {
            // A script holding all memory until its collector runs leaves nothing for the check: the
            // waiter lets a little time pass and asks again rather than ending the process.
            lock.lock();
            // Waits at most the retry delay, or until the deadline if that comes sooner.
            state->changed.wait_until(
                lock, std::min(deadline, std::chrono::steady_clock::now() + kIdleCheckRetryDelay));
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            continue;
        }
        lock.lock();
        // Not posted means the thread is ending; the engine is then reported as not idle.
        if (!posted ||
            !state->changed.wait_until(lock, deadline, [&] { return state->lastCheckAnswered >= check; }))
            return false;
        // Work counted while the check was answered starts another round.
        if (state->checkedIdle)
            return true;
    }
}

// On the JavaScript thread. The answer waits until the thread is about to sleep, behind the observers
// that run then: what they start (the frame a layout needs) is pending before the work is counted.
void VLJSEngine::answerIdleCheck(std::shared_ptr<PendingWorkState> state, uint64_t check, bool settling) {
    const std::shared_ptr<VLRunLoopThread> thread = VLRunLoopThread::current();
    // Off a run-loop thread there is no sleep to wait for, so the check is answered at once.
    if (!thread) {
        finishIdleCheck(*state, check, settling);
        return;
    }
    // The observer reaches itself through this weak cell, filled once it exists; a strong capture
    // would keep it alive through itself.
    auto self = std::make_shared<std::weak_ptr<VLRunLoopObserver>>();
    auto observer = std::make_shared<VLRunLoopObserver>([self, state, check, settling] {
        const std::shared_ptr<VLRunLoopThread> current = VLRunLoopThread::current();
        // Blocks queued meanwhile may start work: look again when the thread next sleeps.
        if (current && current->hasQueuedBlocks())
            return;
        if (const std::shared_ptr<VLRunLoopObserver> observer = self->lock())
            observer->invalidate();
        finishIdleCheck(*state, check, settling);
    });
    *self = observer;
    thread->addBeforeWaitingObserver(observer);
}

void VLJSEngine::finishIdleCheck(PendingWorkState& state, uint64_t check, bool settling) {
    std::lock_guard lock(state.mutex);
    // max, so a late answer to an older check never moves the answered number back.
    state.lastCheckAnswered = std::max(state.lastCheckAnswered, check);
    // The answer reflects the counts at the moment the thread was about to sleep.
    state.checkedIdle = state.idle(settling);
    state.changed.notify_all();
}

void VLJSEngine::performWithEngine(std::function<void(VLJSEngine&)> block) {
    // Weak, so queued blocks never keep the engine alive; a block that runs after the engine is
    // gone does nothing.
    _runLoop->performBlock([weakEngine = weak_from_this(), block = std::move(block)] {
        if (auto engine = weakEngine.lock())
            block(*engine);
    });
}

void VLJSEngine::performWithEngineSync(std::function<void(VLJSEngine&)> block) {
    // The block is captured by reference because the caller waits until it has run.
    _runLoop->performBlockSync([weakEngine = weak_from_this(), &block] {
        if (auto engine = weakEngine.lock())
            block(*engine);
    });
}

// Set-up, on the JavaScript thread.

void VLJSEngine::setUpContext() {
    _context = std::make_unique<VLJSContext>();
    // Weak, so the context's handler does not keep the engine alive.
    _context->setExceptionHandler([weakEngine = weak_from_this()](VLJSContext&, JSValueRef exception) {
        if (auto engine = weakEngine.lock())
            engine->handleJSException(exception);
    });
    VLJSDefineDOMException(_context->globalContext());
    setUpRejectionTracking();
    installScriptMessageFunction();
    // The context is made inspectable only when this user default is set.
    if (VLUserDefaults::standard().boolForKey("show-develop-menu"))
        JSGlobalContextSetInspectable(_context->globalContext(), true);
}

void VLJSEngine::setUpRejectionTracking() {
    JSGlobalContextRef ctx = _context->globalContext();
    // Captured before any script runs, so a script that replaces Promise does not change which
    // promises reportRejectionOfPromise recognizes.
    _promiseConstructor =
        VLJSProtectedValue(ctx, VLGetJSObjectProperty(ctx, _context->globalObject(), "Promise"));
    // Passed as the rejection handler in reportRejectionOfPromise, where its first argument is the
    // reason.
    _rejectionReporter = VLJSProtectedValue(
        ctx, makeEngineFunction("reportUnhandledRejection", [](VLJSEngine& engine, JSContextRef, size_t count,
                                                               const JSValueRef arguments[]) {
            engine.reportUnhandledRejection(argumentAt(0, count, arguments));
        }));

    const VLSetUnhandledRejectionCallback setCallback = unhandledRejectionCallbackSetter();
    // Then no callback is installed; reportRejectionOfPromise covers evaluated promises whenever
    // _tracksUnhandledRejections is false.
    if (!setCallback || _rejectionTracking == RejectionTracking::Fallback)
        return;
    // JavaScriptCore calls it with the promise and the reason: the reason is what is reported.
    JSObjectRef callback =
        makeEngineFunction("unhandledRejection",
                           [](VLJSEngine& engine, JSContextRef, size_t count, const JSValueRef arguments[]) {
                               engine.reportUnhandledRejection(argumentAt(1, count, arguments));
                           });
    JSValueRef exception = nullptr;
    setCallback(ctx, callback, &exception);
    // Only a call that raised nothing counts as native tracking.
    _tracksUnhandledRejections = exception == nullptr;
}

JSObjectRef VLJSEngine::makeEngineFunction(std::string_view name, EngineFunction body) {
    // Each body runs only while the engine lives, and a body's failure to allocate is dropped
    // rather than thrown through the engine's frames.
    return _context->makeFunction(name,
                                  [weakEngine = weak_from_this(), body = std::move(body)](
                                      JSContextRef ctx, JSObjectRef, size_t count,
                                      const JSValueRef arguments[], JSValueRef*) -> JSValueRef {
                                      if (auto engine = weakEngine.lock())
                                          dropOnFailure([&] { body(*engine, ctx, count, arguments); });
                                      return nullptr;
                                  });
}

void VLJSEngine::installScriptMessageFunction() {
    JSObjectRef postMessage = makeEngineFunction(
        "postMessage", [](VLJSEngine& engine, JSContextRef ctx, size_t count, const JSValueRef arguments[]) {
            engine.deliverScriptMessage(ctx, count, arguments);
        });
    VLJSString name("postMessage");
    // Set with no attributes, so scripts can overwrite or delete postMessage.
    JSObjectSetProperty(_context->globalContext(), _context->globalObject(), name.get(), postMessage,
                        kJSPropertyAttributeNone, nullptr);
}

void VLJSEngine::installConsoleForwarding() {
    // The flag is set before evaluating, so a failed installation is never tried again.
    if (_consoleForwardingInstalled || !_context)
        return;
    _consoleForwardingInstalled = true;
    const auto script = VLEmbeddedScript("console");
    // The script must evaluate to an object, which is called with the forwarding function as its
    // only argument.
    JSValueRef install = script ? _context->evaluateScript(*script, "console.js") : nullptr;
    if (!install || !JSValueIsObject(_context->globalContext(), install))
        return;
    JSObjectRef forward = makeEngineFunction(
        "forward", [](VLJSEngine& engine, JSContextRef ctx, size_t count, const JSValueRef arguments[]) {
            engine.forwardConsoleOutput(ctx, count, arguments);
        });
    const JSValueRef argument = forward;
    _context->call(JSValueToObject(_context->globalContext(), install, nullptr), {&argument, 1});
}

// Script messages and console output, on the JavaScript thread.

void VLJSEngine::deliverScriptMessage(JSContextRef ctx, size_t count, const JSValueRef arguments[]) {
    // The script's string conversion, so a missing name reads "undefined"; a symbol has no text.
    JSValueRef nameValue = argumentAt(0, count, arguments);
    const std::optional<std::string> name =
        VLJSValueTransformToNSString(ctx, nameValue ? nameValue : JSValueMakeUndefined(ctx));
    // The message is converted before the name is checked, whether or not a handler exists.
    const VLValue message = VLJSValueToObject(ctx, argumentAt(1, count, arguments));
    if (!name || name->empty()) {
        reportError("script message handler's name is invalid");
        return;
    }
    const auto found = _scriptMessageHandlerMap.find(*name);
    if (found == _scriptMessageHandlerMap.end()) {
        reportError(VLStringWithFormat("`%@` script message handler not found", *name));
        return;
    }
    // Held here, so that a handler that removes itself finishes its call.
    const std::shared_ptr<VLJSEngineScriptMessageHandler> handler = found->second;
    handler->jsEngine(*this, message);
}

void VLJSEngine::forwardConsoleOutput(JSContextRef ctx, size_t count, const JSValueRef arguments[]) {
    // While a report is being written to the script console, that output is not forwarded back to
    // the console handler.
    if (_reportingException)
        return;
    const ConsoleHandler handler = consoleHandler();
    if (!handler)
        return;
    // A missing or unconvertible level reads "log"; missing text reads as empty.
    const std::string level = VLJSValueToNSString(ctx, argumentAt(0, count, arguments)).value_or("log");
    const std::string text = VLJSValueToNSString(ctx, argumentAt(1, count, arguments)).value_or("");
    handler(level, text);
}

// Made from a native error text and reported, never thrown to a script.
void VLJSEngine::reportError(std::string_view text) {
    JSValueRef exception = nullptr;
    // Builds an error object from the text, which then takes the same path as a thrown exception.
    VLJSThrowException(_context->globalContext(), &exception, text);
    handleJSException(exception);
}

// Evaluation and calls by name, on the JavaScript thread.

JSValueRef VLJSEngine::evaluate(std::string_view script, std::string_view sourceURL,
                                std::optional<VLJSException>* exception) {
    if (!_context)
        return nullptr;
    JSValueRef thrown = nullptr;
    JSValueRef result = _context->evaluateScript(script, VLJSSourceURLStandardize(sourceURL), &thrown);
    if (thrown) {
        handleJSException(thrown);
        if (exception)
            *exception = VLJSErrorToJSException(_context->globalContext(), thrown);
        return nullptr;
    }
    // With fallback tracking, a returned promise gets a rejection handler here.
    reportRejectionOfPromise(result);
    return result;
}

JSObjectRef VLJSEngine::functionNamed(const std::string& name) {
    // A function found once is cached and reused, so a script that later replaces the name still
    // has the first function called.
    if (const auto cached = _jsFunctionMap.find(name); cached != _jsFunctionMap.end())
        return cached->second.object();
    JSObjectRef function = VLJSFunctionFromScript(_context->globalContext(), name);
    // A failed lookup is not cached and is tried again on the next call.
    if (function)
        _jsFunctionMap.emplace(name, VLJSProtectedValue(_context->globalContext(), function));
    return function;
}

JSValueRef VLJSEngine::call(const std::string& name, const VLArray& arguments, bool* found) {
    if (!_context)
        return nullptr;
    JSObjectRef function = functionNamed(name);
    if (found)
        *found = function != nullptr;
    if (!function) {
        reportError(VLStringWithFormat("`%@` function not found", name));
        return nullptr;
    }
    JSGlobalContextRef ctx = _context->globalContext();
    // Protected while the list is built: the collector does not see values kept on the heap.
    std::vector<VLJSProtectedValue> protectedValues;
    std::vector<JSValueRef> values;
    protectedValues.reserve(arguments.size());
    values.reserve(arguments.size());
    for (const VLValue& argument : arguments) {
        // Each converted value is protected before the next conversion, which could trigger a
        // collection.
        protectedValues.emplace_back(ctx, VLJSValueFromNSObject(ctx, argument));
        values.push_back(protectedValues.back().value());
    }
    return _context->call(function, values);
}

// Reporting, on the JavaScript thread.

void VLJSEngine::handleJSException(JSValueRef exception) {
    if (!_context)
        return;
    dropOnFailure([&] {
        // A value that cannot be converted is not reported.
        if (const auto converted = VLJSErrorToJSException(_context->globalContext(), exception))
            fireOnError(converted->message(), nonEmpty(converted->callStack()));
    });
}

void VLJSEngine::reportException(JSValueRef value) {
    reportValue(value, "");
}

void VLJSEngine::reportUnhandledRejection(JSValueRef value) {
    reportValue(value, "Unhandled promise rejection: ");
}

void VLJSEngine::reportRejectionOfPromise(JSValueRef value) {
    // Nothing is chained when the engine tracks rejections itself, or when evaluation returned no
    // value.
    if (!_context || _tracksUnhandledRejections || !value)
        return;
    JSGlobalContextRef ctx = _context->globalContext();
    JSObjectRef promiseConstructor = _promiseConstructor.object();
    // Only instances of the captured Promise are handled; other thenables are ignored.
    if (!promiseConstructor || !JSValueIsObject(ctx, value) ||
        !JSValueIsInstanceOfConstructor(ctx, value, promiseConstructor, nullptr))
        return;
    JSObjectRef promise = JSValueToObject(ctx, value, nullptr);
    if (JSObjectRef then = VLJSFunctionFromProperty(ctx, promise, "then")) {
        // then(undefined, reporter): fulfilment passes through unchanged, and a rejection calls
        // the reporter with its reason.
        const JSValueRef arguments[] = {JSValueMakeUndefined(ctx), _rejectionReporter.value()};
        _context->call(then, arguments, promise);
    }
}

void VLJSEngine::reportValue(JSValueRef value, std::string_view prefix) {
    if (!_context)
        return;
    JSGlobalContextRef ctx = _context->globalContext();
    dropOnFailure([&] {
        std::optional<std::string> message;
        std::optional<std::string> callStack;
        if (!value) {
            message = VLJSValueTransformToNSString(ctx, JSValueMakeUndefined(ctx));
        } else if (JSValueIsObject(ctx, value)) {
            // Any object is read as an error, for its message and call stack.
            const auto converted = VLJSErrorToJSException(ctx, value);
            message = converted->message();
            callStack = nonEmpty(converted->callStack());
        } else {
            // Primitives are converted with their text cut to kVLJSExceptionTextLimit.
            message = VLJSValueTransformToNSString(ctx, value, kVLJSExceptionTextLimit);
        }
        // Example: the prefix "Unhandled promise rejection: " and the string reason "boom" make
        // "Unhandled promise rejection: boom".
        fireOnError(VLStringWithFormat("%@%@", prefix, message.value_or("undefined")), callStack);
    });
}

void VLJSEngine::fireOnError(const std::string& message, const std::optional<std::string>& callStack) {
    // An empty message is never reported.
    if (message.empty() || !_context)
        return;
    const VLValue callStackValue = callStack ? VLValue(*callStack) : VLValue();
    const std::string report =
        VLStringWithFormat("JS Exception\nmessage: %@\ncallStack: %@", message, callStackValue);
    {
        // Restored, not cleared, and also when writing fails: a report raised while writing this one
        // must not unmute the console, nor a failed one mute it for good.
        const bool wasReporting = std::exchange(_reportingException, true);
        VLScopeExit restore([this, wasReporting] { _reportingException = wasReporting; });
        // Written while _reportingException is set, so forwardConsoleOutput drops the echo of this
        // report.
        VLJSConsoleError(_context->globalContext())(report);
    }
    VLLogError("VLJSEngine", "%@", report);
    // The handler is read under its lock and called outside it, so it may replace itself.
    if (const ExceptionHandler handler = exceptionHandler())
        handler(message, callStack);
}
