#include "Tests/Tools/velto/VLVeltoProcess.h"

#include "Tests/Support/VLContextSwitches.h"
#include "Tests/Support/VLTemporaryDirectory.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <vector>

namespace {

// Fixtures end on their own. The tool's 10-s default deadline is for people at a terminal: a sanitizer
// build on a busy machine can pass it, and the run then ends early with its output cut short.
std::string veltoWithFixtureDeadline(const std::string& arguments) {
    for (const std::string command : {"run ", "eval "}) {
        if (arguments.starts_with(command) && arguments.find("--timeout") == std::string::npos)
            return command + "--timeout 120 " + arguments.substr(command.size());
    }
    return arguments;
}

} // namespace

VLVeltoProcess::Outcome VLVeltoProcess::run(const std::string& arguments, const std::string& environment) {
    // Runs of one test may go at once, each writing its own files.
    const VLTemporaryDirectory directory("velto-tool-test");
    const std::string command = environment + " '" + VELTO_TOOL + "' " + veltoWithFixtureDeadline(arguments) +
                                " >'" + (directory / "out").string() + "' 2>'" +
                                (directory / "err").string() + "'";
    // The shell's resources include the tool's, which it waited for, and no other process's: the test
    // process's children as a whole would count the largest tool any earlier test ran. Forked, not
    // spawned: a spawned child starts on its parent's memory and would count the test process's peak.
    std::string shell = "sh", option = "-c", script = command;
    char* argv[] = {shell.data(), option.data(), script.data(), nullptr};
    int status = -1;
    rusage usage{};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::execv("/bin/sh", argv);
        ::_exit(127);
    }
    while (pid > 0 && ::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    Outcome outcome{WIFEXITED(status) ? WEXITSTATUS(status) : -1, contentsOf(directory / "out"),
                    contentsOf(directory / "err"), usage.ru_maxrss};
    return outcome;
}

std::string VLVeltoProcess::contentsOf(const std::filesystem::path& path) {
    // Read in large blocks: some outputs are hundreds of megabytes, and this code is built unoptimised.
    std::ifstream file(path, std::ios::binary);
    std::string text;
    std::error_code error;
    if (const auto size = std::filesystem::file_size(path, error); !error)
        text.reserve(size);
    std::vector<char> block(1 << 20);
    while (file.read(block.data(), std::streamsize(block.size())) || file.gcount() > 0)
        text.append(block.data(), size_t(file.gcount()));
    return text;
}

VLVeltoProcess::VLVeltoProcess(std::vector<std::string> arguments) {
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0)
        return;
    arguments.insert(arguments.begin(), VELTO_TOOL);
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    _pid = ::fork();
    if (_pid == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(pipe[1], STDOUT_FILENO);
        ::dup2(null, STDERR_FILENO);
        ::execv(VELTO_TOOL, argv.data());
        ::_exit(127);
    }
    ::close(pipe[1]);
    _output = pipe[0];
}

VLVeltoProcess::~VLVeltoProcess() {
    if (_pid > 0 && !_status) {
        ::kill(_pid, SIGKILL);
        ::waitpid(_pid, nullptr, 0);
    }
    if (_output >= 0)
        ::close(_output);
}

std::string VLVeltoProcess::readLine() {
    std::string line;
    char c;
    while (::read(_output, &c, 1) == 1 && c != '\n')
        line += c;
    return line;
}

std::optional<int> VLVeltoProcess::waitForExit(std::chrono::seconds limit) {
    if (!reap())
        waitForEnd(limit);
    if (!reap())
        return std::nullopt;
    return WIFEXITED(*_status) ? WEXITSTATUS(*_status) : -1;
}

// The process's descriptor turns readable when it ends, so the wait sleeps until then.
void VLVeltoProcess::waitForEnd(std::chrono::seconds limit) const {
    const auto descriptor = int(::syscall(SYS_pidfd_open, _pid, 0));
    if (descriptor < 0)
        return;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    pollfd entry{descriptor, POLLIN, 0};
    for (auto left = limit.count() * 1000; left > 0;) {
        if (::poll(&entry, 1, int(left)) >= 0 || errno != EINTR)
            break;
        left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
                .count();
    }
    ::close(descriptor);
}

bool VLVeltoProcess::reap() {
    int status = 0;
    if (!_status && _pid > 0 && ::waitpid(_pid, &status, WNOHANG) == _pid)
        _status = status;
    return _status.has_value();
}

long VLVeltoProcess::contextSwitches() const {
    long total = 0;
    const std::filesystem::path tasks = "/proc/" + std::to_string(_pid) + "/task";
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator(tasks, error))
        total += long(VLVoluntaryContextSwitches(task.path()));
    return total;
}

std::string VLVeltoProcess::withoutLogTimes(const std::string& out) {
    return std::regex_replace(out, std::regex("(^|\n)(warn|error): \\[[-0-9]+ [:0-9]+\\] "), "$1$2: ");
}
