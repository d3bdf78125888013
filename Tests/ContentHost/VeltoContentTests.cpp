// The VeltoContent program, spawned as the main application spawns it, with the fixture packages of
// Tests/Fixtures/host and Tests/Fixtures/run.
#include "Platform/Foundation/VLFileIO.h"
#include "Platform/Foundation/VLPropertyListSerialization.h"
#include "Tests/Support/VLSanitizers.h"
#include "Tests/Support/VLTemporaryDirectory.h"
#include "Tests/Support/VLTestMainApplication.h"
#include "Tests/Support/VLValuePrinter.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace {

// Resolves a package under the VELTO_FIXTURES directory; for example "host/late" becomes
// VELTO_FIXTURES followed by "/host/late".
std::string fixture(const std::string& path) {
    return std::string(VELTO_FIXTURES) + "/" + path;
}

// Sets localPath last, so it replaces any localPath in the caller's payload. The other payload
// keys are kept. Extra keys are set after op, rid and payload, so a test can add top-level flags
// such as console, or override any of those three.
VLDictionary launchOf(int64_t rid, const std::string& package, VLDictionary extra = {},
                      VLDictionary payload = {}) {
    payload.set("localPath", fixture(package));
    VLDictionary message{{"op", "launch"}, {"rid", rid}, {"payload", std::move(payload)}};
    for (const auto& [key, value] : extra)
        message.set(key, value);
    return message;
}

// The answer's own keys.
VLDictionary answerOf(VLDictionary reply) {
    // The reply's envelope keys are removed, so a test can compare an answer whole; an empty
    // answer then equals VLDictionary{}.
    reply.erase("op");
    reply.erase("to");
    return reply;
}

// Messages sent raw through sendTogether get no id from request, so the test sets one here and
// later waits for the reply by that number.
VLDictionary withId(VLDictionary message, int64_t identifier) {
    message.set("id", identifier);
    return message;
}

// Matches by prefix, so the fixture's line may carry more text after the expected words.
bool isConsole(const VLDictionary& message, int64_t rid, const std::string& text) {
    return message.get("op") == VLValue("console") && message.get("rid") == VLValue(rid) &&
           message.get("message").isString() && message.get("message").stringValue().starts_with(text);
}

// Counts the entries of the process's /proc fd directory, one per open descriptor. If the
// directory can't be read, the error_code form of the iterator starts at the end, so the count is
// 0.
size_t descriptorCount(pid_t pid) {
    std::error_code error;
    return size_t(
        std::distance(std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error),
                      std::filesystem::directory_iterator()));
}

// Each test gets a freshly spawned host. Its standard error and TMPDIR point into the test's own
// temporary directory, which is where tests look for the Velto-runtimes folders. directory is
// declared before host, so it exists when the constructor spawns, and it outlives the host when
// the fixture is destroyed.
class VeltoContentTest : public testing::Test {
protected:
    VeltoContentTest() { spawn(); }

    // A new host in place of the one there.
    void spawn() {
        // With VELTO_LOG=error only errors reach the stderr file, which endAndReadErrors reads
        // back; a clean run is expected to leave it empty.
        VLTestMainApplication::SpawnOptions options;
        options.standardErrorPath = directory / "stderr";
        options.environment = {"VELTO_LOG=error", "TMPDIR=" + directory.path().string()};
        host = VLTestMainApplication::spawn(VELTO_TOOL, options);
    }

    // Several messages in one write, so that the host reads them in one go.
    void sendTogether(std::initializer_list<VLDictionary> messages) {
        // Each message is framed exactly as send would frame it, then appended to the others.
        VLData bytes;
        for (const VLDictionary& message : messages) {
            const VLData frame = VLTestMainApplication::frame(message);
            bytes.insert(bytes.end(), frame.begin(), frame.end());
        }
        // Sending the whole batch in a single write lets a test place later messages while an
        // earlier one, such as a launch, is still in progress.
        host->sendRaw(bytes);
    }

    // The answer to a request, without "op" and "to".
    VLDictionary answer(int64_t identifier) {
        // A missing reply fails the expectation but yields an empty dictionary, so the caller
        // carries on and reports its own failures too.
        const std::optional<VLDictionary> reply = host->waitForReply(identifier);
        EXPECT_TRUE(reply) << "no reply to " << identifier;
        return reply ? answerOf(*reply) : VLDictionary{};
    }

    // Finds the first matching message in arrival order, or returns messages.size() when none
    // matches. Tests compare these indices to check order, and compare against size to check that
    // a message has not come.
    size_t indexOf(const std::function<bool(const VLDictionary&)>& matches) const {
        const std::vector<VLDictionary> messages = host->messages();
        return size_t(std::find_if(messages.begin(), messages.end(), matches) - messages.begin());
    }

    // What the host counts as its memory in "status".
    int64_t memory() {
        // Sends a full status round trip and reads its process.memory figure.
        return answer(host->request({{"op", "status"}})).get("process")["memory"].integerValue();
    }

    // Waits until the host holds at most that many descriptors: a terminated runtime's threads end a
    // moment after its termination. The limit only keeps a leaking host from holding the test up for long.
    bool descriptorsFallTo(size_t count) {
        // Polls every 20 ms until the deadline. A host that never gets down to count makes the
        // method return false after about 1500 polls.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (descriptorCount(host->pid()) > count) {
            if (std::chrono::steady_clock::now() > limit)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }

