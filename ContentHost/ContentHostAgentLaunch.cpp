// ContentHostAgent: the "launch" message.
#include "ContentHost/ContentHostAgent.h"

#include "ContentHost/ContentHostLaunchPayload.h"
#include "ContentHost/ContentHostReading.h"
#include "ContentHost/ContentHostScriptForwarder.h"
#include "ContentHost/ContentHostUserFiles.h"
#include "ContentHost/ContentRuntimeState.h"
#include "Core/Launcher/VLLauncher.h"
#include "Core/Launcher/VLLocalPathLaunchPayload.h"
#include "Core/Launcher/VLManager.h"
#include "Core/Runtime/VLRuntime.h"
#include "Platform/Foundation/VLMainQueue.h"
#include "Platform/Foundation/VLUserDefaults.h"
#include "Platform/WindowServer/VLWSView.h"
#include "Platform/WindowServer/VLWSWindow.h"

namespace {

// Where a preview window lies: far off every screen.
constexpr double kContentHostPreviewOrigin = -30000;
// Transient, stationary and left out of window cycling.
constexpr uint64_t kContentHostPreviewCollectionBehavior = 88;

} // namespace

// Creates the launcher from `_manager` on the first call only; every later call hands back that
// same launcher.
const std::shared_ptr<VLLauncher>& ContentHostAgent::launcher() {
    if (!_launcher)
        _launcher = VLLauncher::create(_manager);
    return _launcher;
}

// Replies {"failed": true} and does nothing more when the id is already hosted or the "payload"
// value doesn't convert; a duplicate id fails before any conversion, since the check
// short-circuits.
void ContentHostAgent::launch(const VLDictionary& message, int64_t rid) {
    std::shared_ptr<VLLocalPathLaunchPayload> payload;
    if (_hosted.contains(rid) || !(payload = ContentHostLaunchPayload::convert(message.get("payload")))) {
        _connection->reply(message, {{"failed", true}});
        return;
    }
    // Hosted from now on, so that messages for the id meet a launch in progress.
    auto entry = std::make_shared<Hosted>();
    entry->rid = rid;
    _hosted[rid] = entry;
    // "inspectable" missing or not a boolean counts as false, so the develop menu's default stays
    // off.
    VLUserDefaults::standard().registerDefaults(
        {{"show-develop-menu", ContentHostReading::boolean(message.get("inspectable")).value_or(false)}});
    if (const VLDictionary* preview = ContentHostReading::dictionary(message.get("preview")))
        addPreviewWindow(*preview, *entry, *payload);
    attachForwarders(message, rid, *payload);

    // The engine calls both from its own queue; what they do happens on the main queue, and only while
    // the id still belongs to this launch.
    std::weak_ptr<ContentHostAgent> weak = weak_from_this();
    // Storing the runtime here, before the launch completes, lets messages for the id reach it
    // while launchDidEnd is still to come.
    payload->setRuntimeHandler([weak, entry](const std::shared_ptr<VLRuntime>& runtime) {
        VLMainQueue::async([weak, entry, runtime] {
            auto agent = weak.lock();
            // Identity, not mere presence: a terminate followed by a new launch under the same id
            // installs a different entry, so this stale block sends no "started".
            if (!agent || agent->hosted(entry->rid) != entry)
                return;
            entry->runtime = runtime;
            agent->_connection->send({{"op", "started"}, {"rid", entry->rid}});
        });
    });
    launcher()->launchWithPayload(
        payload, [weak, entry, message](const std::shared_ptr<VLRuntime>& runtime, const VLErrorRef& error) {
            // Only the error's text crosses to the main queue, taken here on the engine's queue.
            std::optional<std::string> description;
            if (error)
                description = error->localizedDescription();
            VLMainQueue::async([weak, entry, message, runtime, description] {
                // Once the agent is gone, the request never hears a reply.
                if (auto agent = weak.lock())
                    agent->launchDidEnd(message, entry, runtime, description);
            });
        });
}

