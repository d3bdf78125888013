/*
 * Drives the velto tool's run command from outside and checks its exit status, printed lines,
 * usage and launch errors, timeouts, idle wake-ups, screenshots, signal handling, and the hosted
 * mode against the in-process one. Most tests call VLVeltoProcess::run, which runs the tool to its
 * end through a shell and returns its status with its standard output and error. The other tests
 * start a VLVeltoProcess and watch it live: they read its output line by line, count its context
 * switches or send it signals. Every package comes from the run fixtures under VELTO_FIXTURES.
 */
#include "Tests/Tools/velto/VLVeltoProcess.h"
#include "Tests/Tools/velto/VLVeltoScreenshot.h"

#include "Platform/Graphics/VLBitmap.h"
#include "Tests/Support/VLTemporaryDirectory.h"
#include "Tests/Support/VLTestDigest.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <vector>

namespace {

using testing::HasSubstr;
using testing::MatchesRegex;

// The folder of a fixture package: for example, "greeting" gives VELTO_FIXTURES + "/run/greeting".
std::string package(const std::string& name) {
    return std::string(VELTO_FIXTURES) + "/run/" + name;
}

// Single quotes keep a path with spaces as one word for the shell that VLVeltoProcess::run goes
// through.
std::string quoted(const std::string& text) {
    return "'" + text + "'";
}

// The package's index.js digest in hexadecimal.
std::string indexDigest(const std::string& name) {
    // Used as the matching entry of packageDigests, so the same package can be shown launching
    // once its digest is right.
    return VLTestSHA256Hex(VLVeltoProcess::contentsOf(package(name) + "/index.js"));
}

// The process's context switches over a second of its life. The first second and a half after the
// call is left out: the allocator under JavaScriptCore tidies up for a moment after start.
long contextSwitchesOverASecond(const VLVeltoProcess& velto) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    // This sums the voluntary switches of every thread listed under /proc, so the difference over
    // the next second counts wake-ups in all of them.
    const long before = velto.contextSwitches();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    return velto.contextSwitches() - before;
}

} // namespace

// The options JSON reaches the script unchanged, the "out" handler's message is printed as JSON,
// and a later timer still runs. Eval and Function report their source on standard error. The run
// then exits 0 by itself.
TEST(VLRunCommandTests, PrintsWhatTheWidgetProducesAndEndsWhenNothingIsPending) {
    const VLVeltoProcess::Outcome outcome = VLVeltoProcess::run(
        "run --handler out --options '{\"city\":\"Oslo\",\"parameters\":{\"unit\":\"C\"}}' " +
        quoted(package("greeting")));
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.out, "log: options {\"city\":\"Oslo\",\"parameters\":{\"unit\":\"C\"}} true true\n"
                           "message out: {\"apiVersion\":9,\"sum\":42}\n"
                           "warn: later 42\n");
    EXPECT_EQ(outcome.err, "dynamic-code eval: 20 + 22\n"
                           "dynamic-code Function: a, return a * 2\n");
}

TEST(VLRunCommandTests, ALaunchThatFailsExitsWith3) {
    // A digest of the right length passes the usage check on packageDigests (compare "abc" in the
    // usage test), so the failure comes from the launch itself.
    const std::string wrongDigest(64, '0');
    // A script a byte over the cap, sparse so that it takes no room on the disk.
    VLTemporaryDirectory large;
    // Writes two bytes so that the file exists before it is resized.
    std::ofstream(large.path() / "index.js") << "//";
    // 268435457 is one byte more than the 268435456-byte cap named in the expected message.
    std::filesystem::resize_file(large.path() / "index.js", 268435457);
    const struct {
        std::string arguments;
        std::string out;
        std::string err;
    } cases[] = {
        {"--payload 'packageDigests={\"index.js\":\"" + wrongDigest + "\"}' " + quoted(package("digest")), "",
         "launch failed: Can't read index.js: the file was changed after it was installed\n"},
        {"--payload 'packageDigests={}' " + quoted(package("digest")), "",
         "launch failed: Can't read index.js: Not a file of the package: index.js\n"},
        {quoted(package("absent")), "", "launch failed: The package has no index.js\n"},
        {quoted(large.path()), "",
         "launch failed: Can't read index.js: the file is larger than 268435456 bytes\n"},
        {quoted(package("throws")), "log: loading\n",
         "exception: TypeError: not today, at line: 3, source file: velto:///index.js\n"
         "stack: global code@velto:///index.js:3:[0-9]+\n"
         "launch failed: TypeError: not today, at line: 3, source file: velto:///index.js\n"},
    };
    // Every launch failure exits 3. The throwing package prints its log line before the exception.
    // MatchesRegex must match all of err, so the stack's column is left as [0-9]+.
    for (const auto& [arguments, out, err] : cases) {
        const VLVeltoProcess::Outcome outcome = VLVeltoProcess::run("run " + arguments);
        EXPECT_EQ(outcome.status, 3) << arguments;
        EXPECT_EQ(outcome.out, out) << arguments;
        EXPECT_THAT(outcome.err, MatchesRegex(err)) << arguments;
    }

    // With the right digest, the same package launches and prints.
    const VLVeltoProcess::Outcome checked =
        VLVeltoProcess::run("run --payload 'packageDigests={\"index.js\":\"" + indexDigest("digest") +
                            "\"}' " + quoted(package("digest")));
    EXPECT_EQ(checked.status, 0);
    EXPECT_EQ(checked.out, "log: checked\n");
}

