#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <new>

namespace VLAudio {

// Storage for long sample buffers (delay lines) mapped straight from the system, so that freeing one
// hands its memory back at once: a freed block of the heap between live ones stays with the process.
// Small requests go to the heap. Stateless; any thread.
template <typename T>
class MappedAllocator {
public:
    using value_type = T;
    static constexpr size_t kMappedBytes = 64 * 1024;

    MappedAllocator() = default;
    template <typename U>
    MappedAllocator(const MappedAllocator<U>&) {} // NOLINT(google-explicit-constructor): as allocators are

    T* allocate(size_t count) {
        if (count > SIZE_MAX / sizeof(T))
            throw std::bad_alloc();
        const size_t bytes = count * sizeof(T);
        if (bytes < kMappedBytes)
            return static_cast<T*>(::operator new(bytes));
        void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED)
            throw std::bad_alloc();
        return static_cast<T*>(memory);
    }

    void deallocate(T* pointer, size_t count) {
        const size_t bytes = count * sizeof(T);
        if (bytes < kMappedBytes)
            ::operator delete(pointer);
        else
            munmap(pointer, bytes);
    }

    template <typename U>
    bool operator==(const MappedAllocator<U>&) const {
        return true;
    }
};

} // namespace VLAudio