void ContentHostAgent::addPreviewWindow(const VLDictionary& preview, Hosted& entry,
                                        VLLaunchPayload& payload) {
    // No readable "size" means no window and no host view.
    const std::optional<VLSize> size = ContentHostReading::size(preview.get("size"));
    if (!size)
        return;
    auto window = std::make_shared<VLWSWindow>(
        VLRect({kContentHostPreviewOrigin, kContentHostPreviewOrigin}, *size), VLWSWindowStyleMaskBorderless);
    window->setReleasedWhenClosed(false);
    window->setIgnoresMouseEvents(true);
    window->setHasShadow(false);
    window->setOpaque(false);
    window->setBackgroundColor(VLColor::clearColor());
    window->setCollectionBehavior(kContentHostPreviewCollectionBehavior);
    auto content = std::make_shared<VLWSView>(VLRect({0, 0}, *size));
    content->layer();
    window->setContentView(content);
    window->orderBack();
    entry.previewWindow = window;
    payload.setHostView(content);
    // A missing or unreadable "area" becomes VLRectNull.
    payload.setHostArea(ContentHostReading::rect(preview.get("area")).value_or(VLRectNull));
}

void ContentHostAgent::attachForwarders(const VLDictionary& message, int64_t rid, VLLaunchPayload& payload) {
    // Each named handler gets its own forwarder bound to this id; a name listed twice keeps only
    // the later forwarder.
    if (const auto names = ContentHostReading::texts(message.get("handlers"))) {
        VLLaunchPayload::ScriptMessageHandlers handlers;
        for (const std::string& name : *names)
            handlers[name] = std::make_shared<ContentHostScriptForwarder>(rid, name, _connection);
        payload.setScriptMessageHandlers(std::move(handlers));
    }
    // The user-files provider is tied to the connection alone, not to the id.
    if (ContentHostReading::boolean(message.get("userFiles")).value_or(false))
        payload.setUserFilesProvider(std::make_shared<ContentHostUserFiles>(_connection));
    // The engine reports from its JavaScript thread; the hop keeps the reports in its order.
    if (ContentHostReading::boolean(message.get("console")).value_or(false)) {
        payload.setConsoleHandler(
            [connection = _connection, rid](const std::string& level, const std::string& text) {
                connection->sendFromMainQueue(
                    {{"op", "console"}, {"rid", rid}, {"level", level}, {"message", text}});
            });
    }
    // Exception reports take the same main-queue hop as console reports, so both keep their order
    // among the host's other messages.
    if (ContentHostReading::boolean(message.get("exception")).value_or(false)) {
        payload.setExceptionHandler([connection = _connection, rid](const std::string& text,
                                                                    const std::optional<std::string>& stack) {
            VLDictionary sent{{"op", "exception"}, {"rid", rid}, {"message", text}};
            // "stack" is present only when the engine supplied one.
            if (stack)
                sent.set("stack", *stack);
            connection->sendFromMainQueue(std::move(sent));
        });
    }
}

// Runs on the main queue once the engine finishes, with or without a runtime.
void ContentHostAgent::launchDidEnd(const VLDictionary& message, const std::shared_ptr<Hosted>& entry,
                                    const std::shared_ptr<VLRuntime>& runtime,
                                    const std::optional<std::string>& error) {
    // True only if this very entry still owns the id; a later launch under the same id makes it
    // false.
    const bool stillHosted = hosted(entry->rid) == entry;
    if (runtime && stillHosted) {
        entry->runtime = runtime;
        VLDictionary answer{{"state", ContentRuntimeState::of(*runtime).dictionary()}};
        if (entry->previewWindow)
            answer.set("previewWindow", entry->previewWindow->windowNumber());
        // The reply goes out before any sync-storage report, so the application learns of the
        // runtime first.
        _connection->reply(message, std::move(answer));
        // An empty data path means nothing to report.
        if (const std::string dataPath = runtime->dataPath(); !dataPath.empty())
            reportSyncStorage(dataPath, false, std::nullopt);
        return;
    }
    // Failed, or its id was terminated (or launched anew) meanwhile: a runtime it made goes, and the
    // application's request still hears that nothing of it runs.
    if (runtime)
        _manager->terminateRuntime(runtime);
    // Erasing without this check could remove a newer launch's entry that now holds the same id.
    if (stillHosted) {
        _hosted.erase(entry->rid);
        if (entry->previewWindow)
            entry->previewWindow->close();
    }
    // "error" is added only when the engine gave a description; a runtime that arrives after
    // termination yields a bare failure.
    VLDictionary answer{{"failed", true}};
    if (error)
        answer.set("error", *error);
    _connection->reply(message, std::move(answer));
}
