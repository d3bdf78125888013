/*
 * Connects the script's request calls to the runtime's user-files provider. request checks its
 * arguments, resolves the provider and holds the engine's pending work. It then hands the work to
 * the main queue with an answer callback that holds the binding only weakly. _answerRequest turns
 * each outcome into a {request, value} or {request, reason} dictionary and fires "result" on the
 * JavaScript thread. Failures found before any provider call are answered through the same event
 * rather than thrown, except bad arguments.
 */
#include "Modules/Storage/VLFilesJSBinding.h"

#include "Core/Engine/Binding/VLJSBindingContext.h"
#include "Core/Engine/Binding/VLJSBindingFunctions.h"
#include "Core/Engine/JS/VLJSEngine.h"
#include "Core/Engine/JS/VLJSException.h"
#include "Core/Engine/JS/VLJSValueBridge.h"
#include "Core/Engine/RunLoop/VLQueueSupport.h"
#include "Core/Launcher/Services/VLUserFilesProvider.h"
#include "Core/Runtime/VLRuntime.h"
#include "Core/Runtime/VLRuntimeJSBindingContext.h"

namespace {

std::shared_ptr<VLRuntime> runtimeOf(const std::shared_ptr<VLJSBindingContext>& bindingContext) {
    // Gives null when the binding context is not a runtime's.
    auto runtimeContext = std::dynamic_pointer_cast<VLRuntimeJSBindingContext>(bindingContext);
    return runtimeContext ? runtimeContext->runtime() : nullptr;
}

} // namespace

void VLFilesJSBinding::validateConstructionWithContext(
    JSContextRef ctx, const std::shared_ptr<VLJSBindingContext>& bindingContext, size_t, const JSValueRef[],
    JSValueRef* exception) {
    const std::shared_ptr<VLRuntime> runtime = runtimeOf(bindingContext);
    // Construction throws when there is no runtime or no provider, so scripts never get the class
    // there.
    if (!runtime || !runtime->userFilesProvider())
        VLJSThrowException(ctx, exception, "Velto.files isn't available");
}

std::shared_ptr<VLRuntime> VLFilesJSBinding::runtime() const {
    return runtimeOf(bindingContext());
}

JSValueRef VLFilesJSBinding::deferredScript(JSContextRef ctx, size_t argc, const JSValueRef argv[],
                                            JSValueRef* exception) {
    return VLJSBindingContext::deferredScriptMethod(bindingContext(), ctx, "Files", argc, argv, exception);
}

JSValueRef VLFilesJSBinding::request(JSContextRef ctx, size_t argc, const JSValueRef argv[],
                                     JSValueRef* exception) {
    // Only malformed arguments throw; every later failure comes back as a "result" event.
    if (argc < 3 || !JSValueIsString(ctx, argv[0]) || !JSValueIsString(ctx, argv[1]) ||
        !JSValueIsNumber(ctx, argv[2])) {
        VLJSThrowException(ctx, exception, "request(kind, value, id) takes two strings and a number");
        return nullptr;
    }
    const std::string kind = VLJSValueToNSString(ctx, argv[0]).value_or("");
    const std::string value = VLJSValueToNSString(ctx, argv[1]).value_or("");
    // The request id is kept as a number and echoed in the answer, which is how a script matches
    // answers to requests.
    const double request = VLJSValueToNumberFast(ctx, argv[2]);
    const std::shared_ptr<VLRuntime> runtime = this->runtime();
    const std::shared_ptr<VLUserFilesProvider> provider = runtime ? runtime->userFilesProvider() : nullptr;
    // Losing the provider after construction is answered as "failed".
    if (!provider) {
        _answerRequest(request, {}, "failed");
        return nullptr;
    }
    std::shared_ptr<VLJSBindingContext> bindingContext = this->bindingContext();
    std::shared_ptr<VLJSEngine> engine = bindingContext ? bindingContext->engine() : nullptr;
    // Held until the answer, so that a tool running the script waits for it.
    VLJSEngine::PendingWork work = engine ? engine->beginPendingWork() : nullptr;
    // Every copy of answer keeps work alive, so the pending work ends only once the last copy is
    // gone. The weak self lets a binding that has been released drop its answer.
    auto answer = [weakSelf = std::weak_ptr(sharedFromThis()), request,
                   work](const VLValue& file, const std::optional<std::string>& reason) {
        if (std::shared_ptr<VLFilesJSBinding> self = weakSelf.lock())
            self->_answerRequest(request, file, reason);
    };
    if (kind == "trash") {
        // An unknown drop token answers "missing" at once, without reaching the main queue.
        const std::optional<VLURL> url = runtime->fileURLForDropToken(value);
        if (!url) {
            _answerRequest(request, {}, "missing");
            return nullptr;
        }
        VLExecuteOnMainQueue([provider, runtime, url = *url, value, answer] {
            provider->runtimeTrashFileAtURL(
                runtime, url,
                [runtime, value, answer](const VLValue& file, const std::optional<std::string>& reason) {
                    // A trashed file can't be trashed again through its token.
                    if (!file.isMissing() && !reason)
                        runtime->forgetDropToken(value);
                    answer(file, reason);
                });
        });
    } else if (kind == "restore") {
        VLExecuteOnMainQueue([provider, runtime, value, answer] {
            provider->runtimeRestoreFileWithIdentifier(runtime, value, answer);
        });
    } else if (kind == "list") {
        VLExecuteOnMainQueue([provider, runtime, answer] {
            provider->runtimeListFilesWithCompletion(runtime, [answer](const std::optional<VLArray>& files) {
                // A listing that gave nothing answers an empty array, never a failure.
                answer(files.value_or(VLArray()), std::nullopt);
            });
        });
    } else {
        // Any other kind answers "failed".
        _answerRequest(request, {}, "failed");
    }
    return nullptr;
}

void VLFilesJSBinding::_answerRequest(double request, VLValue value, std::optional<std::string> reason) {
    std::shared_ptr<VLJSBindingContext> bindingContext = this->bindingContext();
    // Nothing is sent once the runtime has ended.
    if (!bindingContext || bindingContext->isTerminated())
        return;
    VLDictionary answer{{"request", request}};
    // A reason or a missing value makes the answer a failure.
    if (reason || value.isMissing())
        answer.set("reason", reason.value_or("failed"));
    else
        answer.set("value", std::move(value));
    // The event is fired on the JavaScript thread. The binding and the context are checked again
    // there, since either can end while the block waits.
    VLJSBindingPerformBlockOnThread(bindingContext, [weakSelf = std::weak_ptr(sharedFromThis()), answer] {
        std::shared_ptr<VLFilesJSBinding> self = weakSelf.lock();
        std::shared_ptr<VLJSBindingContext> bindingContext = self ? self->bindingContext() : nullptr;
        JSGlobalContextRef ctx = bindingContext ? bindingContext->globalCtx() : nullptr;
        if (!ctx || bindingContext->isTerminated())
            return;
        JSValueRef argument = VLJSValueFromNSObject(ctx, answer);
        self->triggerEvent("result", 1, &argument);
    });
}
