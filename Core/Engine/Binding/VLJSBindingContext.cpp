#include "Core/Engine/Binding/VLJSBindingContext.h"

#include "Core/Engine/Binding/VLJSBindingCollector.h"
#include "Core/Engine/Binding/VLJSBindingFunctions.h"
#include "Core/Engine/Binding/VLJSClassLoader.h"
#include "Core/Engine/Binding/VLJSPlainPrototypes.h"
#include "Core/Engine/JS/VLJSEngine.h"
#include "Core/Engine/JS/VLJSException.h"
#include "Core/Engine/JS/VLJSString.h"
#include "Core/Engine/JS/VLJSValueBridge.h"
#include "Core/Engine/RunLoop/VLRunLoopThread.h"
#include "Platform/Foundation/VLStringWithFormat.h"

#include <algorithm>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace {

// The engine's string of a prelude text. Every engine of the process evaluates the same few texts, so
// each is converted once and kept (the engine's strings are immutable and may be shared by threads);
// a process whose texts keep changing starts over rather than growing.
// Hashed by their length and both ends, which tell the few texts of a process apart without reading
// tens of kilobytes at each launch; texts alike there are told apart by the full comparison.
struct PreludeTextHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const {
        constexpr size_t kEnd = 64;
        const size_t end = std::min(text.size(), kEnd);
        const std::hash<std::string_view> hash;
        return hash(text.substr(0, end)) ^ (hash(text.substr(text.size() - end)) * 31 + text.size());
    }
};

VLJSString preludeString(std::string_view text) {
    constexpr size_t kMostTexts = 64;
    static std::mutex lock;
    static auto* strings =
        new std::unordered_map<std::string, JSStringRef, PreludeTextHash, std::equal_to<>>; // guarded by lock
    std::lock_guard guard(lock);
    auto found = strings->find(text);
    if (found != strings->end())
        return VLJSString::adopt(JSStringRetain(found->second));
    if (strings->size() >= kMostTexts) {
        for (const auto& [kept, string] : *strings)
            JSStringRelease(string);
        strings->clear();
    }
    VLJSString made(text);
    strings->emplace(text, JSStringRetain(made.get()));
    return made;
}

// What the shared prelude head runs with as `this`: an object whose deferredScript(name) makes the
// deferred scripts under the key of the prelude it heads. Only the head holds it, so no widget code
// can reach it.
struct PreludeHeadMaker {
    std::weak_ptr<VLJSBindingContext> context;
    std::string key;
};

JSValueRef callHeadDeferredScript(JSContextRef ctx, JSObjectRef, JSObjectRef thisObject, size_t argc,
                                  const JSValueRef argv[], JSValueRef* exception) {
    const auto* maker = static_cast<const PreludeHeadMaker*>(JSObjectGetPrivate(thisObject));
    if (!maker) {
        VLJSBindingThrowIllegalInvocation(ctx, exception);
        return nullptr;
    }
    return VLJSBindingContext::deferredScriptMethod(maker->context.lock(), ctx, maker->key, argc, argv,
                                                    exception);
}

JSClassRef preludeHeadMakerClass() {
    static const JSClassRef made = [] {
        static const JSStaticFunction functions[] = {
            {"deferredScript", callHeadDeferredScript,
             kJSPropertyAttributeReadOnly | kJSPropertyAttributeDontDelete | kJSPropertyAttributeDontEnum},
            {nullptr, nullptr, 0},
        };
        JSClassDefinition definition = kJSClassDefinitionEmpty;
        definition.className = "PreludeHead";
        definition.staticFunctions = functions;
        definition.finalize = [](JSObjectRef object) {
            delete static_cast<PreludeHeadMaker*>(JSObjectGetPrivate(object));
        };
        return JSClassCreate(&definition);
    }();
    return made;
}

} // namespace

VLJSBindingContext::~VLJSBindingContext() {
    // Bindings collected from now on retire where they are, and find no binding context.
    if (_collector)
        _collector->close();
    if (JSGlobalContextRef ctx = _globalCtx.load()) {
        detachAll(ctx);
        JSGlobalContextRelease(ctx);
    }
}

std::map<std::string, std::string> VLJSBindingContext::polyfillScripts() const {
    std::optional<std::string> script = polyfillScript();
    if (!script || script->empty())
        return {};
    return {{scopeName(), *script}};
}

const VLJSClassInfo* VLJSBindingContext::bindingClassForName(std::string_view) const {
    return nullptr;
}

std::optional<std::string> VLJSBindingContext::deferredScript(std::string_view) const {
    return std::nullopt;
}

JSValueRef VLJSBindingContext::deferredScriptFunction(JSContextRef ctx, std::string_view key,
                                                      std::string_view name, JSValueRef* exception) const {
    const std::optional<std::string> text = deferredScript(name);
    if (!text) {
        VLJSThrowException(ctx, exception, VLStringWithFormat("TypeError: No deferred script %@", name));
        return nullptr;
    }
    // Wrapped on its first line, so that errors name the script's own lines. Every runtime that touches
    // the script makes it anew: its text is converted once per process.
    const VLJSString source =
        preludeString("(function (global, internal, exports, module) {'use strict';" + *text + "\n})");
    const VLJSString sourceURL(VLStringWithFormat("polyfill/%@/%@.js", key, name));
    return JSEvaluateScript(ctx, source.get(), nullptr, sourceURL.get(), 1, exception);
}

