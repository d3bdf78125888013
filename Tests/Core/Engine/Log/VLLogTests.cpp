/*
 * Tests the logging path end to end: a print adapter that turns records into one line shape and
 * filters them by a process-wide mask, parsing of level names and the environment variable, a log
 * service that hands records to registered sinks, and the logging macros that go through that
 * service. RecordFields and record() build a record from shared defaults, so each case overrides
 * only the field it tests. Each VLLogCapture is built with the mask the test prints under and
 * collects the printed lines, so its scope decides which mask is in force.
 */
#include "Core/Engine/Log/VLLog.h"
#include "Core/Engine/Log/VLLogPrintAdapter.h"
#include "Core/Engine/Log/VLLogServiceImpl.h"
#include "Core/Engine/Log/VLSystemLog.h"
#include "Core/Engine/RunLoop/VLRunLoopThread.h"
#include "Platform/Foundation/VLDispatchQueue.h"
#include "Tests/Support/VLLogCapture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// Records are described with designated initialisers that leave the other fields to their defaults,
// which g++ 12 takes for forgotten ones.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

struct RecordFields {
    std::string message = "text";
    std::string tag = "VLRuntime";
    std::string scope = "Velto";
    uint64_t flag = VLLogFlagError;
    std::optional<std::string> file = "/src/Core/Runtime/VLRuntime.cpp";
    std::optional<std::string> function = "f";
    std::string threadName = "T";
    std::string queueLabel;
    // All bits set, so the logger's own mask never filters unless a case lowers it.
    uint64_t level = ~uint64_t(0);
};

VLLogMessage record(const RecordFields& fields) {
    return VLLogMessage(fields.message, fields.scope, fields.tag, fields.level, fields.flag, fields.file,
                        fields.function, 12, VLDate{0}, "1", fields.threadName, fields.queueLabel);
}

} // namespace

TEST(VLLogPrintAdapter, PrintsEachRecordInItsShape) {
    struct Case {
        const char* name;
        RecordFields fields;
        const char* expected;
    };
    // Traced from the cases below: surrounding whitespace is trimmed, so "  word \n" prints as
    // "word". Only these error cases add an "at" line. An empty thread name falls back to the
    // queue label, a missing function prints "?", and an empty tag takes the file's base name or,
    // without a file, the scope. Scope "Velto" prints as app.velto.engine, and unknown flag 16
    // prints as debug.
    const std::vector<Case> cases = {
        {"error on a named thread",
         {.message = "  word \n"},
         "app.velto.engine/VLRuntime error: word\nat f:12, thread T"},
        {"error on an unnamed thread",
         {.threadName = "", .queueLabel = "app.velto.q"},
         "app.velto.engine/VLRuntime error: text\nat f:12, thread app.velto.q"},
        {"error without thread or queue",
         {.threadName = ""},
         "app.velto.engine/VLRuntime error: text\nat f:12"},
        {"error without function",
         {.function = std::nullopt},
         "app.velto.engine/VLRuntime error: text\nat ?:12, thread T"},
        {"no tag", {.tag = "", .flag = VLLogFlagDefault}, "app.velto.engine/VLRuntime default: text"},
        {"no tag and no file",
         {.tag = "", .flag = VLLogFlagInfo, .file = std::nullopt},
         "app.velto.engine/Velto info: text"},
        {"debug", {.flag = VLLogFlagDebug}, "app.velto.engine/VLRuntime debug: text"},
        {"an unknown flag", {.flag = 16}, "app.velto.engine/VLRuntime debug: text"},
        {"a subsystem of its own",
         {.tag = "ContentHost", .scope = "app.velto.mac.content", .flag = VLLogFlagInfo},
         "app.velto.mac.content/ContentHost info: text"},
    };
    // All bits set, so every flag used by the cases is printed.
    VLLogCapture capture(~uint64_t(0));
    VLLogPrintAdapter adapter;
    for (const Case& c : cases)
        adapter.logWithMessage(record(c.fields));
    // ASSERT rather than EXPECT, so the indexing below stays within bounds.
    ASSERT_EQ(cases.size(), capture.lines().size());
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(cases[i].expected, capture.lines()[i]) << cases[i].name;
    // Asking twice for one category yields the same log object.
    EXPECT_EQ(adapter.logForCategory("VLRuntime"), adapter.logForCategory("VLRuntime"));
}

