#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

// The voluntary context switches of a thread so far, from the status in its task directory
// (/proc/<pid>/task/<tid>): how often it went to sleep, so how often it woke. 0 when the thread is gone.
// Inline, for the benchmarks' helpers read it too without linking the tests' helpers.
inline uint64_t VLVoluntaryContextSwitches(const std::filesystem::path& task) {
    constexpr std::string_view kKey = "voluntary_ctxt_switches:";
    std::ifstream status(task / "status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with(kKey))
            return std::stoull(line.substr(kKey.size()));
    }
    return 0;
}