JSValueRef VLJSBindingContext::deferredScriptMethod(const std::shared_ptr<VLJSBindingContext>& context,
                                                    JSContextRef ctx, std::string_view key, size_t argc,
                                                    const JSValueRef argv[], JSValueRef* exception) {
    const std::string name = argc > 0 ? VLJSValueToNSString(ctx, argv[0]).value_or("") : "";
    return context ? context->deferredScriptFunction(ctx, key, name, exception) : JSValueMakeUndefined(ctx);
}

void VLJSBindingContext::bindJSContext(JSGlobalContextRef ctx, const std::shared_ptr<VLJSEngine>& engine,
                                       ExceptionHandler exceptionHandler) {
    std::shared_ptr<VLRunLoopThread> thread = VLRunLoopThread::current();
    _thread = thread;
    _threadID = std::this_thread::get_id();
    _engine = engine;
    _exceptionHandler = std::move(exceptionHandler);
    _globalCtx.store(JSGlobalContextRetain(ctx));
    _collector =
        VLJSBindingCollector::create([weakThread = std::weak_ptr(thread)](std::function<void()> block) {
            std::shared_ptr<VLRunLoopThread> thread = weakThread.lock();
            return thread && thread->post(std::move(block));
        });
    VLJSClassLoader::loadBindingContext(shared_from_this());
    // Takes what plain binding objects are made with before any script can replace it.
    attachment<VLJSPlainPrototypes>();
    evaluatePreludes();
}

const std::string& VLJSBindingContext::sharedPreludeHead() const {
    static const std::string none;
    return none;
}

void VLJSBindingContext::evaluatePreludes() {
    const std::string& head = sharedPreludeHead();
    const int headLines = int(std::count(head.begin(), head.end(), '\n'));
    bool headRan = false;
    // std::map keeps the keys in ascending byte order.
    for (const auto& [key, script] : polyfillScripts()) {
        if (script.empty())
            continue;
        std::string_view rest = script;
        int firstLine = 1;
        const VLJSString sourceURL(VLStringWithFormat("polyfill/%@.js", key));
        if (!head.empty() && rest.starts_with(head)) {
            rest.remove_prefix(head.size());
            firstLine += headLines;
            if (!std::exchange(headRan, true))
                evaluatePrelude(head, sourceURL, 1, preludeHeadMaker(key));
        }
        evaluatePrelude(rest, sourceURL, firstLine, nullptr);
    }
}

JSObjectRef VLJSBindingContext::preludeHeadMaker(const std::string& key) {
    return JSObjectMake(globalCtx(), preludeHeadMakerClass(), new PreludeHeadMaker{shared_from_this(), key});
}

void VLJSBindingContext::evaluatePrelude(std::string_view text, const VLJSString& sourceURL, int firstLine,
                                         JSObjectRef thisObject) {
    JSValueRef exception = nullptr;
    JSEvaluateScript(globalCtx(), preludeString(text).get(), thisObject, sourceURL.get(), firstLine,
                     &exception);
    if (exception)
        notifyException(exception);
}

void VLJSBindingContext::unbindJSContext() {
    if (_collector)
        _collector->close();
    if (JSGlobalContextRef ctx = _globalCtx.exchange(nullptr)) {
        detachAll(ctx);
        JSGlobalContextRelease(ctx);
    }
}

void VLJSBindingContext::detachAll(JSGlobalContextRef ctx) {
    for (const auto& [type, attached] : _attachments)
        attached->contextWillUnbind(ctx);
    _attachments.clear();
}

bool VLJSBindingContext::isCurrentThread() const {
    return _globalCtx.load() && std::this_thread::get_id() == _threadID.load();
}

JSValueRef VLJSBindingContext::sharedUndefinedValue() const {
    JSGlobalContextRef ctx = globalCtx();
    return ctx ? JSValueMakeUndefined(ctx) : nullptr;
}

JSValueRef VLJSBindingContext::sharedNullValue() const {
    JSGlobalContextRef ctx = globalCtx();
    return ctx ? JSValueMakeNull(ctx) : nullptr;
}

void VLJSBindingContext::notifyException(JSValueRef exception) {
    JSGlobalContextRef ctx = globalCtx();
    if (ctx && _exceptionHandler)
        _exceptionHandler(ctx, exception);
}

void VLJSBindingContext::reportRejectionOfPromise(JSValueRef value) {
    if (std::shared_ptr<VLJSEngine> engine = _engine.lock())
        engine->reportRejectionOfPromise(value);
}

double VLJSBindingContext::now() const {
    std::shared_ptr<VLJSEngine> engine = _engine.lock();
    return engine ? engine->now() : 0;
}

bool VLJSBindingContext::hasSingletonMark(const VLJSClassInfo& bindingClass) const {
    return _singletonMarks.contains(&bindingClass);
}

void VLJSBindingContext::setSingletonMark(const VLJSClassInfo& bindingClass) {
    _singletonMarks.insert(&bindingClass);
}
