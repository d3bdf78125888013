/*
 * Reads the second field of /proc/self/statm, the resident pages, times the page size; 0 when the
 * file cannot be read.
 */
#include "bench/Support/VLBenchmarkResidentBytes.h"

#include <fstream>

#include <unistd.h>

size_t VLBenchmarkResidentBytes() {
    std::ifstream statm("/proc/self/statm");
    size_t pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * size_t(sysconf(_SC_PAGESIZE));
}