TEST(VLRunCommandTests, UsageErrorsExitWith2NamingWhatIsWrong) {
    // The leading space lets it be appended straight after an option.
    const std::string greeting = " " + quoted(package("greeting"));
    const struct {
        std::string arguments;
        std::string error;
    } cases[] = {
        {"run",
         "usage: velto run [--host] [--timeout SECONDS] [--payload KEY=JSON]... [--options JSON] [--handler "
         "NAME]... [--screenshot FILE.png] [--drive FILE] DIR"},
        {"run --payload allowsNetwork=true" + greeting, "--payload allowsNetwork:"},
        {"run --payload allowsNetworkAccess='\"yes\"'" + greeting, "--payload allowsNetworkAccess:"},
        {"run --payload 'allowedNetworkHosts=[1]'" + greeting, "--payload allowedNetworkHosts:"},
        {"run --payload 'allowedWindowTypes=\"widget\"'" + greeting, "--payload allowedWindowTypes:"},
        {"run --payload 'packageDigests={\"index.js\":\"abc\"}'" + greeting, "--payload packageDigests:"},
        {"run --payload dataQuota=-1" + greeting, "--payload dataQuota:"},
        {"run --payload 'name={'" + greeting, "--payload name:"},
        {"run --payload allowsAudio" + greeting, "--payload takes KEY=JSON"},
        {"run --options '[1]'" + greeting, "--options takes a JSON object"},
        {"run --options '{'" + greeting, "--options takes a JSON object"},
        {"run --timeout soon" + greeting, "--timeout takes a number of seconds"},
        {"run" + greeting + " --screenshot", "--screenshot takes a file name"},
        {"run" + greeting + greeting, "unexpected argument"},
        {"run --host --screenshot shot.png" + greeting, "--host runs without --screenshot and --drive"},
    };
    // Each case exits 2, prints nothing on standard output, and names the bad option or key in its
    // error. A bare "run" has no DIR and gets the full usage line.
    for (const auto& [arguments, error] : cases) {
        const VLVeltoProcess::Outcome outcome = VLVeltoProcess::run(arguments);
        EXPECT_EQ(outcome.status, 2) << arguments;
        EXPECT_THAT(outcome.err, HasSubstr(error)) << arguments;
        EXPECT_EQ(outcome.out, "") << arguments;
    }
}

// Payload settings given together with options leave the options the script sees as they were
// passed.
TEST(VLRunCommandTests, SettingsReachTheWidget) {
    const VLVeltoProcess::Outcome outcome = VLVeltoProcess::run(
        "run --payload allowsNetworkAccess=true --payload 'allowedWindowTypes=[\"widget\"]' --payload "
        "'name=\"Forecast\"' --options '{\"parameters\":{\"unit\":\"F\"}}' " +
        quoted(package("greeting")));
    EXPECT_EQ(outcome.status, 0);
    EXPECT_THAT(outcome.out, HasSubstr("log: options {\"parameters\":{\"unit\":\"F\"}} true true\n"));
}

TEST(VLRunCommandTests, AWidgetWithNothingPendingEndsLongBeforeItsTimeout) {
    // The 600 s timeout is far beyond waitForExit's default 30 s limit, so a 0 here shows the run
    // ended because nothing was pending.
    VLVeltoProcess velto({"run", "--timeout", "600", package("greeting")});
    EXPECT_EQ(velto.readLine(), "log: options {} true true");
    EXPECT_EQ(velto.waitForExit(), 0);
}

TEST(VLRunCommandTests, TheTimeoutEndsAWidgetThatKeepsTicking) {
    const VLVeltoProcess::Outcome outcome =
        VLVeltoProcess::run("run --timeout 5 " + quoted(package("endless")));
    // Reaching the timeout is not a failure: the status is 0, and output is printed up to that
    // point.
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.out, "log: ticking\n");
}

// A widget waiting on a long timer costs its process no wake-ups.
TEST(VLRunCommandTests, AWidgetWaitingOnATimerWakesNothing) {
    VLVeltoProcess velto({"run", "--timeout", "30", package("waiting")});
    // ASSERT: without the line, the widget isn't waiting yet and the count would mean nothing.
    ASSERT_EQ(velto.readLine(), "log: waiting");
    // A small allowance for stray wake-ups; a timer that polls would be far over it.
    EXPECT_LE(contextSwitchesOverASecond(velto), 2);
}

