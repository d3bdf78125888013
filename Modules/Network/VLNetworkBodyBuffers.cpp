#include "Modules/Network/VLNetworkBodyBuffers.h"

#include "Core/Engine/Support/VLProduct.h"
#include "Platform/Foundation/VLDelayScheduler.h"
#include "Platform/Foundation/VLDispatchQueue.h"
#include "Platform/Foundation/VLStringWithFormat.h"

#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using Buffers = VLNetworkBodyBuffers;

// Block sizes from the smallest to kBlockSize, one free list each.
constexpr size_t kSizeClasses =
    std::countr_zero(Buffers::kBlockSize) - std::countr_zero(Buffers::kSmallestBlockSize) + 1;

size_t sizeClassOf(size_t capacity) {
    return size_t(std::countr_zero(capacity) - std::countr_zero(Buffers::kSmallestBlockSize));
}

size_t blockSizeFor(size_t capacity) {
    if (capacity > Buffers::kBlockSize)
        return (capacity + Buffers::kBlockSize - 1) / Buffers::kBlockSize * Buffers::kBlockSize;
    return std::bit_ceil(std::max(capacity, Buffers::kSmallestBlockSize));
}

bool isPooled(size_t size) {
    return size <= Buffers::kBlockSize;
}

struct Pool {
    std::mutex lock; // guards the members below; any thread
    std::array<std::vector<uint8_t*>, kSizeClasses> blocks;
    size_t retainedBytes = 0;
    // Blocks taken and not given back, and their bytes.
    size_t outstanding = 0;
    size_t outstandingBytes = 0;
    // A trim of the kept blocks waits for its delay.
    bool trimScheduled = false;
};

// Never destroyed: a script's buffer may give its block back while the process ends.
Pool& pool() {
    static Pool* shared = new Pool();
    return *shared;
}

// Where the trims run. Never destroyed.
const std::shared_ptr<VLDispatchQueue>& trimQueue() {
    static const std::shared_ptr<VLDispatchQueue>* queue = new std::shared_ptr<VLDispatchQueue>(
        VLDispatchQueue::create(VLStringWithFormat("%@.network-buffers", kVLReverseDomainPrefix)));
    return *queue;
}

// Frees the kept blocks if none is out by now.
void trim() {
    Pool& shared = pool();
    std::vector<uint8_t*> unused;
    {
        std::lock_guard guard(shared.lock);
        shared.trimScheduled = false;
        if (shared.outstanding > 0)
            return;
        for (std::vector<uint8_t*>& free : shared.blocks) {
            unused.insert(unused.end(), free.begin(), free.end());
            free.clear();
        }
        shared.retainedBytes = 0;
    }
    for (uint8_t* each : unused)
        std::free(each);
}

// A block of at least `size` bytes, and its size: a kept one up to four times as large rather than a
// new one, whose pages the kernel would have to clear.
std::pair<uint8_t*, size_t> takeBlock(size_t size) {
    Pool& shared = pool();
    {
        std::lock_guard guard(shared.lock);
        ++shared.outstanding;
        const size_t first = isPooled(size) ? sizeClassOf(size) : kSizeClasses;
        for (size_t sizeClass = first; sizeClass < std::min(first + 3, kSizeClasses); ++sizeClass) {
            std::vector<uint8_t*>& free = shared.blocks[sizeClass];
            if (free.empty())
                continue;
            uint8_t* block = free.back();
            free.pop_back();
            const size_t taken = size << (sizeClass - first);
            shared.retainedBytes -= taken;
            shared.outstandingBytes += taken;
            return {block, taken};
        }
    }
    void* block = std::aligned_alloc(std::min(size, Buffers::kBlockSize), size);
    std::lock_guard guard(shared.lock);
    if (!block) {
        --shared.outstanding;
        throw std::bad_alloc();
    }
    shared.outstandingBytes += size;
    // A hint only: without huge pages the block is made of ordinary ones. A whole body's first
    // kBlockSize stays in small pages, so that one that trickles holds about what came.
    if (size == Buffers::kBlockSize)
        ::madvise(block, size, MADV_HUGEPAGE);
    else if (size > Buffers::kBlockSize)
        ::madvise(static_cast<uint8_t*>(block) + Buffers::kBlockSize, size - Buffers::kBlockSize,
                  MADV_HUGEPAGE);
    return {static_cast<uint8_t*>(block), size};
}

} // namespace

VLNetworkBodyBuffers::Piece::Piece(size_t capacity) {
    std::tie(_block, _capacity) = takeBlock(blockSizeFor(capacity));
}

VLNetworkBodyBuffers::Piece::~Piece() {
    if (_block)
        giveBack(_block, _capacity);
}

size_t VLNetworkBodyBuffers::Piece::append(std::span<const uint8_t> bytes) {
    const size_t taken = std::min(bytes.size(), _capacity - _length);
    std::memcpy(_block + _length, bytes.data(), taken);
    _length += taken;
    return taken;
}

void VLNetworkBodyBuffers::Piece::appendZeros(size_t count) {
    const size_t taken = std::min(count, _capacity - _length);
    std::memset(_block + _length, 0, taken);
    _length += taken;
}

void VLNetworkBodyBuffers::Piece::grow(size_t capacity) {
    const auto [block, size] = takeBlock(blockSizeFor(capacity));
    std::memcpy(block, _block, _length);
    giveBack(std::exchange(_block, block), std::exchange(_capacity, size));
}

uint8_t* VLNetworkBodyBuffers::Piece::release() {
    return std::exchange(_block, nullptr);
}

void VLNetworkBodyBuffers::giveBack(uint8_t* block, size_t capacity) {
    Pool& shared = pool();
    bool schedulesTrim = false;
    {
        std::lock_guard guard(shared.lock);
        shared.outstandingBytes -= capacity;
        if (isPooled(capacity) && shared.retainedBytes + capacity <= kRetainedBytes) {
            shared.blocks[sizeClassOf(capacity)].push_back(block);
            shared.retainedBytes += capacity;
            block = nullptr;
        }
        // The last one back: the kept blocks wait a moment for the next body, then go.
        schedulesTrim = --shared.outstanding == 0 && shared.retainedBytes > 0 && !shared.trimScheduled;
        shared.trimScheduled = shared.trimScheduled || schedulesTrim;
    }
    std::free(block);
    if (schedulesTrim)
        VLDelayScheduler::shared()->after(kRetentionSeconds, trimQueue(), trim);
}

size_t VLNetworkBodyBuffers::nextCapacity(size_t capacity, size_t length) {
    if (length >= capacity)
        return std::min(capacity * 2, kBlockSize);
    if (length <= capacity / 4)
        return std::max(capacity / 2, kSmallestBlockSize);
    return capacity;
}

size_t VLNetworkBodyBuffers::outstandingBlocks() {
    std::lock_guard guard(pool().lock);
    return pool().outstanding;
}

size_t VLNetworkBodyBuffers::outstandingBytes() {
    std::lock_guard guard(pool().lock);
    return pool().outstandingBytes;
}

size_t VLNetworkBodyBuffers::retainedBytes() {
    std::lock_guard guard(pool().lock);
    return pool().retainedBytes;
}
