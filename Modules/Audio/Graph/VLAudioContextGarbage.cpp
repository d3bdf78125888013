/*
 * Carries what the render side drops over to the JavaScript thread and frees it there, passing
 * vector storage back and forth so neither side keeps allocating. Whoever holds the graph fills
 * the render halves through the push methods and dropCommands(). handOver(), on the render thread,
 * tries the lock once and swaps or appends those halves into the script halves. collect() swaps
 * the script halves out under the lock, destroys them unlocked, and swaps the emptied vectors back
 * in.
 */
#include "Modules/Audio/Graph/VLAudioContextGarbage.h"

#include "Modules/Audio/Graph/VLAudioNode.h"

namespace VLAudio {

namespace {

// Each side starts with room for this many entries, so small hand-overs push without allocating.
constexpr size_t kReservedGarbageEntries = 64;

} // namespace

// Both sides are reserved: the hand-over swaps them, so each is the render side in turn.
template <typename T>
void ContextGarbage::reserve(List<T>& list) {
    list.scriptSide.reserve(kReservedGarbageEntries);
    list.renderSide.reserve(kReservedGarbageEntries);
}

ContextGarbage::ContextGarbage() {
    reserve(_removedNodes);
    reserve(_retiredObjects);
    reserve(_retiredBuffers);
    reserve(_executedCommands);
}

void ContextGarbage::dropCommands(std::vector<Command>& commands) {
    std::vector<Command>& executed = _executedCommands.renderSide;
    // With nothing waiting, a swap moves the commands whole and gives the caller the empty,
    // already reserved vector to reuse; otherwise they are appended and the caller keeps its own
    // capacity.
    if (executed.empty()) {
        executed.swap(commands);
        return;
    }
    for (Command& command : commands)
        executed.push_back(std::move(command));
    commands.clear();
}

template <typename T>
void ContextGarbage::moveOver(List<T>& list) {
    // An empty script side takes the render vector whole, and its own empty storage becomes the
    // render side.
    if (list.scriptSide.empty()) {
        list.scriptSide.swap(list.renderSide);
        return;
    }
    for (T& entry : list.renderSide)
        list.scriptSide.push_back(std::move(entry));
    list.renderSide.clear();
}

bool ContextGarbage::handOver() {
    const bool toFree = !_removedNodes.renderSide.empty() || !_retiredObjects.renderSide.empty() ||
                        !_retiredBuffers.renderSide.empty();
    // Executed commands alone still move over, but the result stays false, so they wait for the
    // next collect() without a wake-up.
    if (!toFree && _executedCommands.renderSide.empty())
        return false;
    // The render thread never waits: while collect() holds the lock, everything stays on the
    // render side for a later call.
    std::unique_lock lock(_mutex, std::try_to_lock);
    if (!lock.owns_lock())
        return false;
    moveOver(_removedNodes);
    moveOver(_retiredObjects);
    moveOver(_retiredBuffers);
    moveOver(_executedCommands);
    return toFree;
}

namespace {

template <typename T>
void destroyLastToFirst(std::vector<T>& entries) {
    // pop_back destroys the entries one at a time, last dropped first.
    while (!entries.empty())
        entries.pop_back();
}

} // namespace

template <typename T>
void ContextGarbage::giveBack(List<T>& list, std::vector<T>& emptied) {
    // Only when nothing arrived meanwhile does the emptied storage become the script side again;
    // otherwise it is freed along with the local vector.
    if (list.scriptSide.empty())
        list.scriptSide.swap(emptied);
}

// Frees outside the lock, then gives the emptied storage back for the next hand-over.
void ContextGarbage::collect() {
    std::vector<NodeTable::node_type> nodes;
    std::vector<std::shared_ptr<void>> objects;
    std::vector<std::vector<float>> buffers;
    std::vector<Command> commands;
    {
        std::lock_guard lock(_mutex);
        nodes.swap(_removedNodes.scriptSide);
        objects.swap(_retiredObjects.scriptSide);
        buffers.swap(_retiredBuffers.scriptSide);
        commands.swap(_executedCommands.scriptSide);
    }
    // The destruction runs unlocked, so handOver() can succeed meanwhile into the script sides the
    // swaps left empty.
    destroyLastToFirst(nodes);
    destroyLastToFirst(objects);
    destroyLastToFirst(buffers);
    destroyLastToFirst(commands);
    std::lock_guard lock(_mutex);
    giveBack(_removedNodes, nodes);
    giveBack(_retiredObjects, objects);
    giveBack(_retiredBuffers, buffers);
    giveBack(_executedCommands, commands);
}

} // namespace VLAudio
