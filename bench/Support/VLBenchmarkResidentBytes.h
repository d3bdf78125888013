#pragma once

#include <cstddef>

// The process's resident bytes now, as /proc/self/statm gives them.
size_t VLBenchmarkResidentBytes();
