/*
 * Holds one child process of the velto tool, run on a temporary folder of package files. The
 * constructor writes the files, start spawns `tool run OPTIONS... FOLDER` with the child's
 * standard output on a pipe that waitForLine reads, the /proc readers sample the child's memory,
 * CPU time and per-thread voluntary switches, and the destructor ends and reaps the child and
 * deletes the folder. start succeeds at most once per object, since _child stays set afterwards;
 * the readers build their /proc paths from _child, which is -1 until then.
 */
#include "bench/Support/VLBenchmarkWidgetRun.h"

#include "Tests/Support/VLContextSwitches.h"
#include "Tests/Support/VLProcStatus.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

extern char** environ;

VLBenchmarkWidgetRun::VLBenchmarkWidgetRun(std::string tool, const std::map<std::string, std::string>& files)
    : _tool(std::move(tool)) {
    // The process id and a counter shared by all objects make the folder name distinct for each
    // run in this process and from other processes.
    static std::atomic<int> runs{0};
    _folder = std::filesystem::temp_directory_path() /
              ("velto-bench-" + std::to_string(::getpid()) + "-" + std::to_string(runs++));
    std::filesystem::create_directories(_folder);
    for (const auto& [name, contents] : files)
        std::ofstream(_folder / name) << contents;
}

VLBenchmarkWidgetRun::~VLBenchmarkWidgetRun() {
    // Only a started child is signalled; waitpid blocks until it has exited and reaps it.
    if (_child > 0) {
        ::kill(_child, SIGTERM);
        ::waitpid(_child, nullptr, 0);
    }
    if (_output)
        std::fclose(_output);
    std::error_code error;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(_folder, error);
}

bool VLBenchmarkWidgetRun::start(const std::vector<std::string>& options) {
    int pipe[2];
    // pipe[0] is the read end kept by the parent, pipe[1] the write end given to the child.
    if (_child > 0 || ::pipe(pipe) != 0)
        return false;
    std::vector<std::string> arguments{_tool, "run"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.push_back(_folder.string());
    std::vector<char*> argv;
    // posix_spawn takes non-const char*; these pointers stay valid because `arguments` outlives
    // the spawn.
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child writes its standard output into the pipe and does not keep the parent's read end
    // open.
    posix_spawn_file_actions_adddup2(&actions, pipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipe[0]);
    pid_t child = 0;
    // posix_spawn does not search PATH, so `_tool` has to be a path to the tool.
    const bool spawned = posix_spawn(&child, _tool.c_str(), &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe[1]);
    _output = ::fdopen(pipe[0], "r");
    if (spawned)
        _child = child;
    return spawned;
}

bool VLBenchmarkWidgetRun::waitForLine(const char* text) {
    char line[256];
    // Returns false once fgets reaches end-of-file or an error, or when there is no stream at all.
    while (_output && std::fgets(line, sizeof line, _output)) {
        if (std::strstr(line, text))
            return true;
    }
    return false;
}

size_t VLBenchmarkWidgetRun::residentBytes() const {
    // VmRSS is given in kB, hence the factor 1024.
    return size_t(VLProcStatusNumber("/proc/" + std::to_string(_child) + "/status", "VmRSS")) * 1024;
}

size_t VLBenchmarkWidgetRun::peakResidentBytes() const {
    return size_t(VLProcStatusNumber("/proc/" + std::to_string(_child) + "/status", "VmHWM")) * 1024;
}

double VLBenchmarkWidgetRun::cpuSeconds() const {
    std::ifstream stat("/proc/" + std::to_string(_child) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // After the name in parentheses (which may hold spaces): state, then 10 fields, then utime and stime.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    for (int index = 0; index < 11; ++index)
        fields >> field;
    unsigned long long user = 0;
    unsigned long long system = 0;
    fields >> user >> system;
    // The fields count clock ticks: 250 ticks at 100 ticks a second give 2.5 s.
    return double(user + system) / double(::sysconf(_SC_CLK_TCK));
}

std::map<std::pair<std::string, std::string>, long> VLBenchmarkWidgetRun::wakeUps() const {
    std::map<std::pair<std::string, std::string>, long> counts;
    const std::filesystem::path tasks = "/proc/" + std::to_string(_child) + "/task";
    std::error_code error;
    // With the error_code overload, a child that is gone or not started gives an empty map instead
    // of an exception.
    for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
        std::string name;
        std::getline(std::ifstream(task.path() / "comm"), name);
        // The thread id is part of the key because several threads can share a name.
        counts[{name, task.path().filename().string()}] = long(VLVoluntaryContextSwitches(task.path()));
    }
    return counts;
}

void VLBenchmarkWidgetRun::printWakeUps(const char* heading, std::chrono::seconds span) const {
    const auto before = wakeUps();
    std::this_thread::sleep_for(span);
    const auto after = wakeUps();
    const double seconds = double(span.count());
    long total = 0;
    std::printf("%s, wake-ups per second by thread:\n", heading);
    for (const auto& [thread, count] : after) {
        auto earlier = before.find(thread);
        // A thread new in the span counts from 0; one that ended during the span is missing from
        // `after` and adds nothing to the total.
        const long woke = count - (earlier == before.end() ? 0 : earlier->second);
        total += woke;
        std::printf("  %-16s %6s %5.2f\n", thread.first.c_str(), thread.second.c_str(),
                    double(woke) / seconds);
    }
    std::printf("  %-23s %5.2f\n", "the process", double(total) / seconds);
}
