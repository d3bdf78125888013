#pragma once

// How the process's heap treats what its threads free. The programs set it once at start-up, before any
// thread starts; the rendering loop gives back what an idle runtime left.
class VLHeapSettings final {
public:
    VLHeapSettings() = delete;

    // How long a runtime's rendering stays stopped before what its frames freed goes back to the system.
    static constexpr int kIdleDelayMilliseconds = 1000;

    // Free memory stays with the heap for the next use, up to a bound per thread's arena, rather than going
    // back to the system after every burst of work and faulting in again for the next.
    static void keepFreedMemoryForReuse();
    // Hands every arena's free memory back to the system.
    static void giveBackFreedMemory();
};