    // Ends the host as the application does, and what it wrote to standard error.
    std::string endAndReadErrors() {
        // Closing the socket is how the application ends the host. The host is expected to exit
        // normally with status 0.
        host->closeSocket();
        const auto exit = host->waitForExit();
        EXPECT_TRUE(exit && exit->exited && exit->status == 0);
        // If the stderr file can't be read, the result is an empty string, which callers cannot
        // tell apart from a run that logged nothing.
        const auto errors = VLContentsOfFile((directory / "stderr").string());
        return errors ? std::string(errors->begin(), errors->end()) : std::string();
    }

    // Holds the stderr file, TMPDIR and any data folders a test creates.
    VLTemporaryDirectory directory;
    // Replaced whenever spawn runs again, as the signal test does for each case after the first.
    std::unique_ptr<VLTestMainApplication> host;
};

} // namespace

TEST_F(VeltoContentTest, StatusAnswersOnlyRequestsWithTheProcessFigures) {
    // Sent with no id, so no answer is expected; the request that follows is the only message that
    // should come back.
    host->send({{"op", "status"}});
    const int64_t id = host->request({{"op", "status"}});
    const VLDictionary status = answer(id);
    EXPECT_EQ(1u, host->messages().size()) << "the status without id is not answered";
    // With nothing launched, runtimes is an empty dictionary rather than absent.
    EXPECT_EQ(VLValue(VLDictionary{}), status.get("runtimes"));
    const VLValue& process = status.get("process");
    ASSERT_TRUE(process.isDictionary());
    EXPECT_TRUE(process["cpu"].isDouble());
    EXPECT_GT(process["cpu"].doubleValue(), 0);
    EXPECT_GT(process["wakeUps"].integerValue(), 0);
    EXPECT_GT(process["memory"].integerValue(), 0);
    // gpuMemory is exactly 0, not merely a number.
    EXPECT_EQ(VLValue(0), process["gpuMemory"]);
}

TEST_F(VeltoContentTest, ALaunchReportsStartedThenTheConsoleThenItsAnswer) {
    // The console, exception and handlers flags ask the host to forward the runtime's console
    // lines, its uncaught exception and its posts to the handler named ui.
    const int64_t id = host->request(
        launchOf(1, "host/chatty", {{"console", true}, {"exception", true}, {"handlers", VLArray{"ui"}}}));
    const VLDictionary launched = answer(id);
    ASSERT_TRUE(launched.get("state").isDictionary()) << testing::PrintToString(VLValue(launched));
    const VLValue& state = launched.get("state");
    EXPECT_TRUE(state["windows"].isArray());
    EXPECT_TRUE(state["hasWidget"].isBool());
    EXPECT_EQ(2u, state["widgetSize"].arrayValue().size());
    EXPECT_EQ(4u, state["widgetMargins"].arrayValue().size());
    EXPECT_EQ(2u, state["widgetPlace"].arrayValue().size());
    EXPECT_FALSE(launched.contains("previewWindow"));

    // The runtime's started report, its console lines "one" and "two", and finally the reply must
    // arrive in that order.
    const size_t started = indexOf([](const auto& m) { return m.get("op") == VLValue("started"); });
    const size_t one = indexOf([](const auto& m) { return isConsole(m, 1, "one"); });
    const size_t two = indexOf([](const auto& m) { return isConsole(m, 1, "two"); });
    const size_t reply = indexOf([&](const auto& m) { return m.get("to") == VLValue(id); });
    EXPECT_LT(started, one);
    EXPECT_LT(one, two);
    EXPECT_LT(two, reply);
    EXPECT_EQ(VLValue(1), host->messages()[started].get("rid"));

    // The exception may arrive after the reply, so the test waits for it instead of scanning the
    // messages already received.
    const auto exception = host->waitForOp("exception");
    ASSERT_TRUE(exception);
    EXPECT_EQ(VLValue(1), exception->get("rid"));
    EXPECT_NE(std::string::npos, exception->get("message").stringValue().find("boom"));
    EXPECT_TRUE(exception->get("stack").isString());
    std::vector<VLDictionary> scripts;
    for (const VLDictionary& message : host->messages()) {
        if (message.get("op") == VLValue("script"))
            scripts.push_back(message);
    }
    // Both posts reach the ui handler. The first carries {n: 1}; the second has no message key at
    // all, because the script posted nothing.
    ASSERT_EQ(2u, scripts.size());
    EXPECT_EQ(
        (VLDictionary{{"op", "script"}, {"rid", 1}, {"name", "ui"}, {"message", VLDictionary{{"n", 1}}}}),
        scripts[0]);
    EXPECT_EQ((VLDictionary{{"op", "script"}, {"rid", 1}, {"name", "ui"}}), scripts[1]) << "nothing sent";

    const VLDictionary status = answer(host->request({{"op", "status"}}));
    // Runtimes are keyed by the rid written as a string, so runtime 1 appears under "1".
    const VLValue& runtime = status.get("runtimes")["1"];
    ASSERT_TRUE(runtime.isDictionary()) << testing::PrintToString(VLValue(status));
    EXPECT_TRUE(runtime["busy"].isDouble());
    EXPECT_TRUE(runtime["cpu"].isDouble());
    EXPECT_EQ(VLValue(false), runtime["terminated"]);
    EXPECT_TRUE(runtime["state"]["windows"].isArray());
}

