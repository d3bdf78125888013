#pragma once

#include <functional>

// Work that waits for the end of the main queue's current run of blocks: a block that causes work which
// is cheaper done once for many (writing what several blocks sent, say) defers it here, and it runs right
// after the last block of the run. Main thread only.
class VLMainQueueDrain final {
public:
    VLMainQueueDrain() = delete;

    // While the main queue runs its blocks, takes the block to run right after the last of them and
    // answers true; otherwise leaves the block to the caller and answers false.
    static bool deferToEnd(std::function<void()>& block);

    // For the main queue: a run of blocks begins, and ends by running what was deferred.
    static void begin();
    static void end();
    // Runs what was deferred now: before the main thread waits inside a block.
    static void runDeferred();
};