TEST(VLRunCommandTests, AnimationFramesTickHeadlessAndAreWaitedFor) {
    // Pending frames keep the run alive until they finish, and the run then exits 0 well before
    // its 600 s timeout.
    VLVeltoProcess velto({"run", "--timeout", "600", package("frames")});
    EXPECT_EQ(velto.readLine(), "log: done 60 true");
    EXPECT_EQ(velto.waitForExit(), 0);
}

// Once its last frame has run, a widget's display link stops: waiting on a timer, it wakes nothing.
TEST(VLRunCommandTests, AWidgetThatStoppedAnimatingWakesNothing) {
    VLVeltoProcess velto({"run", "--timeout", "30", package("frames-then-idle")});
    ASSERT_EQ(velto.readLine(), "log: idle");
    EXPECT_LE(contextSwitchesOverASecond(velto), 2);
}

TEST(VLRunCommandTests, AScreenshotOfARunWithoutWindowsIsATransparentScreen) {
    // VLVeltoScreenshot runs the package with --screenshot. Greeting opens no window, so the 1440
    // × 900 screen must be zero in every byte, alpha included.
    const VLVeltoScreenshot shot("--timeout 60 " + quoted(package("greeting")));
    EXPECT_EQ(shot.outcome().status, 0) << shot.outcome().err;
    const std::shared_ptr<VLBitmap>& screen = shot.screen();
    // ASSERT so that a missing screen is never dereferenced below.
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->width(), 1440u);
    EXPECT_EQ(screen->height(), 900u);
    const uint8_t* bytes = screen->bytes();
    EXPECT_TRUE(std::all_of(bytes, bytes + screen->byteCount(), [](uint8_t byte) { return byte == 0; }));
}

