#pragma once

#include <cstddef>
#include <string_view>

// How many of the process's threads have a name starting with the prefix; all of them for an empty one.
// The kernel keeps 15 bytes of a name, so a prefix of 15 bytes names threads exactly.
size_t VLTestThreadsNamed(std::string_view prefix = {});
