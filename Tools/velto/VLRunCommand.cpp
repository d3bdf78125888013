/*
 * Implements velto run by parsing the command line into Options, which hold two things: a
 * local-path launch payload for an in-process launch and a dictionary copy of the same settings
 * for the host. With --host, run hands that dictionary and the shared options to VLRunHost.
 * Otherwise launch starts the widget through a VLManager and VLLauncher and pumps the main queue
 * until the launch result arrives. It then optionally plays a drive, waits for idle, writes a
 * screenshot and terminates the runtime. Signal sources installed before the launch terminate the
 * manager's runtimes at once and exit with 128 plus the signal number.
 */
#include "Tools/velto/VLRunCommand.h"

#include "Core/Engine/JS/VLJSEngine.h"
#include "Core/Engine/Log/VLLog.h"
#include "Core/Engine/RunLoop/VLRunLoop.h"
#include "Core/Launcher/VLLauncher.h"
#include "Core/Launcher/VLLocalPathLaunchPayload.h"
#include "Core/Launcher/VLManager.h"
#include "Core/Runtime/VLProcessTemporaryDirectory.h"
#include "Core/Runtime/VLRuntime.h"
#include "Platform/Foundation/VLJSONSerialization.h"
#include "Platform/Foundation/VLMainQueue.h"
#include "Platform/Foundation/VLStringWithFormat.h"
#include "Tools/velto/VLRunDrive.h"
#include "Tools/velto/VLRunHost.h"
#include "Tools/velto/VLRunScreenshot.h"
#include "Tools/velto/VLScriptOutput.h"
#include "Tools/velto/VLToolWaiting.h"

#include <glib-unix.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <set>

