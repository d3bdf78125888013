#pragma once

// How the process's heap treats what its threads free. The programs set it once at start-up, before any
// thread starts; the rendering loops give back what idle runtimes left, once none of them draws, and a
// terminated runtime's engine what it freed, once it is gone.
class VLHeapSettings final {
public:
    VLHeapSettings() = delete;

    // How long a runtime's rendering stays stopped before what its frames freed goes back to the system.
    static constexpr int kIdleDelayMilliseconds = 1000;

    // Free memory stays with the heap for the next use, up to a bound per thread's arena, rather than going
    // back to the system after every burst of work and faulting in again for the next.
    static void keepFreedMemoryForReuse();

    // The runtimes whose rendering runs, counted across the process: giving back free memory empties
    // every thread's arena, so one runtime going idle must not take what another one's next frame reuses.
    // Each start is followed by one stop. Any thread.
    static void renderingDidStart();
    static void renderingDidStop();
    static int renderingRuntimes();
    // Hands every arena's free memory back to the system when no runtime renders; whether it did.
    static bool giveBackFreedMemoryIfNoneRenders();
    // Hands every arena's free memory back to the system, rendering or not: for what a terminated
    // runtime's engine freed, which no thread of that runtime will reuse. Never on a real-time thread.
    static void giveBackFreedMemory();
};