TEST(VLLogPrintAdapter, PrintsOnlyTheLevelsOfTheMask) {
    VLLogPrintAdapter adapter;
    {
        // With mask 0, none of the four level flags is loggable.
        VLLogCapture capture(0);
        for (uint64_t flag : {1, 2, 4, 8})
            EXPECT_FALSE(adapter.isLoggable(record({.flag = flag})));
    }
    VLLogCapture capture(VLLogFlagError);
    EXPECT_TRUE(adapter.isLoggable(record({.flag = VLLogFlagError})));
    EXPECT_FALSE(adapter.isLoggable(record({.flag = VLLogFlagDebug})));
    // The record passes the process mask but fails its own level mask, so it is still rejected.
    EXPECT_FALSE(adapter.isLoggable(record({.flag = VLLogFlagError, .level = VLLogFlagDebug})))
        << "the logger's own mask counts too";
}

// From these cases: names split on "," or "|", case is ignored, and empty entries are skipped.
// error=1, info=4 and debug=8, with "all" giving 15. "none" and "" give 0, a number is taken as
// the mask, and one unknown name rejects the whole string.
TEST(VLLogLevels, ParsesLevelNames) {
    const std::vector<std::pair<const char*, std::optional<uint64_t>>> cases = {
        {"error,default,info,debug", 15},
        {"all", 15},
        {"ERROR | debug", 9},
        {"error,,info", 5},
        {"", 0},
        {"none", 0},
        {"3", 3},
        {"verbose", std::nullopt},
        {"error,loud", std::nullopt},
    };
    for (const auto& [text, mask] : cases)
        EXPECT_EQ(mask, VLLogLevelMaskFromString(text)) << text;

    // Mask 0, yet exactly one line is expected from the two calls below.
    VLLogCapture capture(0);
    setenv(VLLogEnvironmentVariable, "info", 1);
    EXPECT_TRUE(VLLogSetLevelFromEnvironment());
    EXPECT_EQ(uint64_t(VLLogFlagInfo), VLLogPrintAdapter::level());
    setenv(VLLogEnvironmentVariable, "loud", 1);
    // A bad value returns false and leaves the level set by the previous call in place.
    EXPECT_FALSE(VLLogSetLevelFromEnvironment());
    EXPECT_EQ(uint64_t(VLLogFlagInfo), VLLogPrintAdapter::level());
    EXPECT_EQ(1u, capture.lines().size());
    // Unset so later tests do not inherit the level.
    unsetenv(VLLogEnvironmentVariable);
}

namespace {

// A registered sink that keeps what it is given.
class RecordingSink : public VLDynamicParts, public VLLogAdapter {
public:
    // Lets the service test show that a sink can refuse a record by its tag.
    bool isLoggable(const VLLogMessage& message) override { return message.tag() != "ignored"; }
    void logWithMessage(const VLLogMessage& message) override {
        // Records may arrive off the test's thread; the test reads messages only after flush().
        std::lock_guard guard(lock);
        messages.push_back(message);
    }
    std::mutex lock;
    std::vector<VLLogMessage> messages;
};

} // namespace

TEST(VLLogServiceImpl, PassesRecordsInOrderToTheRegisteredSinks) {
    auto sink = std::make_shared<RecordingSink>();
    VLDynamicPartsLoader loader({VLPart(sink)});
    auto service = std::make_shared<VLLogServiceImpl>(loader);
    // Each test calls this before logging so that the loader's sink is in place.
    service->serviceDidRegister();

    std::shared_ptr<VLLogger> logger = service->logger("VLTest", "Velto");
    // Loggers are reused for the same tag and scope; a tag without a scope yields a different
    // logger.
    EXPECT_EQ(logger, service->logger("VLTest", "Velto"));
    EXPECT_NE(logger, service->logger("VLTest"));
    for (int i = 0; i < 100; ++i)
        logger->logWithFlagFormat(VLLogFlagDebug, "file.cpp", "g", 7, "record %d", i);
    // Refused by the sink's isLoggable, which is why 102 and not 103 records arrive.
    service->logger("ignored")->logWithFlag(VLLogFlagError, nullptr, nullptr, 1, "dropped");
    auto queue = VLDispatchQueue::create("app.velto.test.logging");
    auto thread = VLRunLoopThread::create("app.velto.jsengine.weather");
    thread->start();
    thread->post([&] {
        logger->logWithFlag(VLLogFlagInfo, nullptr, nullptr, 8, "from a run-loop thread");
        thread->stop();
    });
    // Waiting here fixes the order: the run-loop record is index 100 and the queue record is last.
    ASSERT_TRUE(thread->waitUntilFinished(std::chrono::seconds(20)));
    queue->sync([&] { logger->logWithFlag(VLLogFlagInfo, nullptr, nullptr, 9, "from a queue"); });
    // Records are read only after flush() has delivered them.
    service->flush();

    ASSERT_EQ(102u, sink->messages.size());
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ("record " + std::to_string(i), sink->messages[size_t(i)].message());
    const VLLogMessage& first = sink->messages.front();
    EXPECT_EQ("Velto", first.scope());
    EXPECT_EQ("VLTest", first.tag());
    EXPECT_EQ(std::optional<std::string>("g"), first.function());
    EXPECT_EQ(~uint64_t(0), first.level());
    // Logged from the test's own thread, so the ID is its gettid() and the name is "main".
    EXPECT_EQ(std::to_string(gettid()), first.threadID());
    EXPECT_EQ("main", first.threadName());
    // The name is longer than the 15-byte system thread name, yet it arrives whole.
    EXPECT_EQ("app.velto.jsengine.weather", sink->messages[100].threadName())
        << "the full name, not 15 bytes";
    const VLLogMessage& fromQueue = sink->messages.back();
    EXPECT_EQ("", fromQueue.threadName());
    EXPECT_EQ("app.velto.test.logging", fromQueue.queueLabel());
    // The call passed nullptr for the file, which becomes nullopt.
    EXPECT_EQ(std::nullopt, fromQueue.file());
}

