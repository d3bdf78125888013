/*
 * Finds threads of this process by the name in /proc/self/task/<tid>/comm, and reads a thread's
 * voluntary context switches from its task folder through VLVoluntaryContextSwitches.
 */
#include "bench/Support/VLBenchmarkThreadSwitches.h"

#include "Tests/Support/VLContextSwitches.h"

#include <dirent.h>

#include <cstdlib>
#include <fstream>

uint64_t VLBenchmarkVoluntarySwitches(pid_t thread) {
    return VLVoluntaryContextSwitches("/proc/self/task/" + std::to_string(thread));
}

pid_t VLBenchmarkThreadNamed(const std::string& name) {
    DIR* tasks = opendir("/proc/self/task");
    pid_t found = 0;
    // When the folder cannot be opened, the loop never runs and 0 is returned.
    while (const dirent* entry = tasks ? readdir(tasks) : nullptr) {
        std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
        std::string line;
        // The kernel keeps at most 15 bytes of a thread's name, so only that much of `name` is
        // compared; a later match overwrites an earlier one.
        if (std::getline(comm, line) && line == name.substr(0, 15))
            found = pid_t(std::atoi(entry->d_name));
    }
    if (tasks)
        closedir(tasks);
    return found;
}
