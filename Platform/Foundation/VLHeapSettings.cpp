#include "Platform/Foundation/VLHeapSettings.h"

#include <malloc.h>

#include <atomic>

namespace {

// Blocks up to this long come from the heap rather than mappings of their own.
constexpr int kLargestHeapBlock = 1 << 20;
// Free memory at the top of an arena goes back to the system only past this much. llvmpipe allocates each
// scene on the thread that draws and frees it once drawn, about a megabyte for a frame of 10,000 small
// draws: the allocator's defaults hand it back and the next frame faults it in again. The bound leaves
// room for scenes many times that size.
constexpr int kRetainedFreeMemory = 32 << 20;

// Any thread.
std::atomic<int> gRenderingRuntimes{0};

} // namespace

// Fixed figures also keep the allocator from moving them by whatever the process happened to free before.
void VLHeapSettings::keepFreedMemoryForReuse() {
    mallopt(M_MMAP_THRESHOLD, kLargestHeapBlock);
    mallopt(M_TRIM_THRESHOLD, kRetainedFreeMemory);
}

void VLHeapSettings::renderingDidStart() {
    gRenderingRuntimes.fetch_add(1, std::memory_order_relaxed);
}

void VLHeapSettings::renderingDidStop() {
    gRenderingRuntimes.fetch_sub(1, std::memory_order_relaxed);
}

int VLHeapSettings::renderingRuntimes() {
    return gRenderingRuntimes.load(std::memory_order_relaxed);
}

// A runtime that starts rendering while the heap is trimmed faults in what it then touches, as it would
// have after an earlier trim.
bool VLHeapSettings::giveBackFreedMemoryIfNoneRenders() {
    if (renderingRuntimes() > 0)
        return false;
    giveBackFreedMemory();
    return true;
}

// Every arena, the free pages inside it as well as at its top: each thread that freed memory has one, and
// a terminated runtime's threads were many. Drawing threads of other runtimes fault their kept scenes in
// once more afterwards, which at one trim per terminated runtime costs little.
void VLHeapSettings::giveBackFreedMemory() {
    malloc_trim(0);
}