TEST_F(VeltoContentTest, TheStateDescribesTheRuntimesWindows) {
    const VLDictionary launched = answer(host->request(launchOf(1, "host/windowed")));
    // The windowed fixture opens at least one window. Its entry in the state carries the keys
    // checked below.
    const VLValue& windows = launched.get("state")["windows"];
    ASSERT_TRUE(windows.isArray() && !windows.arrayValue().empty())
        << testing::PrintToString(VLValue(launched));
    const VLValue& window = windows[0];
    EXPECT_GT(window["number"].integerValue(), 0);
    EXPECT_EQ(VLValue("widget"), window["kind"]);
    EXPECT_TRUE(window["widget"].isBool());
    EXPECT_EQ(4u, window["frame"].arrayValue().size());
    EXPECT_EQ(4u, window["contentFrame"].arrayValue().size());
    EXPECT_TRUE(window["scale"].isDouble());
    EXPECT_TRUE(window["level"].isInteger());
    for (const char* key : {"visible", "uncovered", "liveResize"})
        EXPECT_TRUE(window[key].isBool()) << key;
}

TEST_F(VeltoContentTest, ReportsComeOnlyWhenAskedFor) {
    // This launch has no console or exception flags, so nothing from runtime 1 other than started
    // and its reply may reach the app.
    ASSERT_TRUE(answer(host->request(launchOf(1, "host/chatty"))).contains("state"));
    // The sentinel speaks well after the first runtime's reports would have come.
    ASSERT_TRUE(answer(host->request(launchOf(2, "host/late", {{"console", true}}))).contains("state"));
    // Waiting for runtime 2's line gives any report from runtime 1 time to arrive before the scan
    // below.
    ASSERT_TRUE(host->waitForMessage([](const auto& m) { return isConsole(m, 2, "late"); }));
    for (const VLDictionary& message : host->messages()) {
        const VLValue& op = message.get("op");
        // Every message must be a started report, a reply, or something from runtime 2.
        EXPECT_TRUE(op == VLValue("started") || op == VLValue("reply") || message.get("rid") == VLValue(2))
            << testing::PrintToString(VLValue(message));
    }
}

TEST_F(VeltoContentTest, AFailedLaunchAnswersAndFreesItsId) {
    struct Case {
        const char* name;
        VLDictionary message;
        VLDictionary expected;
        const char* errorPart;
    };
    // Keeps the launch but swaps in a payload that has a name and no localPath.
    VLDictionary noPath = launchOf(12, "host/late");
    noPath.set("payload", VLDictionary{{"name", "late"}});
    // A null errorPart means the whole answer must equal expected. An empty errorPart matches any
    // error string, because find("") returns 0.
    const std::vector<Case> cases = {
        {"no payload", {{"op", "launch"}, {"rid", 11}}, {{"failed", true}}, nullptr},
        {"no local path", noPath, {{"failed", true}}, nullptr},
        {"no index.js", launchOf(13, "host/no-index"), {}, "The package has no index.js"},
        {"a digest that doesn't match",
         launchOf(14, "run/digest", {}, {{"packageDigests", VLDictionary{{"index.js", VLData(32, 0)}}}}),
         {},
         ""},
        {"an index.js that throws", launchOf(15, "run/throws"), {}, ""},
    };
    for (const Case& c : cases) {
        const VLDictionary failed = answer(host->request(c.message));
        if (!c.errorPart) {
            EXPECT_EQ(c.expected, failed) << c.name;
        } else {
            EXPECT_EQ(VLValue(true), failed.get("failed")) << c.name;
            ASSERT_TRUE(failed.get("error").isString()) << c.name;
            EXPECT_NE(std::string::npos, failed.get("error").stringValue().find(c.errorPart)) << c.name;
        }
        // Relaunching a working package under the rid that just failed must succeed, which shows
        // that the failure freed the rid.
        const VLDictionary launched =
            answer(host->request(launchOf(c.message.get("rid").integerValue(), "host/late")));
        EXPECT_TRUE(launched.contains("state")) << c.name;
    }

    // A second launch for an id still launching fails alone; the first goes on.
    sendTogether({withId(launchOf(20, "host/late"), 1001), withId(launchOf(20, "host/chatty"), 1002)});
    // Both launches share rid 20. The second arrives while the first is still launching, so only
    // it fails, with {failed: true}.
    EXPECT_EQ((VLDictionary{{"failed", true}}), answer(1002));
    EXPECT_TRUE(answer(1001).contains("state"));
}

