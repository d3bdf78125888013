/*
 * Main-thread state for deferring work to the end of a drain: begin sets a flag, deferToEnd queues
 * blocks only while it is set, and end clears it, then runs the queue.
 */
#include "Platform/Foundation/VLMainQueueDrain.h"

#include <utility>
#include <vector>

namespace {

// The main thread's.
bool gDraining = false;
std::vector<std::function<void()>> gDeferred;

} // namespace

bool VLMainQueueDrain::deferToEnd(std::function<void()>& block) {
    if (!gDraining)
        return false;
    gDeferred.push_back(std::move(block));
    return true;
}

void VLMainQueueDrain::begin() {
    gDraining = true;
}

void VLMainQueueDrain::end() {
    gDraining = false;
    runDeferred();
}

void VLMainQueueDrain::runDeferred() {
    // Deferred work may defer more.
    while (!gDeferred.empty()) {
        for (auto& block : std::exchange(gDeferred, {}))
            block();
    }
}
