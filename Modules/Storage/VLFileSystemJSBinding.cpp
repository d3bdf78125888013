/*
 * Carries out the FileSystem binding's script functions and keeps track of calls answered later.
 * didCreateJSObject takes Function.prototype.call once and protects it; callFunction uses it to
 * call module wrappers and callbacks with this undefined. perform either waits for an operation on
 * the manager or, given a function callback, numbers the call, protects the callback in _callbacks
 * and queues the work with manager.async. The outcome then comes back on the JavaScript thread
 * into answerCall. willCollectGarbage unprotects whatever is still waiting.
 */
#include "Modules/Storage/VLFileSystemJSBinding.h"

#include "Core/Engine/Binding/VLJSBindingContext.h"
#include "Core/Engine/Binding/VLJSBindingFunctions.h"
#include "Core/Engine/JS/VLJSEngine.h"
#include "Core/Engine/JS/VLJSException.h"
#include "Core/Engine/JS/VLJSString.h"
#include "Core/Engine/JS/VLJSValueBridge.h"
#include "Core/Runtime/VLFileSystemManager.h"
#include "Core/Runtime/VLRuntime.h"
#include "Core/Runtime/VLRuntimeJSBindingContext.h"
#include "Modules/Storage/VLFilePerform.h"
#include "Platform/Foundation/VLURL.h"
#include "Platform/Foundation/VLUnicode.h"

#include <cerrno>
#include <vector>

namespace {

// Data goes to the script without a copy: the bytes were read for it alone.
JSValueRef resultValue(JSContextRef ctx, VLValue result) {
    // takeData moves the bytes out of result, so the script's ArrayBuffer owns the only copy.
    if (result.isData())
        return VLJSValueFromNSDataNoCopy(ctx, result.takeData());
    return VLJSValueFromNSObject(ctx, result);
}

JSValueRef errorInfoValue(JSContextRef ctx, const VLDictionary& errorInfo) {
    // Empty error info means success and becomes null, so a script tests the first element against
    // null.
    return errorInfo.empty() ? JSValueMakeNull(ctx) : VLJSValueFromNSObject(ctx, errorInfo);
}

} // namespace

void VLFileSystemJSBinding::didCreateJSObject(JSObjectRef object,
                                              const std::shared_ptr<VLJSBindingContext>& bindingContext) {
    Super::didCreateJSObject(object, bindingContext);
    // Without a binding context no call function is made, and callFunction then refuses every
    // call.
    if (JSGlobalContextRef ctx = bindingContext ? bindingContext->globalCtx() : nullptr) {
        _callFunction = VLJSFunctionFromScript(ctx, "Function.prototype.call");
        // Protected so that the collector keeps it while the binding holds only the raw reference.
        VLJSValueProtect(ctx, _callFunction);
    }
}

void VLFileSystemJSBinding::willCollectGarbage() {
    // A null context means the global context went and took the protections with it, so only the
    // bookkeeping is cleared.
    if (JSGlobalContextRef ctx = protectionContext()) {
        for (const auto& [call, callback] : _callbacks)
            VLJSValueUnprotect(ctx, callback);
        VLJSValueUnprotect(ctx, _callFunction);
    }
    _callbacks.clear();
    // Cleared so that callFunction refuses calls after collection.
    _callFunction = nullptr;
    Super::willCollectGarbage();
}

JSGlobalContextRef VLFileSystemJSBinding::protectionContext() const {
    std::shared_ptr<VLJSBindingContext> bindingContext = this->bindingContext();
    return bindingContext ? bindingContext->globalCtx() : nullptr;
}

std::shared_ptr<VLRuntime> VLFileSystemJSBinding::runtime() const {
    // A binding context of another kind yields no runtime; requireModule then reports "not found"
    // and perform runs nothing.
    auto bindingContext = std::dynamic_pointer_cast<VLRuntimeJSBindingContext>(this->bindingContext());
    return bindingContext ? bindingContext->runtime() : nullptr;
}