TEST_F(VeltoContentTest, MessagesForRuntimesNotThereAreAnsweredEmptyOrLogged) {
    // The batch puts a set, an unknown op and a terminate while runtime 1 is still launching, plus
    // a set for rid 9, which is never launched.
    sendTogether({
        withId(launchOf(1, "host/late", {{"console", true}}), 1001),
        withId({{"op", "set"}, {"rid", 1}, {"key", "volume"}, {"value", 0.5}}, 1002),
        withId({{"op", "set"}, {"rid", 9}, {"key", "volume"}, {"value", 0.5}}, 1003),
        withId({{"op", "bogus"}, {"rid", 1}}, 1004),
        withId({{"op", "status"}}, 1006),
        {{"op", "terminate"}, {"rid", 1}},
    });
    // A set during the launch is still answered, with an empty dictionary.
    EXPECT_EQ(VLDictionary{}, answer(1002)) << "during the launch";
    // Status leaves out a runtime whose launch has not finished.
    EXPECT_EQ(VLValue(VLDictionary{}), answer(1006).get("runtimes")) << "a launching runtime is left out";
    EXPECT_EQ(VLDictionary{}, answer(1003)) << "never launched";
    // A terminate before "started" is only logged: the launch goes on.
    EXPECT_TRUE(answer(1001).contains("state"));
    // Runtime 1's console line after the batch shows that the terminate did not stop it.
    ASSERT_TRUE(host->waitForMessage([](const auto& m) { return isConsole(m, 1, "late"); }));
    // started is a message the host sends, not one it takes from the app; sent from the app, it is
    // logged and not answered.
    host->send(withId({{"op", "started"}, {"rid", 1}}, 1005));
    // This status round trip comes after 1005 was sent, so the scan below runs on messages
    // received after the host has read it.
    answer(host->request({{"op", "status"}}));
    for (const VLDictionary& message : host->messages()) {
        EXPECT_NE(VLValue(1004), message.get("to")) << "an op that is no op is dropped";
        EXPECT_NE(VLValue(1005), message.get("to")) << "a host's op from the app is not answered";
    }

    // Ending the host flushes its log, so the error lines can be read from the stderr file.
    const std::string errors = endAndReadErrors();
    EXPECT_NE(std::string::npos,
              errors.find("app.velto.mac.content/ContentHost error: set for a runtime that isn't there yet"))
        << errors;
    EXPECT_NE(std::string::npos, errors.find("terminate for a runtime that isn't there yet")) << errors;
    EXPECT_NE(std::string::npos, errors.find("Unexpected message from the app: started")) << errors;
    // The unknown op leaves no trace in the log.
    EXPECT_EQ(std::string::npos, errors.find("bogus")) << errors;
}

TEST_F(VeltoContentTest, TerminateEndsTheRuntimeAndItsTimers) {
    ASSERT_TRUE(answer(host->request(launchOf(1, "host/ticking", {{"console", true}}))).contains("state"));
    ASSERT_TRUE(host->waitForMessage([](const auto& m) { return isConsole(m, 1, "tick"); }));
    // The terminate carries id 1001, but the host does not answer terminate; the final check below
    // confirms no reply to 1001.
    host->send(withId({{"op", "terminate"}, {"rid", 1}}, 1001));
    const int64_t statusId = host->request({{"op", "status"}});
    // A terminated runtime disappears from status at once.
    EXPECT_EQ(VLValue(VLDictionary{}), answer(statusId).get("runtimes"));

    // Ticks already on their way from the thread the terminate stopped may still come, however many a
    // loaded machine holds back; so another runtime speaks twice, 100 ms after each launch, and between
    // its first and second line no tick may come at all.
    const auto ticksSoFar = [&] {
        const std::vector<VLDictionary> messages = host->messages();
        return std::count_if(messages.begin(), messages.end(),
                             [](const auto& m) { return isConsole(m, 1, "tick"); });
    };
    ASSERT_TRUE(answer(host->request(launchOf(2, "host/late", {{"console", true}}))).contains("state"));
    ASSERT_TRUE(host->waitForMessage([](const auto& m) { return isConsole(m, 2, "late"); }));
    // Runtime 2's line marks a point; between it and runtime 3's line, the tick count must stay
    // the same.
    const auto ticksBefore = ticksSoFar();
    ASSERT_TRUE(answer(host->request(launchOf(3, "host/late", {{"console", true}}))).contains("state"));
    ASSERT_TRUE(host->waitForMessage([](const auto& m) { return isConsole(m, 3, "late"); }));
    // Ticks that come after runtime 2's line would show that a timer of the terminated runtime
    // still ran.
    EXPECT_EQ(ticksBefore, ticksSoFar()) << "the terminated runtime's timers still run";
    const std::vector<VLDictionary> messages = host->messages();
    EXPECT_EQ(messages.end(), std::find_if(messages.begin(), messages.end(),
                                           [](const auto& m) { return m.get("to") == VLValue(1001); }));
}

TEST_F(VeltoContentTest, ClosingTheConnectionEndsTheProcessAndRemovesItsRuntimesFiles) {
    ASSERT_TRUE(answer(host->request(launchOf(1, "host/writes", {{"console", true}}))).contains("state"));
    ASSERT_TRUE(host->waitForMessage([](const auto& m) { return isConsole(m, 1, "written"); }));
    // The host keeps its runtimes' files under Velto-runtimes in TMPDIR, in a folder named by its
    // pid.
    const std::filesystem::path runtimes = directory / "Velto-runtimes" / std::to_string(host->pid());
    // The fixture's "written" line shows that the folder now has something in it.
    ASSERT_FALSE(std::filesystem::is_empty(runtimes));
    endAndReadErrors();
    // After a normal exit, the folder is either gone or left empty.
    EXPECT_TRUE(!std::filesystem::exists(runtimes) || std::filesystem::is_empty(runtimes));
}

