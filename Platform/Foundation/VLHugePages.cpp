/*
 * Reserves a buffer and, once its capacity reaches four 2 MiB huge pages (8 MiB), advises huge
 * pages for the part of it that lies on whole system pages.
 */
#include "Platform/Foundation/VLHugePages.h"

#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>

void VLReserveInHugePages(VLData& buffer, size_t length) {
    buffer.reserve(length);
    constexpr size_t kHugePage = 2u << 20;
    if (buffer.capacity() < 4 * kHugePage)
        return;
    const uintptr_t page = uintptr_t(::sysconf(_SC_PAGESIZE));
    const uintptr_t begin = (uintptr_t(buffer.data()) + page - 1) & ~(page - 1);
    const uintptr_t end = (uintptr_t(buffer.data()) + buffer.capacity()) & ~(page - 1);
    ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}
