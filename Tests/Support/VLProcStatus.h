#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

// The number after "<field>:" in a /proc status file, a process's or a thread's; 0 when the file or the
// field is missing. Inline, for the benchmarks' helpers read it too without linking the tests' helpers.
inline uint64_t VLProcStatusNumber(const std::filesystem::path& status, std::string_view field) {
    std::ifstream file(status);
    for (std::string line; std::getline(file, line);) {
        if (line.size() > field.size() && line.starts_with(field) && line[field.size()] == ':')
            return std::stoull(line.substr(field.size() + 1));
    }
    return 0;
}

// A memory figure of this process in bytes: "VmRSS" (held now), "VmHWM" (its peak), "VmSize" (mapped).
inline uint64_t VLProcessMemoryBytes(std::string_view field) {
    return VLProcStatusNumber("/proc/self/status", field) * 1024;
}