// A signal ends the host as the connection's closing does, with 128 and its number: the runtimes end and
// their folders go, also when a script never returns (once its thread's grace has passed).
TEST_F(VeltoContentTest, SignalsEndTheHostAndRemoveItsRuntimesFiles) {
    // SIGTERM and SIGINT end a host whose script finished writing. SIGHUP ends one whose script
    // never returns, so the host must wait out the thread's grace before it exits.
    const struct {
        int signal;
        bool spins;
    } cases[] = {{SIGTERM, false}, {SIGINT, false}, {SIGHUP, true}};
    for (const auto& test : cases) {
        SCOPED_TRACE(test.signal);
        // Each case after the first needs a new host, because the previous one was killed.
        if (test.signal != cases[0].signal)
            spawn();
        if (test.spins) {
            ASSERT_TRUE(answer(host->request(launchOf(1, "host/spinning"))).contains("state"));
            // What the thread says while it spins stays there: it is seen spinning by how long it has
            // worked without a pause, far longer than any turn of a script that returns.
            const auto busy = [&] {
                // busy is how long the runtime's thread has been working without a pause, read
                // from status.
                return answer(host->request({{"op", "status"}})).get("runtimes")["1"]["busy"].doubleValue();
            };
            // Polls until busy reaches 1, for at most 3000 rounds of 20 ms, roughly 60 s.
            for (int round = 0; round < 3000 && busy() < 1; ++round)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        } else {
            ASSERT_TRUE(
                answer(host->request(launchOf(1, "host/writes", {{"console", true}}))).contains("state"));
            ASSERT_TRUE(host->waitForMessage([](const auto& m) { return isConsole(m, 1, "written"); }));
        }
        const std::filesystem::path runtimes = directory / "Velto-runtimes" / std::to_string(host->pid());
        ASSERT_FALSE(std::filesystem::is_empty(runtimes));
        ::kill(host->pid(), test.signal);
        const auto exit = host->waitForExit();
        ASSERT_TRUE(exit);
        EXPECT_TRUE(exit->exited);
        // A signal is reported as a normal exit with 128 plus the signal number; for example
        // SIGTERM (15) gives 143.
        EXPECT_EQ(128 + test.signal, exit->status);
        // Unlike the closing of the connection, a signal must leave no folder behind at all.
        EXPECT_FALSE(std::filesystem::exists(runtimes));
    }
}

TEST_F(VeltoContentTest, WhatAWidgetStoredIsOnTheDiskOnceTheConnectionClosed) {
    // The data folder lies inside the test's temporary directory, and the sync report must name it
    // exactly.
    const std::filesystem::path data = std::filesystem::canonical(directory.path()) / "data";
    std::filesystem::create_directory(data);
    ASSERT_TRUE(
        answer(host->request(launchOf(1, "host/stores", {{"console", true}}, {{"dataPath", data.string()}})))
            .contains("state"));
    // The fixture's "stored" line shows that it has written both kinds of storage.
    ASSERT_TRUE(host->waitForMessage([](const auto& m) { return isConsole(m, 1, "stored"); }));
    // The widget's change to synchronised storage reaches the application.
    const VLDictionary report{{"op", "syncStorage"},
                              {"directory", data.string()},
                              {"items", VLDictionary{{"synchronised", "reported"}}},
                              {"changed", true}};
    // The report must match exactly: the directory, the single synchronised item, and changed set
    // to true.
    EXPECT_TRUE(host->waitForMessage([&](const auto& m) { return m == report; }));
    // The host must exit cleanly and log no errors.
    EXPECT_EQ("", endAndReadErrors());
    const auto file = VLContentsOfFile((data / "LocalStorage.plist").string());
    ASSERT_TRUE(file);
    // After the connection closes, local storage is on disk as the property list array ["local",
    // "kept"].
    EXPECT_EQ(VLValue(VLArray{"local", "kept"}), VLPropertyListSerialization::propertyListWithData(*file));
}

// A host lives as long as the application, launching and terminating widgets: a terminated widget that
// asked for animation frames, with a canvas or without, leaves no descriptor behind (its threads', its
// layer's surfaces), nor its memory. A canvas's memory is left to the descriptors: what the GL driver and
// the allocator keep of its drawing for the next widgets varies by tens of MiB; so is all memory under a
// sanitizer, whose allocator holds freed memory back.
TEST_F(VeltoContentTest, TerminatedWidgetsThatAskedForFramesLeaveNothingBehind) {
    // 30 launches multiply any leak by 30, so even a small leak per widget stands out.
    constexpr int kLaunches = 30;
    struct Widget {
        const char* package;
        // What it says once it has had a frame; it still asks for more then.
        const char* framed;
    };
    // framed asks only for animation frames; drawing-2d also draws on a 2D canvas.
    const Widget widgets[] = {{"host/framed", "framed"}, {"host/drawing-2d", "drawn 1"}};
    int64_t rid = 0;
    // A failed ASSERT inside this lambda returns only from the lambda, so every call is wrapped in
    // ASSERT_NO_FATAL_FAILURE to stop the test.
    const auto launchAndTerminate = [&](const Widget& widget) {
        ++rid;
        ASSERT_TRUE(
            answer(host->request(launchOf(rid, widget.package, {{"console", true}}))).contains("state"));
        // The widget asks for frames again after this line, so the terminate below always arrives
        // while it is waiting for one.
        ASSERT_TRUE(host->waitForMessage([&](const auto& m) { return isConsole(m, rid, widget.framed); }));
        host->send({{"op", "terminate"}, {"rid", rid}});
    };
    for (const Widget& widget : widgets) {
        SCOPED_TRACE(widget.package);
        // The first launches make what the process keeps for every widget (the display, the GL driver).
        for (int launch = 0; launch < 2; ++launch)
            ASSERT_NO_FATAL_FAILURE(launchAndTerminate(widget));
        // Perhaps with the last one's, whose threads may still be ending.
        const size_t descriptors = descriptorCount(host->pid());
        // The baseline is taken after the two warm-up launches, so anything the process keeps for
        // every widget is already counted.
        const int64_t memoryBefore = memory();
        for (int launch = 0; launch < kLaunches; ++launch)
            ASSERT_NO_FATAL_FAILURE(launchAndTerminate(widget));
        // Descriptors are given time to fall back to the baseline, because the threads of the last
        // terminated widget close theirs a moment later.
        EXPECT_TRUE(descriptorsFallTo(descriptors))
            << descriptorCount(host->pid()) << " descriptors, " << descriptors << " before";
        // A sanitizer's allocator holds freed memory back. The canvas widget's drawing threads free into
        // arenas of their own, handed back when its engine is gone.
        if (!VL_TEST_SHADOWS_MEMORY) {
            // The allowed growth is 16 << 20 bytes, that is 16 MiB, over 30 launches. A leak of
            // 1.7 MiB per widget would already add about 51 MiB.
            EXPECT_LT(memory() - memoryBefore, 16 << 20)
                << "each kept 1.7 MiB without a canvas, 7.8 with one";
        }
    }
}