namespace {

// Fragments are allowed, so a bare number, string or boolean parses as well as an object or array;
// any reported error yields nothing, whatever value came back.
std::optional<VLValue> parseJSON(const std::string& text) {
    VLJSONReadingOptions options;
    options.fragmentsAllowed = true;
    VLErrorRef error;
    VLValue value = VLJSONSerialization::JSONObjectWithData(text, options, &error);
    return error ? std::nullopt : std::optional<VLValue>(std::move(value));
}

// 64 hexadecimal digits as the 32 bytes they write.
std::optional<VLData> digestOf(const VLValue& value) {
    // Anything other than a string of exactly 64 characters is rejected before parsing; a string
    // starting "0f" gives a first byte of 15.
    if (!value.isString() || value.stringValue().size() != 64)
        return std::nullopt;
    VLData digest;
    // Steps two characters at a time, each pair becoming one byte in order.
    for (size_t i = 0; i < 64; i += 2) {
        const std::string pair = value.stringValue().substr(i, 2);
        // Checked before stoul, so a pair with a sign, a space or any other non-digit rejects the
        // whole digest rather than being partly parsed.
        if (pair.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
            return std::nullopt;
        digest.push_back(uint8_t(std::stoul(pair, nullptr, 16)));
    }
    return digest;
}

// Path → hexadecimal digest, as the payload's path → data.
std::optional<VLDictionary> packageDigestsOf(const VLValue& value) {
    if (!value.isDictionary())
        return std::nullopt;
    VLDictionary digests;
    for (const auto& [path, text] : value.dictionaryValue()) {
        std::optional<VLData> digest = digestOf(text);
        // One bad entry rejects the whole dictionary rather than dropping just that entry.
        if (!digest)
            return std::nullopt;
        digests.set(path, std::move(*digest));
    }
    return digests;
}

// The host sets the window types through their setter, not by name.
bool setAllowedWindowTypes(VLLaunchPayload& payload, const VLValue& value) {
    // A non-array, or any non-string element, fails without touching the payload; duplicates
    // collapse in the set, so ["a","a"] sets one type.
    if (!value.isArray())
        return false;
    std::set<std::string> types;
    for (const VLValue& type : value.arrayValue()) {
        if (!type.isString())
            return false;
        types.insert(type.stringValue());
    }
    payload.setAllowedWindowTypes(std::move(types));
    return true;
}

} // namespace

int VLRunCommand::run(const std::vector<std::string>& arguments) {
    Options options;
    // parse may already have printed a more specific message; the usage line follows and the
    // status is 2.
    if (!parse(arguments, options)) {
        std::fprintf(stderr, "usage: %s\n", usage);
        return 2;
    }
    // On the --host path only hostPayload and the shared options travel on; the in-process payload
    // built by parse is not used there.
    return options.host ? VLRunHost::run(options.hostPayload, options.shared) : launch(options);
}

bool VLRunCommand::parse(const std::vector<std::string>& arguments, Options& options) {
    // Created with an empty path first so that --payload and --options can write into it during
    // the scan; the real path is set once every argument has been read.
    options.payload = VLLaunchPayload::launchPaylodWithLocalPath("");
    VLLaunchPayload& payload = *options.payload;
    // The lambda returns Taken after consuming a flag, advancing index itself past any value it
    // reads; Refused ends parsing with a failure, and NotTaken leaves the argument to the shared
    // options.
    const bool understood =
        options.shared.parse(arguments, [&](const std::vector<std::string>& all, size_t& index) {
            // Each flag that needs a value checks this before ++index, so a flag at the very end
            // can't read past the vector.
            const bool hasValue = index + 1 < all.size();
            if (all[index] == "--payload") {
                // A missing value is refused here without a message; setPayloadValue prints its
                // own when it rejects the assignment.
                return hasValue && setPayloadValue(payload, all[++index], options.hostPayload)
                           ? VLToolOptions::Reading::Taken
                           : VLToolOptions::Reading::Refused;
            }
            if (all[index] == "--host") {
                // --host takes no value, and its conflict with --screenshot and --drive is checked
                // only after all arguments, so their order doesn't matter.
                options.host = true;
                return VLToolOptions::Reading::Taken;
            }
            if (all[index] == "--screenshot") {
                if (!hasValue) {
                    std::fprintf(stderr, "velto: --screenshot takes a file name\n");
                    return VLToolOptions::Reading::Refused;
                }
                options.screenshotPath = all[++index];
                return VLToolOptions::Reading::Taken;
            }
            if (all[index] == "--drive") {
                // A file that VLRunDrive::load gives back as null is refused just as a missing
                // name is.
                options.drive = hasValue ? VLRunDrive::load(all[++index]) : nullptr;
                if (!hasValue)
                    std::fprintf(stderr, "velto: --drive takes a file name\n");
                return options.drive ? VLToolOptions::Reading::Taken : VLToolOptions::Reading::Refused;
            }
            // Every other argument falls through to the shared options.
            if (all[index] != "--options")
                return VLToolOptions::Reading::NotTaken;
            const std::optional<VLValue> launchOptions = hasValue ? parseJSON(all[++index]) : std::nullopt;
            // A fragment such as 3 parses but is refused here, since the options must be an
            // object.
            if (!launchOptions || !launchOptions->isDictionary()) {
                std::fprintf(stderr, "velto: --options takes a JSON object\n");
                return VLToolOptions::Reading::Refused;
            }
            // The same object goes to the in-process payload and, under "options", to the host's
            // dictionary, so either path sees it.
            payload.setOptions(launchOptions->dictionaryValue());
            options.hostPayload.set("options", *launchOptions);
            return VLToolOptions::Reading::Taken;
        });
    if (!understood)
        return false;
    if (options.host && (options.screenshotPath || options.drive)) {
        // Both act on this process's screen, which the host doesn't share.
        std::fprintf(stderr, "velto: --host runs without --screenshot and --drive\n");
        return false;
    }
    std::error_code error;
    const std::filesystem::path path = std::filesystem::absolute(options.shared.operand(), error);
    // An absolute path keeps the payload independent of the working directory; if absolute fails,
    // the operand is used as given.
    options.payload->setLocalPath(error ? options.shared.operand() : path.string());
    // Read back from the payload, so the host gets exactly the path the in-process launch would
    // use.
    options.hostPayload.set("localPath", options.payload->localPath());
    return true;
}

bool VLRunCommand::setPayloadValue(VLLaunchPayload& payload, const std::string& assignment,
                                   VLDictionary& hostPayload) {
    const size_t equals = assignment.find('=');
    // The key must be non-empty, so "=3" and a bare "key" are both rejected; only the first =
    // splits, so a="b=c" gives key a and the JSON string "b=c".
    if (equals == std::string::npos || equals == 0) {
        std::fprintf(stderr, "velto: --payload takes KEY=JSON\n");
        return false;
    }
    const std::string key = assignment.substr(0, equals);
    std::optional<VLValue> value = parseJSON(assignment.substr(equals + 1));
    bool accepted = false;
    // packageDigests is turned into raw bytes before it reaches the payload, and the host's
    // dictionary then receives the converted dictionary, not the hexadecimal text.
    if (value && key == "packageDigests") {
        const std::optional<VLDictionary> digests = packageDigestsOf(*value);
        accepted = digests && payload.setValueForKey(key, *digests);
        value = digests ? std::optional<VLValue>(*digests) : std::nullopt;
    } else if (value && key == "allowedWindowTypes") {
        // This key goes through its setter, while the host still receives the original JSON array.
        accepted = setAllowedWindowTypes(payload, *value);
    } else if (value) {
        // For any other key, setValueForKey's false covers both an unknown key and a value of the
        // wrong type.
        accepted = payload.setValueForKey(key, *value);
    }
    // Also reached when the JSON didn't parse, since accepted stays false then.
    if (!accepted) {
        std::fprintf(stderr, "velto: --payload %s: not a launch setting, or not a JSON value of its type\n",
                     key.c_str());
        return false;
    }
    // Only reached on acceptance, so a rejected setting never enters the host's dictionary.
    hostPayload.set(key, std::move(*value));
    return true;
}

int VLRunCommand::launch(const Options& options) {
    VLLocalPathLaunchPayload& payload = *options.payload;
    // Console output, exceptions, dynamic code and each named message handler are routed to
    // VLScriptOutput before the payload is launched.
    payload.setConsoleHandler(VLScriptOutput::consoleHandler());
    payload.setExceptionHandler(VLScriptOutput::exceptionHandler());
    payload.setDynamicCodeHandler(VLScriptOutput::dynamicCodeHandler());
    VLLaunchPayload::ScriptMessageHandlers handlers;
    for (const std::string& name : options.shared.handlerNames())
        handlers[name] = VLScriptOutput::messageHandler(name);
    payload.setScriptMessageHandlers(std::move(handlers));

    // One deadline for the whole run, taken before the manager exists: the launch, drive, idle
    // wait and teardown all share it.
    const auto deadline = std::chrono::steady_clock::now() + options.shared.timeout();
    VLToolWaiting::begin(deadline);
    std::shared_ptr<VLManager> manager = VLManager::create();
    // The signal sources are installed before any runtime exists and hold the manager only weakly,
    // so a signal after manager.reset() still flushes, cleans up and exits.
    endOnSignals(manager);
    std::shared_ptr<VLLauncher> launcher = VLLauncher::create(manager);
    struct Outcome {
        bool arrived = false;
        std::shared_ptr<VLRuntime> runtime;
        VLErrorRef error;
    };
    // The launch callback only posts to the main queue, and the shared_ptr keeps the Outcome alive
    // for a post that runs after this frame has moved on.
    auto outcome = std::make_shared<Outcome>(); // the main queue's
    if (options.drive)
        options.drive->runSetUp();
    launcher->launchWithPayload(options.payload, [outcome](const auto& runtime, const VLErrorRef& error) {
        VLMainQueue::async([outcome, runtime, error] { *outcome = {true, runtime, error}; });
    });
    int status = 0;
    // False when the deadline passed with no launch result; the status is then the screenshot's
    // alone, so a timed-out launch without --screenshot exits 0.
    if (!VLToolWaiting::runMainQueueUntil([&] { return outcome->arrived; }, deadline)) {
        status = writeScreenshot(options);
    } else {
        if (outcome->runtime) {
            if (options.drive) {
                options.drive->start();
                // The drive's wait shares the run's deadline rather than having its own.
                VLToolWaiting::runMainQueueUntil([&] { return options.drive->isFinished(); }, deadline);
            }
            // A screenshot is of the settled widget: its open windows don't hold the run.
            VLToolWaiting::runMainQueueUntilIdle(outcome->runtime->engine(), deadline,
                                                 options.screenshotPath.has_value());
            // Written before terminateRuntime, while the widget is still on screen.
            status = writeScreenshot(options);
            manager->terminateRuntime(outcome->runtime);
        } else {
            // A missing runtime with no error still prints "launch failed: " with an empty
            // description.
            const std::string description = outcome->error ? outcome->error->localizedDescription() : "";
            VLScriptOutput::writeLine(stderr, "launch failed: " + description);
            status = 3;
        }
    }
    // The status is recorded first, then the runtime reference, the launcher and the manager are
    // released in that order before end.
    VLToolWaiting::setEndingStatus(status);
    outcome->runtime.reset();
    launcher.reset();
    manager.reset();
    VLToolWaiting::end(deadline);
    // Only an empty folder is removed here, so folders that runtimes still hold are left in place.
    VLRemoveEmptyProcessTemporaryDirectory("Velto-runtimes");
    return status;
}

void VLRunCommand::endOnSignals(const std::shared_ptr<VLManager>& manager) {
    // There is one glib source per signal; glib dispatches it on the main loop, not in signal
    // context, so the callback can lock, flush and remove files.
    for (int number : {SIGTERM, SIGINT, SIGHUP}) {
        struct Ending {
            std::weak_ptr<VLManager> manager;
            int number;
        };
        // The main queue's; the source keeps it for the process's life.
        auto* ending = new Ending{manager, number};
        g_unix_signal_add(
            number,
            [](gpointer data) -> gboolean {
                const Ending& ending = *static_cast<Ending*>(data);
                // If the manager is already gone, only the flushing and the folder removal run.
                if (std::shared_ptr<VLManager> manager = ending.manager.lock())
                    terminateAtOnce(*manager);
                VLManager::flushStorage();
                VLRemoveEmptyProcessTemporaryDirectory("Velto-runtimes");
                VLLogFlush();
                std::fflush(nullptr);
                // _exit skips static destructors and atexit handlers, which is why logs and stdio
                // are flushed by hand first; SIGINT (2), for example, ends with 130.
                _exit(128 + ending.number);
            },
            ending);
    }
}

void VLRunCommand::terminateAtOnce(VLManager& manager) {
    // A single deadline shared by every wait below, so ten runtimes still wait kSignalEndingGrace
    // in total, not each.
    const auto deadline = std::chrono::steady_clock::now() + kSignalEndingGrace;
    std::vector<std::future<void>> terminations;
    for (const std::shared_ptr<VLRuntime>& runtime : manager.runingRuntimes()) {
        manager.terminateRuntime(runtime);
        // The marker block is queued on the runtime's run loop after terminateRuntime has been
        // called; its future is ready once the loop has run it or dropped it.
        terminations.push_back(whenQueuedWorkRan(*runtime->engine()->runLoop()));
    }
    // A runtime's scripts may write into its folder until its JavaScript thread comes to the
    // termination: that is waited for, for a moment at most, since a script may spin or wait on this
    // main thread. Its threads themselves cannot end here, where the interrupted run still holds it.
    for (const std::future<void>& termination : terminations)
        termination.wait_until(deadline);
    // The file threads remove the runtimes' folders later, and a runtime still launching has joined
    // no manager yet: the process's own folder holds only its runtimes' folders, and goes now.
    VLRemoveProcessTemporaryDirectory("Velto-runtimes");
}

std::future<void> VLRunCommand::whenQueuedWorkRan(VLRunLoop& runLoop) {
    auto reached = std::make_shared<std::promise<void>>(); // kept by the loop's thread, waited for here
    std::future<void> future = reached->get_future();
    // A block the loop drops breaks the promise, which readies the future too.
    runLoop.performBlock([reached] { reached->set_value(); });
    // Returned without waiting; the caller chooses how long to wait.
    return future;
}

int VLRunCommand::writeScreenshot(const Options& options) {
    // Without --screenshot this counts as success with nothing written.
    if (!options.screenshotPath)
        return 0;
    // Past the deadline too, the main thread gets the time to finish the screenshot it comes to.
    VLToolWaiting::allowAtLeast(kScreenshotAllowance);
    const VLErrorRef error = VLRunScreenshot::write(*options.screenshotPath);
    if (!error)
        return 0;
    VLScriptOutput::writeLine(stderr,
                              VLStringWithFormat("screenshot failed: %@", error->localizedDescription()));
    // Status 1 on failure, which becomes the run's exit status even when the widget itself ran
    // fine.
    return 1;
}
