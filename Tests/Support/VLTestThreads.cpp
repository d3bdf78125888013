/*
 * Counts this process's threads by reading each /proc/self/task entry's comm file.
 */
#include "Tests/Support/VLTestThreads.h"

#include <filesystem>
#include <fstream>
#include <string>

size_t VLTestThreadsNamed(std::string_view prefix) {
    size_t count = 0;
    std::error_code error;
    // With the error_code form, a missing /proc doesn't throw; the loop runs zero times.
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
        std::string name;
        std::getline(std::ifstream(task.path() / "comm"), name);
        count += name.starts_with(prefix);
    }
    return count;
}