TEST(VeltoContent, RefusesADescriptor3ThatIsNoConnectedStreamSocket) {
    VLTemporaryDirectory directory;
    const std::string errors = (directory / "stderr").string();
    // The first case redirects descriptor 3 from /dev/null, a file rather than a socket. The
    // second closes descriptor 3 altogether.
    for (const char* descriptor3 : {"3</dev/null", "3<&-"}) {
        // The tool path and the stderr file are quoted for the shell. std::system returns a wait
        // status, which the W macros decode.
        const int status =
            std::system((std::string("'") + VELTO_TOOL + "' " + descriptor3 + " 2>'" + errors + "'").c_str());
        ASSERT_TRUE(WIFEXITED(status));
        // Both cases must exit with status 2 and print the same single line.
        EXPECT_EQ(2, WEXITSTATUS(status)) << descriptor3;
        const auto text = VLContentsOfFile(errors);
        ASSERT_TRUE(text);
        EXPECT_EQ("VeltoContent: descriptor 3 is not a connected stream socket\n",
                  std::string(text->begin(), text->end()));
    }
}

TEST_F(VeltoContentTest, CallJSIsAnsweredAfterWhatItPostedAndAlsoWhenItCannotRun) {
    // The steer fixture posts to a handler named out, which makes its posts visible as script
    // messages.
    ASSERT_TRUE(
        answer(host->request(launchOf(1, "host/steer", {{"handlers", VLArray{"out"}}}))).contains("state"));
    const int64_t echoed =
        host->request({{"op", "callJS"}, {"rid", 1}, {"method", "echo"}, {"arguments", VLArray{1, "a"}}});
    // callJS is answered with an empty dictionary. Whatever the method posts goes out as separate
    // messages.
    EXPECT_EQ(VLDictionary{}, answer(echoed));
    const size_t reply = indexOf([&](const auto& m) { return m.get("to") == VLValue(echoed); });
    const size_t first = indexOf([](const auto& m) { return m.get("message") == VLValue(VLArray{1, "a"}); });
    const size_t done = indexOf([](const auto& m) { return m.get("message") == VLValue("done"); });
    // The echo's posts, its arguments and then "done", arrive before the reply to the call.
    EXPECT_LT(first, done);
    EXPECT_LT(done, reply);

    // A method that doesn't exist, or arguments that aren't an array, still get an empty answer.
    EXPECT_EQ(VLDictionary{}, answer(host->request({{"op", "callJS"}, {"rid", 1}, {"method", "missing"}})));
    EXPECT_EQ(VLDictionary{},
              answer(host->request({{"op", "callJS"}, {"rid", 1}, {"arguments", "mistyped"}})));
    // The engine goes while the thread is busy, before the second call runs.
    sendTogether(
        {withId({{"op", "callJS"}, {"rid", 1}, {"method", "spin"}, {"arguments", VLArray{300}}}, 1001),
         withId({{"op", "callJS"}, {"rid", 1}, {"method", "echo"}}, 1002),
         {{"op", "terminate"}, {"rid", 1}}});
    // spin keeps the thread busy, so the terminate arrives before the echo can run. Both calls are
    // still answered empty.
    EXPECT_EQ(VLDictionary{}, answer(1001));
    EXPECT_EQ(VLDictionary{}, answer(1002));
}

TEST_F(VeltoContentTest, HandlersAddedLaterCarryPostMessageUntilRemoved) {
    ASSERT_TRUE(answer(host->request(launchOf(1, "host/steer"))).contains("state"));
    // Calls say and then counts every script message received so far. Because the reply comes
    // after what say posted, the count is complete.
    const auto said = [&] {
        answer(host->request(
            {{"op", "callJS"}, {"rid", 1}, {"method", "say"}, {"arguments", VLArray{"later"}}}));
        const std::vector<VLDictionary> messages = host->messages();
        return std::count_if(messages.begin(), messages.end(),
                             [](const auto& m) { return m.get("op") == VLValue("script"); });
    };
    // Before any handler is added, say's post goes nowhere.
    EXPECT_EQ(0, said()) << "no handler yet";
    host->send({{"op", "addHandler"}, {"rid", 1}, {"name", "later"}});
    // The count is cumulative: one post while the handler named later exists.
    EXPECT_EQ(1, said());
    // The post reaches the app as a script message under the handler's name, carrying "hi".
    EXPECT_TRUE(host->waitForMessage([](const auto& m) {
        return m == VLDictionary{{"op", "script"}, {"rid", 1}, {"name", "later"}, {"message", "hi"}};
    }));
    host->send({{"op", "removeHandler"}, {"rid", 1}, {"name", "later"}});
    // Still 1 after removeHandler: the latest say posted nothing.
    EXPECT_EQ(1, said());
}