TEST(VLLog, PrintsThroughTheRegisteredLogService) {
    {
        VLLogCapture capture(0);
        VLLogError("VLRuntime", "not printed");
        VLLogFlush();
        EXPECT_TRUE(capture.lines().empty());
    }
    VLLogCapture capture(VLLogFlagError);
    // Records the line of the VLLogError call below for the expected "at" text.
    const int line = __LINE__ + 1;
    // "%@" takes 3, and trimming turns " failed 3 \n" into "failed 3".
    VLLogError("VLRuntime", " failed %@ \n", 3);
    VLLogDebug("VLRuntime", "not printed");
    // An empty tag on another thread takes this file's base name as its tag.
    std::thread([] { VLLogError("", "from a thread"); }).join();
    VLLogFlush();
    ASSERT_EQ(2u, capture.lines().size());
    EXPECT_EQ("app.velto.engine/VLRuntime error: failed 3\nat " + std::string(__PRETTY_FUNCTION__) + ":" +
                  std::to_string(line) + ", thread main",
              capture.lines()[0]);
    EXPECT_TRUE(capture.lines()[1].starts_with("app.velto.engine/VLLogTests error: from a thread\nat "))
        << capture.lines()[1];
}

TEST(VLLog, MakesNothingThatNoSinkWouldTake) {
    int made = 0;
    auto argument = [&made] {
        ++made;
        return std::string("made");
    };
    VLLogCapture capture(VLLogFlagError);
    // The argument is not evaluated when the flag is masked out.
    VLLogDebug("VLRuntime", "%@", argument());
    EXPECT_EQ(0, made) << "a debug record under an error mask is not even formatted";
    VLLogError("VLRuntime", "%@", argument());
    VLLogFlush();
    EXPECT_EQ(1, made);
    ASSERT_EQ(1u, capture.lines().size());
    EXPECT_TRUE(capture.lines()[0].starts_with("app.velto.engine/VLRuntime error: made\n"));

    struct Case {
        bool registeredSink;
        uint64_t mask;
        uint64_t flag;
        bool accepted;
    };
    // Without a sink the mask alone decides. A registered sink makes acceptsFlag true even with
    // mask 0 and the unknown flag 16.
    const std::vector<Case> cases = {
        {false, 0, VLLogFlagError, false},
        {false, VLLogFlagError, VLLogFlagError, true},
        {false, VLLogFlagError, VLLogFlagDebug, false},
        {false, VLLogLevelAll, VLLogFlagDebug, true},
        {true, 0, VLLogFlagDebug, true},
        {true, 0, 16, true},
    };
    for (const Case& c : cases) {
        VLLogCapture mask(c.mask);
        auto sink = std::make_shared<RecordingSink>();
        VLDynamicPartsLoader loader(c.registeredSink ? std::vector<VLPart>{VLPart(sink)}
                                                     : std::vector<VLPart>{});
        auto service = std::make_shared<VLLogServiceImpl>(loader);
        service->serviceDidRegister();
        EXPECT_EQ(c.accepted, service->acceptsFlag(c.flag))
            << "sink " << c.registeredSink << ", mask " << c.mask << ", flag " << c.flag;
        service->logger("VLTest")->logWithFlag(c.flag, nullptr, nullptr, 1, "record");
        service->flush();
        // With a sink the record arrives whatever the mask; without one, the local sink is never
        // handed anything.
        EXPECT_EQ(c.registeredSink ? 1u : 0u, sink->messages.size());
    }
}
