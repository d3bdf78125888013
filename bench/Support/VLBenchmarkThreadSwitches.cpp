#include "bench/Support/VLBenchmarkThreadSwitches.h"

#include <dirent.h>

#include <cstdlib>
#include <cstring>
#include <fstream>

uint64_t VLBenchmarkVoluntarySwitches(pid_t thread) {
    std::ifstream status("/proc/self/task/" + std::to_string(thread) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with("voluntary_ctxt_switches:"))
            return std::stoull(line.substr(std::strlen("voluntary_ctxt_switches:")));
    return 0;
}

pid_t VLBenchmarkThreadNamed(const std::string& name) {
    DIR* tasks = opendir("/proc/self/task");
    pid_t found = 0;
    while (const dirent* entry = tasks ? readdir(tasks) : nullptr) {
        std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
        std::string line;
        if (std::getline(comm, line) && line == name.substr(0, 15))
            found = pid_t(std::atoi(entry->d_name));
    }
    if (tasks)
        closedir(tasks);
    return found;
}
