#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

// The voluntary context switches of one of this process's threads so far, from
// /proc/self/task/<tid>/status: how often it went to sleep, so how often it woke. 0 for no such thread.
uint64_t VLBenchmarkVoluntarySwitches(pid_t thread);

// The last of this process's threads whose OS name (its first 15 bytes) is `name`; 0 when there is none.
pid_t VLBenchmarkThreadNamed(const std::string& name);
