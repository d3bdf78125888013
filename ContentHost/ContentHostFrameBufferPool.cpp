/*
 * Keeps returned frame buffers on a locked stack and hands out the most recently returned one
 * first.
 */
#include "ContentHost/ContentHostFrameBufferPool.h"

VLData ContentHostFrameBufferPool::take() {
    std::lock_guard guard(_lock);
    if (_buffers.empty())
        return {};
    VLData buffer = std::move(_buffers.back());
    _buffers.pop_back();
    return buffer;
}

void ContentHostFrameBufferPool::giveBack(VLData&& buffer) {
    // Checked before the lock is taken; with length 4096, capacities 4096 through 8192 are kept.
    if (buffer.capacity() < _length || buffer.capacity() > 2 * _length)
        return;
    buffer.clear();
    std::lock_guard guard(_lock);
    if (_buffers.size() < _count)
        _buffers.push_back(std::move(buffer));
}