JSValueRef VLFileSystemJSBinding::callFunction(JSContextRef ctx, JSObjectRef function, size_t argc,
                                               const JSValueRef argv[], JSValueRef* exception) const {
    // Before creation or after collection, nullptr returns with exception untouched.
    if (!_callFunction)
        return nullptr;
    // function.call(undefined, ...argv)
    std::vector<JSValueRef> arguments{JSValueMakeUndefined(ctx)};
    // The first argument to call is the this value and the callee's own arguments follow it: for
    // argc 2, call receives three values.
    arguments.insert(arguments.end(), argv, argv + argc);
    // _callFunction runs with function as its this value, which is how call learns what to call.
    return JSObjectCallAsFunction(ctx, _callFunction, function, arguments.size(), arguments.data(),
                                  exception);
}

JSValueRef VLFileSystemJSBinding::deferredScript(JSContextRef ctx, size_t argc, const JSValueRef argv[],
                                                 JSValueRef* exception) {
    return VLJSBindingContext::deferredScriptMethod(bindingContext(), ctx, "FileSystem", argc, argv,
                                                    exception);
}

JSValueRef VLFileSystemJSBinding::requireModule(JSContextRef ctx, size_t argc, const JSValueRef argv[],
                                                JSValueRef* exception) {
    // argv[1] to argv[3] are module, exports and require, handed on to the wrapper.
    if (argc < 4)
        return JSValueMakeNull(ctx);
    // A value with no string form becomes "" and then ".js"; "lib/util" becomes "lib/util.js", and
    // "a.js" stays as it is.
    std::string path = VLJSValueTransformToNSString(ctx, argv[0]).value_or("");
    if (!path.ends_with(".js"))
        path += ".js";
    const std::shared_ptr<VLRuntime> runtime = this->runtime();
    VLErrorRef error;
    // The path is percent-encoded before it becomes a URL, so characters such as '#' or a space
    // stay part of the path.
    const std::optional<VLData> contents =
        runtime ? runtime->fileSystemManager()->contentsAtURL(VLURL(VLURLComponents::percentEncodePath(path)),
                                                              &error)
                : std::nullopt;
    if (!contents) {
        // A missing runtime leaves error null and reads as "not found", as ENOENT does.
        if (!error || (error->domain() == VLPOSIXErrorDomain && error->code() == ENOENT))
            return VLJSValueFromNSString(ctx, "not found");
        return VLJSValueFromNSString(ctx, error->localizedDescription());
    }
    const std::string_view text(reinterpret_cast<const char*>(contents->data()), contents->size());
    if (!VLIsValidUTF8(text))
        return VLJSValueFromNSString(ctx, "not UTF-8");
    // Wrapped on the module's first line, as Node wraps modules, so that errors name the file's own
    // lines: a function made from parameters and a body would count two lines of its own before it.
    const std::string source = "(function (module, exports, require) {" + std::string(text) + "\n})";
    JSValueRef function = JSEvaluateScript(ctx, VLJSString(source).get(), nullptr,
                                           VLJSString(VLJSSourceURLStandardize(path)).get(), 1, exception);
    // A syntax error leaves exception set and no function, so nothing runs; an exception the
    // module throws reaches the caller through the same pointer.
    if (function && JSValueIsObject(ctx, function))
        callFunction(ctx, JSValueToObject(ctx, function, nullptr), 3, argv + 1, exception);
    return nullptr;
}

JSValueRef VLFileSystemJSBinding::perform(JSContextRef ctx, size_t argc, const JSValueRef argv[],
                                          JSValueRef* exception) {
    if (argc < 2 || !JSValueIsString(ctx, argv[0]) || !JSValueIsObject(ctx, argv[1])) {
        VLJSThrowException(ctx, exception, "perform(op, args[, callback])");
        return nullptr;
    }
    std::string operation = VLJSValueToNSString(ctx, argv[0]).value_or("");
    VLValue converted = VLJSValueToNSObject(ctx, argv[1]);
    // Arguments that do not convert to an array become an empty array.
    VLArray arguments = converted.isArray() ? converted.arrayValue() : VLArray();
    const std::shared_ptr<VLRuntime> runtime = this->runtime();
    const std::shared_ptr<VLFileSystemManager> manager = runtime ? runtime->fileSystemManager() : nullptr;
    JSObjectRef callback =
        argc > 2 && JSValueIsObject(ctx, argv[2]) ? JSValueToObject(ctx, argv[2], nullptr) : nullptr;
    // An object callback that is not a function is ignored, and the call runs while the script
    // waits.
    if (callback && JSObjectIsFunction(ctx, callback)) {
        // Without a manager the callback is neither protected nor ever called.
        if (manager)
            performLater(ctx, *manager, std::move(operation), std::move(arguments), callback);
        return nullptr;
    }
    VLValue result;
    VLDictionary errorInfo;
    if (manager)
        manager->sync([&](VLFileSystemManager& fileSystem) {
            result = VLFilePerform(fileSystem, operation, arguments, &errorInfo);
        });
    const JSValueRef outcome[] = {errorInfoValue(ctx, errorInfo), resultValue(ctx, std::move(result))};
    return JSObjectMakeArray(ctx, 2, outcome, exception);
}