TEST_F(VeltoContentTest, ParametersAreAnsweredWithWhetherTheyWereHandled) {
    ASSERT_TRUE(answer(host->request(launchOf(1, "host/steer"))).contains("state"));
    // An empty parameters dictionary gives the baseline answer, with handled set to a boolean.
    const VLDictionary empty =
        answer(host->request({{"op", "parameters"}, {"rid", 1}, {"parameters", VLDictionary{}}}));
    ASSERT_TRUE(empty.get("handled").isBool()) << testing::PrintToString(VLValue(empty));
    EXPECT_TRUE(
        answer(host->request({{"op", "parameters"}, {"rid", 1}, {"parameters", VLDictionary{{"a", 1}}}}))
            .get("handled")
            .isBool());
    // Parameters that aren't a dictionary, or that are missing, get exactly the same answer as an
    // empty dictionary.
    EXPECT_EQ(empty, answer(host->request({{"op", "parameters"}, {"rid", 1}, {"parameters", "mistyped"}})));
    EXPECT_EQ(empty, answer(host->request({{"op", "parameters"}, {"rid", 1}})));
}

TEST_F(VeltoContentTest, PerformanceSamplesFollowSetAndStopWhenOff) {
    ASSERT_TRUE(answer(host->request(launchOf(1, "host/steer"))).contains("state"));
    // Turning performance on starts sample messages for runtime 1.
    host->send({{"op", "performance"}, {"rid", 1}, {"on", true}});
    const auto first = host->waitForOp("sample");
    ASSERT_TRUE(first);
    EXPECT_EQ(VLValue(1), first->get("rid"));
    const VLValue& sample = first->get("sample");
    // Rates, times and usage come as doubles; target, slow and canvas come as integers.
    for (const char* key : {"interval", "fps", "tps", "average", "maximum", "cpu", "wakeUps"})
        EXPECT_TRUE(sample[key].isDouble()) << key;
    for (const char* key : {"target", "slow", "canvas"})
        EXPECT_TRUE(sample[key].isInteger()) << key;
    EXPECT_EQ(VLValue(false), sample["suspended"]);
    EXPECT_TRUE(sample["renderingPaused"].isBool());

    // Only samples that arrive after the set count, so an earlier sample that was not yet
    // suspended can't satisfy the check.
    const size_t beforeSet = host->messages().size();
    host->send({{"op", "set"}, {"rid", 1}, {"key", "suspended"}, {"value", true}});
    EXPECT_TRUE(host->waitForMessageAfter(beforeSet, [](const VLDictionary& m) {
        return m.get("op") == VLValue("sample") && m.get("sample")["suspended"] == VLValue(true);
    })) << "a later sample shows the suspension";

    // The status round trip after the off ensures the host has handled it before the wait below
    // begins.
    host->send({{"op", "performance"}, {"rid", 1}, {"on", false}});
    answer(host->request({{"op", "status"}}));
    // Samples come once a second while on.
    const auto more = host->waitForMessageAfter(
        host->messages().size(), [](const VLDictionary& m) { return m.get("op") == VLValue("sample"); },
        std::chrono::milliseconds(2500));
    // 2500 ms spans two sample intervals with room to spare, so a sample that still came would be
    // caught.
    EXPECT_FALSE(more) << "off stops them";
}

TEST_F(VeltoContentTest, WindowsAreMovedOnlyByTheirOwnRuntimeAndReportTheirChanges) {
    // Two runtimes each open a window. Runtime 2's window is then the target of every move that
    // must be ignored.
    const VLDictionary launched = answer(host->request(launchOf(1, "host/windowed")));
    ASSERT_FALSE(launched.get("state")["windows"].arrayValue().empty())
        << testing::PrintToString(VLValue(launched));
    const int64_t number = launched.get("state")["windows"][0]["number"].integerValue();
    const VLDictionary other = answer(host->request(launchOf(2, "host/windowed")));
    ASSERT_FALSE(other.get("state")["windows"].arrayValue().empty());
    const int64_t otherNumber = other.get("state")["windows"][0]["number"].integerValue();
    // Reads a runtime's first window frame from a fresh status: x, y, width and height.
    const auto frameOf = [&](int64_t rid) {
        const VLDictionary status = answer(host->request({{"op", "status"}}));
        return status.get("runtimes")[std::to_string(rid)]["state"]["windows"][0]["frame"];
    };
    // A window takes its styled size (160 by 80) a moment after its launch is answered, and reports that
    // change: both must have, so that no late report of theirs passes for the move's.
    const auto styledFrameOf = [&](int64_t rid) {
        VLValue frame = frameOf(rid);
        // Polls up to 1000 status requests until the width reaches 160.
        for (int round = 0; round < 1000 && frame[2].doubleValue() != 160; ++round)
            frame = frameOf(rid);
        return frame;
    };
    ASSERT_EQ(160, styledFrameOf(1)[2].doubleValue());
    const VLValue otherFrame = styledFrameOf(2);
    ASSERT_EQ(160, otherFrame[2].doubleValue());

    // Only messages after this point count, so the styling reports seen earlier can't pass for the
    // move's report.
    const size_t beforeMove = host->messages().size();
    host->send({{"op", "moveWindow"}, {"rid", 1}, {"number", number}, {"x", 300}, {"y", 400}});
    const auto moved = host->waitForMessageAfter(
        beforeMove, [](const VLDictionary& m) { return m.get("change") == VLValue("frame"); });
    ASSERT_TRUE(moved);
    EXPECT_EQ(VLValue(1), moved->get("rid"));
    EXPECT_EQ(VLValue(number), moved->get("number"));
    EXPECT_EQ(VLValue("frame"), moved->get("change"));
    // The report carries the runtime's whole state, and in it x and y now match the requested 300
    // and 400.
    const VLValue& frame = moved->get("state")["windows"][0]["frame"];
    EXPECT_EQ(VLValue(300), frame[0]);
    EXPECT_EQ(VLValue(400), frame[1]);

    // Each move below must leave runtime 2's window where it was. They are a move sent under rid 1
    // for runtime 2's window, a coordinate given as text, one out of bounds, and one without a
    // window number.
    const struct {
        const char* name;
        VLDictionary message;
    } ignored[] = {
        {"another runtime's window",
         {{"op", "moveWindow"}, {"rid", 1}, {"number", otherNumber}, {"x", 10}, {"y", 10}}},
        {"a text coordinate",
         {{"op", "moveWindow"}, {"rid", 2}, {"number", otherNumber}, {"x", "10"}, {"y", 10}}},
        {"a coordinate out of bounds",
         {{"op", "moveWindow"}, {"rid", 2}, {"number", otherNumber}, {"x", 1e7}, {"y", 10}}},
        {"no number", {{"op", "moveWindow"}, {"rid", 2}, {"x", 10}, {"y", 10}}},
    };
    for (const auto& test : ignored) {
        host->send(test.message);
        // Compares against the frame taken once styling was done; each status round trip also
        // shows the move has been read by then.
        EXPECT_EQ(otherFrame, frameOf(2)) << test.name;
    }

    const size_t beforeClose = host->messages().size();
    // The fixture closes its own window through callJS, which is reported with change "closed" and
    // the window number.
    answer(host->request({{"op", "callJS"}, {"rid", 1}, {"method", "closeWindow"}}));
    const auto closed = host->waitForMessageAfter(
        beforeClose, [](const VLDictionary& m) { return m.get("change") == VLValue("closed"); });
    ASSERT_TRUE(closed);
    EXPECT_EQ(VLValue(1), closed->get("rid"));
    EXPECT_EQ(VLValue(number), closed->get("number"));
}

