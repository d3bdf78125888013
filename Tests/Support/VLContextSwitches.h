#pragma once

#include "Tests/Support/VLProcStatus.h"

#include <cstdint>
#include <filesystem>

// The voluntary context switches of a thread so far, from the status in its task directory
// (/proc/<pid>/task/<tid>): how often it went to sleep, so how often it woke. 0 when the thread is gone.
inline uint64_t VLVoluntaryContextSwitches(const std::filesystem::path& task) {
    return VLProcStatusNumber(task / "status", "voluntary_ctxt_switches");
}