// A path that names no file is left as it is: the screenshot is never renamed over a device, a FIFO,
// a folder or a link, and the failure is the run's.
TEST(VLRunCommandTests, AScreenshotThatCannotBeWrittenExitsWith1AndLeavesThePathAlone) {
    VLTemporaryDirectory directory;
    const std::filesystem::path& root = directory.path();
    std::filesystem::create_directory(root / "folder");
    ASSERT_EQ(0, ::mkfifo((root / "fifo").c_str(), 0600));
    // The link's target is never created; the check after the loop shows the writer didn't follow
    // the link.
    std::filesystem::create_symlink(root / "target.png", root / "link");
    // Only root may make a device node; without one the other cases still run.
    const bool madeDevice = ::mknod((root / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    struct Case {
        std::string name;
        std::filesystem::file_type type;
    };
    // "missing/screen.png" fails because its parent folder doesn't exist, and the path must stay
    // not_found.
    std::vector<Case> cases = {{"missing/screen.png", std::filesystem::file_type::not_found},
                               {"folder", std::filesystem::file_type::directory},
                               {"fifo", std::filesystem::file_type::fifo},
                               {"link", std::filesystem::file_type::symlink}};
    if (madeDevice)
        cases.push_back({"null", std::filesystem::file_type::character});
    for (const Case& entry : cases) {
        const std::string path = (root / entry.name).string();
        const VLVeltoProcess::Outcome outcome = VLVeltoProcess::run(
            "run --timeout 60 --screenshot " + quoted(path) + " " + quoted(package("greeting")));
        // Exit status 1 is kept for a failed screenshot, apart from 2 for usage and 3 for launch.
        // The widget's own output is still printed.
        EXPECT_EQ(outcome.status, 1) << entry.name;
        EXPECT_THAT(outcome.err, HasSubstr("screenshot failed: ")) << entry.name;
        EXPECT_THAT(outcome.out, HasSubstr("warn: later 42")) << entry.name;
        // symlink_status looks at the link itself rather than at its absent target.
        EXPECT_EQ(std::filesystem::symlink_status(path).type(), entry.type) << entry.name;
    }
    EXPECT_FALSE(std::filesystem::exists(root / "target.png"));
    EXPECT_TRUE(std::filesystem::is_empty(root / "folder"));
    // Only folder, fifo and link, plus null when it was made, remain: no temporary file from the
    // screenshot writer is left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(root), {}), madeDevice ? 4 : 3);
}

// A signal ends the run at once with 128 and its number, and the runtime's folders go with it; a run
// that ends by itself leaves no empty folder of its own either.
TEST(VLRunCommandTests, SignalsEndTheRunWithoutLeavingItsFolders) {
    VLTemporaryDirectory temporary;
    // Saved so that TMPDIR can be put back for the tests that follow.
    const std::string previous = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
    ::setenv("TMPDIR", temporary.path().c_str(), 1);
    // Each run keeps its runtime files in a folder named by its pid under this one.
    const std::filesystem::path runtimes = temporary.path() / "Velto-runtimes";
    for (int number : {SIGTERM, SIGINT, SIGHUP}) {
        VLVeltoProcess velto({"run", "--timeout", "60", package("files-then-waiting")});
        ASSERT_EQ(velto.readLine(), "log: waiting") << number;
        const std::filesystem::path own = runtimes / std::to_string(velto.pid());
        // The folder must hold files first, or its absence afterwards would prove nothing.
        EXPECT_FALSE(std::filesystem::is_empty(own)) << number;
        ::kill(velto.pid(), number);
        // For example, SIGTERM (15) gives 143.
        EXPECT_EQ(velto.waitForExit(), 128 + number) << number;
        EXPECT_FALSE(std::filesystem::exists(own)) << number;
    }
    // A run that ends by itself must not leave its pid folder, even an empty one.
    VLVeltoProcess velto({"run", "--timeout", "60", package("greeting")});
    EXPECT_EQ(velto.waitForExit(), 0);
    EXPECT_FALSE(std::filesystem::exists(runtimes / std::to_string(velto.pid())));
    // An empty saved value is treated as unset, so TMPDIR is unset rather than set to an empty
    // string.
    if (previous.empty())
        ::unsetenv("TMPDIR");
    else
        ::setenv("TMPDIR", previous.c_str(), 1);
}

namespace {

// The processes whose environment holds the assignment.
std::vector<pid_t> processesWithEnvironment(const std::string& assignment) {
    std::vector<pid_t> found;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        // Only the all-digit entries of /proc are processes.
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const std::string environment = VLVeltoProcess::contentsOf(entry.path() / "environ");
        // environ separates its assignments with NUL bytes. Requiring the NUL after the value
        // stops "TMPDIR=/tmp/a" from matching "TMPDIR=/tmp/ab".
        if (environment.find(assignment + '\0') != std::string::npos)
            found.push_back(pid_t(std::stol(name)));
    }
    return found;
}

std::string withoutDynamicCode(const std::string& text) {
    std::string kept;
    size_t start = 0;
    while (start < text.size()) {
        // This gives one past the next newline. With no newline, find returns npos, the min gives
        // size − 1, and the end becomes size: for "a\nb", ends are 2 and then 3.
        const size_t end = std::min(text.find('\n', start), text.size() - 1) + 1;
        // compare counts only the characters that remain, so a short last line simply doesn't
        // match.
        if (text.compare(start, 13, "dynamic-code ") != 0)
            kept += text.substr(start, end - start);
        start = end;
    }
    return kept;
}

} // namespace

// For each package, both modes must give the same status and standard output. Standard error must
// match once the in-process run's dynamic-code lines are removed, since the hosted run's error is
// expected without them.
TEST(VLRunCommandTests, TheHostPrintsWhatTheRunPrintsAndLeavesNothingBehind) {
    for (const char* name : {"digest", "endless", "files-then-waiting", "frames", "frames-then-idle",
                             "greeting", "throws", "waiting"}) {
        SCOPED_TRACE(name);
        VLTemporaryDirectory temporary;
        // The unique TMPDIR assignment also marks every process started for this package, so
        // leftover host processes can be found below.
        const std::string environment = "TMPDIR=" + temporary.path().string();
        const std::string arguments =
            " --handler out --options '{\"city\":\"Oslo\"}' " + quoted(package(name));
        // A sanitized run on a busy machine has needed more than 6 s to start, launch and print, in process
        // or hosted. Hosted runs and the packages that never end cost the whole time-out: the two runs of a
        // package go at once, so that the time-out can be generous and still cost only once.
        std::future<VLVeltoProcess::Outcome> hostedRun = std::async(std::launch::async, [&] {
            // The lambda captures by reference, and get() below is reached within the same
            // iteration, while the captured strings still live.
            return VLVeltoProcess::run("run --host --timeout 10" + arguments, environment);
        });
        const VLVeltoProcess::Outcome inProcess =
            VLVeltoProcess::run("run --timeout 10" + arguments, environment);
        const VLVeltoProcess::Outcome hosted = hostedRun.get();
        EXPECT_EQ(inProcess.status, hosted.status);
        EXPECT_EQ(inProcess.out, hosted.out);
        EXPECT_EQ(withoutDynamicCode(inProcess.err), hosted.err);
        // No process with this package's TMPDIR assignment may outlive the runs.
        EXPECT_THAT(processesWithEnvironment(environment), testing::IsEmpty()) << "the host has ended";
        // This is recursive, so anything inside Velto-runtimes fails the check; only that folder
        // itself may remain.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(temporary.path()))
            EXPECT_EQ("Velto-runtimes", entry.path().filename()) << entry.path();
    }
}
