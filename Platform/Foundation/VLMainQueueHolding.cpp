#include "Platform/Foundation/VLMainQueueHolding.h"

#include "Platform/Foundation/VLMainQueue.h"

#include <memory>
#include <utility>
#include <vector>

namespace {

// What a thread holds; the thread's own. The flag is plain data: a thread that only ever hands over (every
// thread that posts does) never touches the blocks, so it registers no destructor for them, which it could
// not do once memory has run out.
thread_local bool tMainQueueHolding = false;
thread_local std::vector<std::function<void()>> tMainQueueHeldBlocks;

} // namespace

void VLMainQueueHolding::begin() {
    // The blocks are made now, while the thread starts, rather than at the first post.
    static_cast<void>(tMainQueueHeldBlocks.empty());
    tMainQueueHolding = true;
}

void VLMainQueueHolding::handOver() {
    // Only a holding thread has blocks: end() hands them over before it stops holding.
    if (!tMainQueueHolding)
        return;
    std::vector<std::function<void()>>& blocks = tMainQueueHeldBlocks;
    if (blocks.empty())
        return;
    std::function<void()> handed;
    if (blocks.size() == 1) {
        handed = std::move(blocks.front());
    } else {
        handed = [all = std::make_shared<std::vector<std::function<void()>>>(std::move(blocks))] {
            for (std::function<void()>& block : *all)
                std::exchange(block, nullptr)();
        };
    }
    blocks.clear();
    tMainQueueHolding = false;
    VLMainQueue::async(std::move(handed));
    tMainQueueHolding = true;
}

void VLMainQueueHolding::end() {
    handOver();
    tMainQueueHolding = false;
}

bool VLMainQueueHolding::hold(std::function<void()>& block) {
    if (!tMainQueueHolding)
        return false;
    tMainQueueHeldBlocks.push_back(std::move(block));
    return true;
}

std::function<void()>* VLMainQueueHolding::lastHeld() {
    if (!tMainQueueHolding || tMainQueueHeldBlocks.empty())
        return nullptr;
    return &tMainQueueHeldBlocks.back();
}