void VLFileSystemJSBinding::performLater(JSContextRef ctx, VLFileSystemManager& manager,
                                         std::string operation, VLArray arguments, JSObjectRef callback) {
    // Numbers start at 1 and rise, so each waiting callback has its own key even when calls finish
    // out of order.
    const uint64_t call = _nextCall++;
    // Stays protected until answerCall or willCollectGarbage unprotects it, since only the map
    // refers to it.
    VLJSValueProtect(ctx, callback);
    _callbacks.emplace(call, callback);
    std::shared_ptr<VLJSBindingContext> bindingContext = this->bindingContext();
    std::shared_ptr<VLJSEngine> engine = bindingContext ? bindingContext->engine() : nullptr;
    // Held until the answer ran or was dropped, so that a tool running the script waits for it.
    VLJSEngine::PendingWork work = engine ? engine->beginPendingWork() : nullptr;
    // Weak captures keep a queued operation from holding the binding or the context alive; if the
    // binding is gone by the answer, the callback is not called.
    std::weak_ptr<VLFileSystemJSBinding> weakSelf = sharedFromThis();
    std::weak_ptr<VLJSBindingContext> weakContext = bindingContext;
    manager.async([weakSelf, weakContext, call, operation = std::move(operation),
                   arguments = std::move(arguments),
                   work = std::move(work)](VLFileSystemManager& fileSystem) {
        VLDictionary errorInfo;
        // Runs with the manager on its own thread, away from the JavaScript thread.
        VLValue result = VLFilePerform(fileSystem, operation, arguments, &errorInfo);
        VLJSBindingPerformBlockOnThread(
            weakContext.lock(),
            [weakSelf, call, result = std::move(result), errorInfo = std::move(errorInfo), work]() mutable {
                if (std::shared_ptr<VLFileSystemJSBinding> self = weakSelf.lock())
                    self->answerCall(call, std::move(result), std::move(errorInfo));
                // Released after the answer, whether or not the binding still existed, which ends
                // the engine's pending work.
                work.reset();
            });
    });
}

void VLFileSystemJSBinding::answerCall(uint64_t call, VLValue result, VLDictionary errorInfo) {
    auto found = _callbacks.find(call);
    // A call dropped by willCollectGarbage is not found here, and its answer is thrown away.
    if (found == _callbacks.end())
        return;
    JSObjectRef callback = found->second;
    // Erased before the callback runs: a callback that calls perform again adds to the map, and a
    // rehash would invalidate found.
    _callbacks.erase(found);
    std::shared_ptr<VLJSBindingContext> bindingContext = this->bindingContext();
    JSGlobalContextRef ctx = bindingContext ? bindingContext->globalCtx() : nullptr;
    if (!ctx)
        return;
    const std::shared_ptr<VLRuntime> runtime = this->runtime();
    // No runtime counts as not terminated; only a terminated binding context or runtime skips the
    // call.
    if (!bindingContext->isTerminated() && (!runtime || !runtime->isTerminated())) {
        const JSValueRef outcome[] = {errorInfoValue(ctx, errorInfo), resultValue(ctx, std::move(result))};
        JSValueRef exception = nullptr;
        callFunction(ctx, callback, 2, outcome, &exception);
        // The callback's exception goes to the binding's handler, since no script caller is
        // waiting for it.
        if (exception)
            VLJSBindingHandleJSException(this, exception);
    }
    // Unprotected whether or not the callback was called.
    VLJSValueUnprotect(ctx, callback);
}