TEST_F(VeltoContentTest, SynchronisedStorageIsReportedAfterALaunchAndWhenApplied) {
    const std::string dataPath = (directory / "data").string();
    ASSERT_TRUE(
        answer(host->request(launchOf(1, "host/steer", {}, {{"dataPath", dataPath}}))).contains("state"));
    // A launch with a dataPath reports that directory's synchronised storage once, with no items
    // and changed set to false.
    const VLDictionary expected{
        {"op", "syncStorage"}, {"directory", dataPath}, {"items", VLDictionary{}}, {"changed", false}};
    EXPECT_TRUE(host->waitForMessage([&](const auto& m) { return m == expected; }));
    // The second runtime has no dataPath, so it adds no report; the count below relies on this.
    ASSERT_TRUE(answer(host->request(launchOf(2, "host/steer"))).contains("state"))
        << "no data path, no report";

    // Only messages that have both a directory and changes produce a report. This one and /e do;
    // /f lacks changes and the last lacks a directory.
    host->send({{"op", "applySyncStorage"},
                {"directory", "/d"},
                {"changes", VLDictionary{{"k", "v"}}},
                {"number", 7}});
    host->send({{"op", "applySyncStorage"}, {"directory", "/e"}, {"changes", VLDictionary{}}});
    host->send({{"op", "applySyncStorage"}, {"directory", "/f"}});
    host->send({{"op", "applySyncStorage"}, {"changes", VLDictionary{}}, {"number", 8}});
    // The status round trip comes after the four sends, so their reports, if any, are already in
    // when the scan runs.
    answer(host->request({{"op", "status"}}));
    std::vector<VLDictionary> reports;
    for (const VLDictionary& message : host->messages()) {
        if (message.get("op") == VLValue("syncStorage"))
            reports.push_back(message);
    }
    // Three reports: the one from the launch, then /d, then /e.
    ASSERT_EQ(3u, reports.size());
    // applied repeats the number sent with the changes. /e was sent without a number, so its
    // report has no applied key.
    EXPECT_EQ(VLValue(7), reports[1].get("applied"));
    EXPECT_EQ(VLValue("/d"), reports[1].get("directory"));
    EXPECT_EQ(VLValue(false), reports[1].get("changed"));
    EXPECT_EQ((VLDictionary{
                  {"op", "syncStorage"}, {"directory", "/e"}, {"items", VLDictionary{}}, {"changed", false}}),
              reports[2]);
}

// llvmpipe draws what the contexts of a display flushed one flush after another: a widget's WebGL shader
// that runs for minutes holds back no other widget's 2D canvas.
TEST_F(VeltoContentTest, AWidgetsLongWebGLDrawHoldsBackNoOther2DCanvas) {
    // The fixture prints "queued" once its long WebGL draw has been handed off.
    ASSERT_TRUE(answer(host->request(launchOf(1, "host/gl-heavy", {{"console", true}}))).contains("state"));
    ASSERT_TRUE(host->waitForMessage([](const auto& m) { return isConsole(m, 1, "queued"); }));
    ASSERT_TRUE(answer(host->request(launchOf(2, "host/drawing-2d", {{"console", true}}))).contains("state"));
    // The 2D widget reaches its tenth drawing while the long draw is still in progress.
    EXPECT_TRUE(host->waitForMessage([](const auto& m) { return isConsole(m, 2, "drawn 10"); }));
    // An index equal to the message count means runtime 1 has not yet said "done".
    EXPECT_EQ(host->messages().size(), indexOf([](const auto& m) { return isConsole(m, 1, "done"); }))
        << "the long draw ended first: nothing was held back";
}
